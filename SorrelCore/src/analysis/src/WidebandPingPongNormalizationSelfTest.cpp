// The built-in self test of the ping-pong normalization, on two measurements
// of the channel data in the normalization test-data folder
// ("WB_PingPong_freq.txt", "_mag1", "_pha1", "_mag2", "_pha2", one value a
// line). "WB_PingPong_Expected.txt" holds the expected words 38 to 40 of
// 24-bit, 80-tap words. A missing file ends the test with the read's error.

#include "NormalizationSelfTestData.h"
#include "sorrel/SorrelException.h"
#include "sorrel/UnitTestRecorder.h"
#include "sorrel/WidebandPingPongNormalization.h"

namespace Sorrel {

namespace {
constexpr const char* kName = "WidebandPingPongNormalization";
constexpr int kFirstCheckedWord = 38;
constexpr int kCheckedWords = 3;

VecReal64 ReadValues(const char* name) { return ReadNormalizationTestData<VecReal64>(name); }
}  // namespace

bool WidebandPingPongNormalization::UnitTest(UnitTestRecorder& recorder) {
  const VecReal64 freq = ReadValues("WB_PingPong_freq.txt");
  const VecReal64 mag1 = ReadValues("WB_PingPong_mag1.txt");
  const VecReal64 pha1 = ReadValues("WB_PingPong_pha1.txt");
  const VecReal64 mag2 = ReadValues("WB_PingPong_mag2.txt");
  const VecReal64 pha2 = ReadValues("WB_PingPong_pha2.txt");
  const VecUInt32 expected = ReadNormalizationTestData<VecUInt32>("WB_PingPong_Expected.txt");
  if (expected.GetSize() < kCheckedWords) SORREL_THROW(SORREL_FILE_READ_ERROR);

  WidebandPingPongNormalization norm;
  norm.ProcessChannelData(mag1, pha1, mag2, pha2);
  VecReal64 f, magDiff, phaDiff, m1, p1, m2, p2;
  norm.GetChannelResp(f, magDiff, phaDiff, m1, p1, m2, p2);
  VecUInt32 words;
  norm.Apply(words, 24, 80);
  bool pass = words.GetSize() == 240;
  for (int i = 0; pass && i < kCheckedWords; ++i) pass = words[kFirstCheckedWord + i] == expected[i];
  recorder.AddTestRecord(kName, "Apply", pass);
  return true;
}

}  // namespace Sorrel

// The built-in self test of the ping-pong normalization, on two measurements
// of the channel data in the normalization test-data folder
// ("WB_PingPong_freq.txt", "_mag1", "_pha1", "_mag2", "_pha2", one value a
// line). Words 38 to 40 of 24-bit, 80-tap words are the centre tap of the
// 1-2 filter and its neighbours, which depend on the band taper alone as
// long as that filter holds the largest coefficient (a mismatch of a few
// tenths of a dB and a few degrees): 4194303 and 661564 (0.1577 of it).
// A missing file ends the test with the read's error.

#include "NormalizationSelfTestData.h"
#include "sorrel/SorrelException.h"
#include "sorrel/UnitTestRecorder.h"
#include "sorrel/WidebandPingPongNormalization.h"

#include <cstdint>

namespace Sorrel {

namespace {
constexpr const char* kName = "WidebandPingPongNormalization";
constexpr int kFirstCheckedWord = 38;
constexpr int kCheckedWords = 3;
constexpr std::uint32_t kExpectedWords[kCheckedWords] = {661564u << 8, 4194303u << 8, 661564u << 8};

VecReal64 ReadValues(const char* name) { return ReadNormalizationTestData<VecReal64>(name); }
}  // namespace

bool WidebandPingPongNormalization::UnitTest(UnitTestRecorder& recorder) {
  // The frequencies are read with the rest; the tones are the class's own.
  const VecReal64 freq = ReadValues("WB_PingPong_freq.txt");
  const VecReal64 mag1 = ReadValues("WB_PingPong_mag1.txt");
  const VecReal64 pha1 = ReadValues("WB_PingPong_pha1.txt");
  const VecReal64 mag2 = ReadValues("WB_PingPong_mag2.txt");
  const VecReal64 pha2 = ReadValues("WB_PingPong_pha2.txt");

  WidebandPingPongNormalization norm;
  norm.ProcessChannelData(mag1, pha1, mag2, pha2);
  VecReal64 f, magDiff, phaDiff, m1, p1, m2, p2;
  norm.GetChannelResp(f, magDiff, phaDiff, m1, p1, m2, p2);
  VecUInt32 words;
  norm.Apply(words, 24, 80);
  bool pass = words.GetSize() == 240;
  for (int i = 0; pass && i < kCheckedWords; ++i) pass = words[kFirstCheckedWord + i] == kExpectedWords[i];
  recorder.AddTestRecord(kName, "Apply", pass);
  return true;
}

}  // namespace Sorrel

// The built-in self test of the narrowband IF normalization, on a recorded
// comb capture and responses in the normalization test-data folder.
// "NB100_HGold.txt" and "HBNB_HGold.txt" hold the expected words,
// "NBIFExpected.txt" the filter's gain and delay and the words 49 to 51 of
// the external-table case. A missing file ends the test with the read's error.

#include "NormalizationSelfTestData.h"
#include "sorrel/NarrowbandIFNormalization.h"
#include "sorrel/SorrelException.h"
#include "sorrel/UnitTestRecorder.h"

#include <cmath>

namespace Sorrel {

namespace {

constexpr const char* kName = "NarrowbandIFNormalization";
constexpr int kExpectedValues = 5;  // gain, delay, words 49 to 51

VecReal64 ReadValues(const char* name, bool indexed = false) {
  return ReadNormalizationTestData<VecReal64>(name, indexed);
}

VecInt32 ReadWords(const char* name) { return ReadNormalizationTestData<VecInt32>(name); }

bool SameWithin(const VecReal64& a, const VecReal64& b, double tolerance) {
  if (a.GetSize() != b.GetSize()) return false;
  for (int i = 0; i < a.GetSize(); ++i)
    if (!(std::fabs(a[i] - b[i]) <= tolerance)) return false;
  return true;
}

}  // namespace

bool NarrowbandIFNormalization::UnitTest(UnitTestRecorder& recorder) {
  VecReal64 centres;
  int points = 0;
  GetSetup(centres, points);
  const bool setup = centres.GetSize() == 2 && centres[1] == 65.0;

  const VecInt32 gold = ReadWords("NB100_HGold.txt");
  const VecReal64 expected = ReadValues("NBIFExpected.txt");
  if (expected.GetSize() < kExpectedValues) SORREL_THROW(SORREL_FILE_READ_ERROR);
  VecReal32 record;
  record.Load(NormalizationTestDataPath("nb100.vec").get());

  NarrowbandIFNormalization norm(0);
  VecInt32 words;
  norm.Apply(words, record, 18, 100, 0);
  recorder.AddTestRecord(kName, "Apply", setup && words.IsEqual(gold, 0));
  VecReal64 freq, mag, phase;
  norm.GetFreqResp(freq, mag, phase);

  const VecReal64 none;
  norm.SetExternalCorrectionTables(TwoPoints(980.0, 1020.0), TwoPoints(0.0, -12.0), true, none, none, false, none,
                                   none, false, 12.0, 80.0);
  recorder.AddTestRecord(kName, "External Table Gain at CF",
                         std::fabs(norm.GetCorrectionTableGainAtCF(1000.0, FREQ_BAND_LOW) + 6.0) <= 9e-6);
  double tableGain = 0.0;
  norm.Apply2(words, tableGain, 18, 100, 0, freq, mag, phase, 1000.0, FREQ_BAND_LOW);
  bool external = std::fabs(tableGain + 6.0) <= 1e-5 && words.GetSize() > 51;
  for (int i = 0; external && i < 3; ++i) external = words[49 + i] == static_cast<int>(expected[2 + i]);
  recorder.AddTestRecord(kName, "External Correction Table", external);

  NarrowbandIFNormalization fresh(0);
  VecReal64 freq1, mag1, phase1;
  fresh.Apply1(freq1, mag1, phase1, record, 0);
  recorder.AddTestRecord(kName, "Apply1", SameWithin(mag1, mag, 1e-14));
  fresh.Apply2(words, 18, 100, 0, freq, mag, phase, 1000.0, FREQ_BAND_LOW);
  recorder.AddTestRecord(kName, "Apply2", words.IsEqual(gold, 0));
  double gain = 0.0, delay = 0.0;
  fresh.GetFilterProperties(gain, delay);
  recorder.AddTestRecord(kName, "Gain", std::fabs(gain - expected[0]) <= 9e-6);
  recorder.AddTestRecord(kName, "Delay", std::fabs(delay - expected[1]) <= 9e-6);

  NarrowbandIFNormalization highBand(1);
  highBand.SetSourceResp(ReadValues("CalSrcOrgFreq.txt"), ReadValues("CalSrcOrigMag.txt"),
                         ReadValues("CalSrcOrigPha.txt"));
  highBand.SetHighBandCalRefResp(ReadValues("HBNB_RefFreq.txt"), ReadValues("HBNB_RefAmp.txt"), 20.0);
  highBand.SetHighBandOverAllResp(FREQ_BAND_HIGH1, ReadValues("HBNB_RFFreq.txt"), ReadValues("HBNB_IFFreq.txt"),
                                  ReadValues("HBNB_IFAmp.txt"), 20.0);
  highBand.Apply2(words, 18, 80, 1, ReadValues("NBIFFreq.txt"), ReadValues("NBIFMag.txt"),
                  ReadValues("NBIFPha.txt"), 9000.0, FREQ_BAND_HIGH1);
  recorder.AddTestRecord(kName, "Apply-HB", words.IsEqual(ReadWords("HBNB_HGold.txt"), 0));
  return true;
}

}  // namespace Sorrel

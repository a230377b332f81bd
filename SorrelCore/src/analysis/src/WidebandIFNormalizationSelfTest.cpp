// The built-in self test of the wideband IF normalization, on a recorded
// comb capture and responses in the normalization test-data folder.
// "WBIF_HGold.txt" and "HBWB_HGold.txt" hold the expected words,
// "WBIFExpected.txt" the words 38 to 40 of the external-table case. A
// missing file ends the test with the read's error.

#include "NormalizationSelfTestData.h"
#include "sorrel/SorrelException.h"
#include "sorrel/UnitTestRecorder.h"
#include "sorrel/VecCplx32.h"
#include "sorrel/WidebandIFNormalization.h"

#include <cmath>

namespace Sorrel {

namespace {

constexpr const char* kName = "WidebandIFNormalization";

VecReal64 ReadValues(const char* name, bool indexed = false) {
  return ReadNormalizationTestData<VecReal64>(name, indexed);
}

VecUInt32 ReadWords(const char* name) { return ReadNormalizationTestData<VecUInt32>(name); }

}  // namespace

bool WidebandIFNormalization::UnitTest(UnitTestRecorder& recorder) {
  double centre = 0.0;
  int points = 0;
  GetSetup(centre, points);

  const VecUInt32 gold = ReadWords("WBIF_HGold.txt");
  const VecUInt32 expected = ReadWords("WBIFExpected.txt");
  if (expected.GetSize() < 3) SORREL_THROW(SORREL_FILE_READ_ERROR);
  VecCplx32 record;
  record.Load(NormalizationTestDataPath("WB_BB.vec").get());

  WidebandIFNormalization norm(1);
  norm.SetSourceResp(ReadValues("WBSrcFreq.txt", true), ReadValues("WBSrcMag.txt", true),
                     ReadValues("WBSrcPha.txt", true));
  VecUInt32 words;
  norm.Apply(words, record, 18, 80, 1);
  recorder.AddTestRecord(kName, "Apply", words.IsEqual(gold, 0));
  VecReal64 freq, mag, phase;
  norm.GetFreqResp(freq, mag, phase);

  const VecReal64 none;
  norm.SetExternalCorrectionTables(TwoPoints(945.0, 1055.0), TwoPoints(0.0, 12.0), true, none, none, false, none,
                                   none, false, 12.0, 80.0);
  double tableGain = 0.0;
  norm.Apply2(words, tableGain, 18, 80, 1, freq, mag, phase, 1000.0, FREQ_BAND_HIGH1);
  bool external = std::fabs(tableGain - 6.0) <= 1e-5 && words.GetSize() > 40;
  for (int i = 0; external && i < 3; ++i) external = words[38 + i] == expected[i];
  recorder.AddTestRecord(kName, "External Correction Table", external);

  WidebandIFNormalization highBand(1);
  highBand.SetHighBandCalRefResp(ReadValues("HBWB_RefFreq.txt"), ReadValues("HBWB_RefAmp.txt"), 10.0);
  highBand.SetHighBandOverAllResp(FREQ_BAND_HIGH1, ReadValues("HBWB_RFFreq.txt"), ReadValues("HBWB_IFFreq.txt"),
                                  ReadValues("HBWB_IFAmp.txt"), 10.0);
  highBand.Apply2(words, 18, 80, 1, freq, mag, phase, 9444.0, FREQ_BAND_HIGH1);
  recorder.AddTestRecord(kName, "Apply-HB", words.IsEqual(ReadWords("HBWB_HGold.txt"), 0));
  return true;
}

}  // namespace Sorrel

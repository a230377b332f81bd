// The narrowband and wideband IF normalizations' self tests. This program
// runs in a drive tree of its own (C:\tavik\nbwb\bin), where
// "..\..\src\analysis\normalization\testdata" holds the generated comb
// captures and responses; the expected words and values are written here
// as this build computes them, then moved to show that each case compares.

#include "sorrel/NarrowbandIFNormalization.h"
#include "sorrel/SorrelException.h"
#include "sorrel/VecCplx32.h"
#include "sorrel/WidebandIFNormalization.h"
#include "self_test_records.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

namespace Sorrel {
namespace {

namespace fs = std::filesystem;

// Has the same root that SetUp exports as TAVIK_DRIVES. The two must agree, or the self tests
// would not find the references that Write puts here.
const fs::path kTestData = fs::path(ANALYSIS_SELFTEST_DRIVES) / "C/src/analysis/normalization/testdata";

std::string File(const char* name) { return (kTestData / name).string(); }

// The indexed flag goes straight to Import; only the three WBSrc files are read with it set.
VecReal64 Values(const char* name, bool indexed = false) {
  VecReal64 v;
  v.Import(File(name).c_str(), indexed);
  return v;
}

VecReal64 Values(std::initializer_list<double> list) {
  VecReal64 v(static_cast<int>(list.size()));
  int i = 0;
  for (double x : list) v[i++] = x;
  return v;
}

VecReal64 Two(double a, double b) { return Values({a, b}); }

// Fills the correction table slots whose use flag is false.
const VecReal64 kNone;

// The expected results of the narrowband self test.
struct NarrowbandReference {
  VecInt32 words, highBandWords;
  double gain = 0, delay = 0;
  int external[3] = {};

  // The order matters: Apply designs from the capture, and the gain, delay and response are read
  // from that design before Apply2 makes another one on the same object.
  NarrowbandReference() {
    VecReal32 record;
    record.Load(File("nb100.vec").c_str());
    NarrowbandIFNormalization norm(0);
    norm.Apply(words, record, 18, 100, 0);
    norm.GetFilterProperties(gain, delay);
    VecReal64 freq, mag, phase;
    norm.GetFreqResp(freq, mag, phase);
    // The table falls from 0 at 980 to -12 at 1020, so at the 1000 passed to Apply2 it stands
    // halfway, at -6.
    norm.SetExternalCorrectionTables(Two(980, 1020), Two(0, -12), true, kNone, kNone, false, kNone, kNone, false,
                                     12.0, 80.0);
    VecInt32 ext;
    norm.Apply2(ext, 18, 100, 0, freq, mag, phase, 1000.0, FREQ_BAND_LOW);
    // Keeps words 49 to 51 of 100, around the middle of the filter.
    for (int i = 0; i < 3; ++i) external[i] = ext[49 + i];

    NarrowbandIFNormalization highBand(1);
    highBand.SetSourceResp(Values("CalSrcOrgFreq.txt"), Values("CalSrcOrigMag.txt"), Values("CalSrcOrigPha.txt"));
    highBand.SetHighBandCalRefResp(Values("HBNB_RefFreq.txt"), Values("HBNB_RefAmp.txt"), 20.0);
    highBand.SetHighBandOverAllResp(FREQ_BAND_HIGH1, Values("HBNB_RFFreq.txt"), Values("HBNB_IFFreq.txt"),
                                    Values("HBNB_IFAmp.txt"), 20.0);
    // The call passes only the IF response and the RF frequency; source, reference and overall
    // responses come from the object, so they are set beforehand.
    highBand.Apply2(highBandWords, 18, 80, 1, Values("NBIFFreq.txt"), Values("NBIFMag.txt"),
                    Values("NBIFPha.txt"), 9000.0, FREQ_BAND_HIGH1);
  }

  // The files, with the first word of the capture's words moved by
  // wordShift, the high-band words' by highBandShift and the gain by gainShift.
  void Write(int wordShift = 0, int highBandShift = 0, double gainShift = 0) const {
    // The shifts go into copies, so a second Write on the same reference starts again from the
    // computed words.
    VecInt32 w = words, hb = highBandWords;
    w[0] += wordShift;
    hb[0] += highBandShift;
    w.Dump(File("NB100_HGold.txt").c_str(), false);
    hb.Dump(File("HBNB_HGold.txt").c_str(), false);
    std::ofstream out(File("NBIFExpected.txt"));
    // Seventeen digits bring a double back exactly. With the default six, a gain near 10 would be
    // rounded to 1e-4 and a shift of 2e-5 could vanish.
    out.precision(17);
    // One value a line in a fixed order: gain, delay, then the three external words.
    out << gain + gainShift << '\n' << delay << '\n';
    for (int v : external) out << v << '\n';
  }
};

struct WidebandReference {
  VecUInt32 words, highBandWords, external;

  // external is sized here because the body assigns its elements by index.
  WidebandReference() : external(3) {
    VecCplx32 record;
    record.Load(File("WB_BB.vec").c_str());
    WidebandIFNormalization norm(1);
    norm.SetSourceResp(Values("WBSrcFreq.txt", true), Values("WBSrcMag.txt", true), Values("WBSrcPha.txt", true));
    norm.Apply(words, record, 18, 80, 1);
    VecReal64 freq, mag, phase;
    norm.GetFreqResp(freq, mag, phase);
    norm.SetExternalCorrectionTables(Two(945, 1055), Two(0, 12), true, kNone, kNone, false, kNone, kNone, false,
                                     12.0, 80.0);
    VecUInt32 ext;
    norm.Apply2(ext, 18, 80, 1, freq, mag, phase, 1000.0, FREQ_BAND_HIGH1);
    // The 320 words are four blocks of 80; 38 to 40 lie around the middle of the first block.
    for (int i = 0; i < 3; ++i) external[i] = ext[38 + i];

    WidebandIFNormalization highBand(1);
    highBand.SetHighBandCalRefResp(Values("HBWB_RefFreq.txt"), Values("HBWB_RefAmp.txt"), 10.0);
    highBand.SetHighBandOverAllResp(FREQ_BAND_HIGH1, Values("HBWB_RFFreq.txt"), Values("HBWB_IFFreq.txt"),
                                    Values("HBWB_IFAmp.txt"), 10.0);
    // Reuses the response read from the capture above, so this part must stay after GetFreqResp.
    highBand.Apply2(highBandWords, 18, 80, 1, freq, mag, phase, 9444.0, FREQ_BAND_HIGH1);
  }

  void Write(int wordShift = 0, int externalShift = 0) const {
    VecUInt32 w = words, ext = external;
    w[0] += wordShift;
    ext[1] += externalShift;
    w.Dump(File("WBIF_HGold.txt").c_str(), false);
    // Written without a shift, which is why Apply-HB is not among the expected failures of the
    // wideband test.
    highBandWords.Dump(File("HBWB_HGold.txt").c_str(), false);
    ext.Dump(File("WBIFExpected.txt").c_str(), false);
  }
};

// Names and order must both match the records that the self test prints, since the results are
// compared in order.
const std::vector<std::string> kNarrowbandCases = {
    "Apply", "External Table Gain at CF", "External Correction Table", "Apply1", "Apply2", "Gain", "Delay",
    "Apply-HB"};
const std::vector<std::string> kWidebandCases = {"Apply", "External Correction Table", "Apply-HB"};

class NBWBSelfTests : public ::testing::Test {
 protected:
  // The last argument, 1, replaces a value already in the environment.
  void SetUp() override { setenv("TAVIK_DRIVES", ANALYSIS_SELFTEST_DRIVES, 1); }
  void TearDown() override {
    // These are the six files the two Write methods produce. Removing them keeps one test's
    // references from reaching the next, and MissingReferences needs them gone. fs::remove does
    // not throw for a file that does not exist, so a test that wrote none ends normally.
    for (const char* name : {"NB100_HGold.txt", "HBNB_HGold.txt", "NBIFExpected.txt", "WBIF_HGold.txt",
                             "HBWB_HGold.txt", "WBIFExpected.txt"})
      fs::remove(kTestData / name);
  }
};

TEST_F(NBWBSelfTests, NarrowbandPassesOnMatchingReferences) {
  const NarrowbandReference reference;
  // The words carry the comb through the model IF: not all alike.
  EXPECT_EQ(reference.words.GetSize(), 100);
  EXPECT_NE(reference.words.Max(), reference.words.Min());
  reference.Write();
  ExpectAllCasesPassInOrder(RunAndParse(NarrowbandIFNormalization::UnitTest), "NarrowbandIFNormalization",
                            kNarrowbandCases);
}

TEST_F(NBWBSelfTests, NarrowbandCasesFailOnTheirOwnReference) {
  const NarrowbandReference reference;
  // One moved word in NB100_HGold.txt fails two cases, as Apply and Apply2 both depend on that
  // file.
  reference.Write(1, 0, 0.0);
  ExpectAllCasesPassInOrder(RunAndParse(NarrowbandIFNormalization::UnitTest), "NarrowbandIFNormalization",
                            {"Apply", "Apply2"}, kNarrowbandCases);
  // The capture words return to their computed values, so Apply and Apply2 pass again while the
  // moved gain and high-band word fail their own cases.
  reference.Write(0, -1, 2e-5);
  ExpectAllCasesPassInOrder(RunAndParse(NarrowbandIFNormalization::UnitTest), "NarrowbandIFNormalization",
                            {"Gain", "Apply-HB"}, kNarrowbandCases);
}

TEST_F(NBWBSelfTests, WidebandPassesAndFailsOnItsReferences) {
  const WidebandReference reference;
  EXPECT_EQ(reference.words.GetSize(), 320);
  reference.Write();
  ExpectAllCasesPassInOrder(RunAndParse(WidebandIFNormalization::UnitTest), "WidebandIFNormalization",
                            kWidebandCases);
  reference.Write(1, 1);
  ExpectAllCasesPassInOrder(RunAndParse(WidebandIFNormalization::UnitTest), "WidebandIFNormalization",
                            {"Apply", "External Correction Table"}, kWidebandCases);
}

TEST_F(NBWBSelfTests, MissingReferencesEndTheTestsWithTheReadError) {
  // Nothing calls Write here. The missing file must end each self test with the open error before
  // it has output a single record.
  for (auto selfTest : {NarrowbandIFNormalization::UnitTest, WidebandIFNormalization::UnitTest}) {
    const SelfTestRun run = RunAndParse(selfTest);
    EXPECT_EQ(run.thrownCode, SORREL_FILE_OPEN_ERROR);
    EXPECT_TRUE(run.records.empty());
  }
}

}  // namespace
}  // namespace Sorrel

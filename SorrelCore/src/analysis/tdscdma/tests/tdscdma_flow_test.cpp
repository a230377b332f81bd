// The early exits and placements of one TD-SCDMA analysis run.

#include "sorrel/SorrelException.h"
#include "sorrel/TDSCDMA_Analysis.h"
#include "tdscdma_probe.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>

using namespace Sorrel;

namespace {

constexpr double kSubframe = 0.005;  // seconds

// Seeded complex noise of n samples.
std::vector<double> Noise(int n, unsigned seed) {
  std::mt19937 generator(seed);
  std::normal_distribution<double> normal(0.0, 0.5);
  std::vector<double> v(static_cast<std::size_t>(n));
  for (double& x : v) x = normal(generator);
  return v;
}

// An analysis of a noise record of the given length in subframes.
struct NoiseRun {
  // The input vectors stay here beside the analysis so that a test can compare its stored record
  // with what was handed in.
  TDSCDMA_Analysis analysis;
  std::vector<double> i, q;

  NoiseRun(float rate, double subframes, int extraSamples = 0) {
    // At 6.4 MHz a subframe is 32000 samples, so 2.5 subframes give 80000. The product is cut to a
    // whole number, and extraSamples lifts a record clearly above a limit that is being tested.
    const int n = static_cast<int>(rate * kSubframe * subframes) + extraSamples;
    i = Noise(n, 1);
    // Another seed than for I, as equal seeds would make Q a copy of I.
    q = Noise(n, 2);
    analysis.SetSamplingRate(rate);
    analysis.SetSourceIQData(i.data(), q.data(), n, 0);
  }
  TDSCDMA_Results& Results() { return *analysis.GetResults(); }
};

}  // namespace

TEST(TdscdmaFlow, OnlyDwPtsAndTriggerPlaceTheSubframe) {
  for (const tds_RefType reference : {TDS_REF_UNSPECIFIED, TDS_REF_UPLINK_PATTERN}) {
    NoiseRun run(6.4e6f, 2.5);
    run.analysis.SetTimeReference(reference);
    EXPECT_EQ(run.analysis.DoAnalysis(), TDS_ERR_UNSPECIFIED_TIME_REFERENCE);
    // Entries 0 to 8 all carry the reason, while entry 9 stays empty. The power profile keeps its
    // -1000 fill from the first entry to the last, 6431.
    for (int slot = 0; slot <= 8; ++slot) EXPECT_STREQ(run.Results().statusText[slot], "Unspecified time reference");
    EXPECT_STREQ(run.Results().statusText[9], "");
    EXPECT_EQ(run.Results().subframePowerDb[0], -1000.0f);
    EXPECT_EQ(run.Results().subframePowerDb[6431], -1000.0f);
  }
}

TEST(TdscdmaFlow, TheChipRateTimesThreeIsNoInputRate) {
  // 3.84 MHz is three samples a chip, the rate the record is resampled to, yet it is refused as an
  // input rate. Six subframes keep the record length from being the cause.
  NoiseRun run(3.84e6f, 6);
  EXPECT_EQ(run.analysis.DoAnalysis(), TDS_ERR_UNSUPPORTED_FREQ_SPAN);
  EXPECT_STREQ(run.Results().statusText[0], "Unsupported frequency span");
}

TEST(TdscdmaFlow, MixDownOffsetIsLimitedByTheSamplingRate) {
  struct Case {
    float rate, offset;
    tdsErr expected;
  };
  // The DwPTS phase reference ends a two-subframe record right after the
  // resampling (1): that status shows the mix-down passed.
  const Case cases[] = {
      {3.2e6f, 200000.0f, TDS_ERR_INSUFFICENT_SAMPLES},     {3.2e6f, 200100.0f, TDS_ERR_BAD_DEMOD_FREQ_OFFSET},
      {3.2e6f, -200100.0f, TDS_ERR_BAD_DEMOD_FREQ_OFFSET},  {2.56e6f, 200000.0f, TDS_ERR_INSUFFICENT_SAMPLES},
      {6.4e6f, 1.7e6f, TDS_ERR_INSUFFICENT_SAMPLES},        {6.4e6f, 1.7001e6f, TDS_ERR_BAD_DEMOD_FREQ_OFFSET},
      {12.8e6f, 4.2e6f, TDS_ERR_INSUFFICENT_SAMPLES},       {12.8e6f, 4.21e6f, TDS_ERR_BAD_DEMOD_FREQ_OFFSET},
      {51.2e6f, -17.2e6f, TDS_ERR_INSUFFICENT_SAMPLES},
  };
  // The accepted offsets sit at or near the limit and the refused ones just beyond: 200 kHz
  // against 200.1 kHz at 3.2 MHz, 1.7 MHz against 1.7001 MHz at 6.4 MHz. The sign makes no
  // difference at 3.2 MHz.
  for (const Case& c : cases) {
    NoiseRun run(c.rate, 2);
    run.analysis.SetPhaseReference(TDS_REF_DWPTS);
    run.analysis.setFreqOffset(c.offset);
    EXPECT_EQ(run.analysis.DoAnalysis(), c.expected) << c.rate << " " << c.offset;
    if (c.expected == TDS_ERR_BAD_DEMOD_FREQ_OFFSET) {  // the record is left as it was
      TDSCDMA_AnalysisProbe probe(run.analysis);
      // A later sample is compared because a mix-down starting at phase 0 would leave sample 0
      // unchanged and prove nothing. The cast is needed as the record holds floats and the input
      // doubles.
      EXPECT_EQ(probe.Source()[5].re, static_cast<float>(run.i[5]));
      EXPECT_EQ(probe.Source()[5].im, static_cast<float>(run.q[5]));
    }
  }
}

TEST(TdscdmaFlow, DwPtsPhaseReferenceNeedsFiveSubframes) {
  // 4 * 32000 + 1000 = 129000 samples: more than four subframes, but still too few for the five
  // required.
  NoiseRun four(6.4e6f, 4, 1000);
  four.analysis.SetPhaseReference(TDS_REF_DWPTS);
  EXPECT_EQ(four.analysis.DoAnalysis(), TDS_ERR_INSUFFICENT_SAMPLES);

  // Five subframes get past the count; no SYNC-DL in noise then ends the
  // trigger placement, as the DwPTS phase reference needs it.
  NoiseRun five(6.4e6f, 5, 1000);
  five.analysis.SetPhaseReference(TDS_REF_DWPTS);
  EXPECT_EQ(five.analysis.DoAnalysis(), TDS_ERR_DWPTS_REQUIRED_FOR_DWPTS_PHASE_REF);

  // The midamble phase reference has no such minimum.
  NoiseRun midamble(6.4e6f, 4, 1000);
  // This rules out one status and leaves open how the run on noise ends otherwise.
  EXPECT_NE(midamble.analysis.DoAnalysis(), TDS_ERR_INSUFFICENT_SAMPLES);
}

TEST(TdscdmaFlow, LongRecordsAreCutToSixSubframes) {
  NoiseRun run(6.4e6f, 8);
  run.analysis.DoAnalysis();
  TDSCDMA_AnalysisProbe probe(run.analysis);
  // Six subframes of 6400 chips at three samples a chip are 115200 samples, although the input
  // held eight. The status of the run does not matter here.
  EXPECT_EQ(probe.Resampled().GetSize(), 115200);
}

TEST(TdscdmaFlow, TriggerRunWithoutSyncDlStillAnalysesTheTimeslots) {
  NoiseRun run(6.4e6f, 2.5);
  run.analysis.SetFlagAnalyzeAllTimeslots(0);
  run.analysis.SetAnalysisTimeslot(2);
  // The run succeeds without a SYNC-DL because the trigger places the subframe and the default
  // midamble phase reference does not need the pilot. With the DwPTS phase reference the same
  // noise ends in an error.
  EXPECT_EQ(run.analysis.DoAnalysis(), TDS_OK);
  TDSCDMA_AnalysisProbe probe(run.analysis);
  EXPECT_TRUE(probe.DemodCompleted());
  TDSCDMA_Results& r = run.Results();
  EXPECT_STREQ(r.statusText[7], "Downlink Pilot not found");
  for (const int slot : {0, 1, 3, 4, 5, 6}) EXPECT_STREQ(r.statusText[slot], "Timeslot skipped by user request");
  EXPECT_STRNE(r.statusText[2], "");
  // 5000 trigger samples at 6.4 MHz are 1000 chips: the SYNC-DL is expected
  // (896 - 1000) chips on, one subframe later, and the subframe 896 chips
  // before it.
  EXPECT_EQ(r.subframeStartPos, (896 - 1000) * 3 + 19200 - 896 * 3);
  EXPECT_EQ(r.subframeSummary[1], -1000);
  EXPECT_EQ(r.subframeSummary[5], 6);
  // A power of 0.5 is about -3 dB, and the wide limits leave room for what the resampling takes
  // away.
  EXPECT_GT(r.slotPowerDb[7], -20.0f);  // noise of power 0.5
  EXPECT_LT(r.slotPowerDb[7], 5.0f);
  // The layout of the pilot slots is filled in even though no SYNC-DL was found, while the
  // measured error magnitude keeps its -1000 fill.
  EXPECT_EQ(r.channelCount[7], 16);
  EXPECT_EQ(r.symbolCount[9][15], 44);
  EXPECT_EQ(r.channelCode[9][15], 15);
  EXPECT_EQ(r.evmRms[7], -1000.0f);
  EXPECT_GT(r.subframePowerDb[100], -30.0f);
}

TEST(TdscdmaFlow, TracesNameTheTimeReference) {
  NoiseRun run(6.4e6f, 2.5);
  // Bit 10 turns on the trace that is captured from standard output. The searches accept other
  // lines around the expected ones.
  run.analysis.SetDebug(1 << 10);
  testing::internal::CaptureStdout();
  run.analysis.DoAnalysis();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Trigger time reference\n"), std::string::npos) << out;
  // 5000 trigger samples at 6.4 MHz, five samples a chip, give position 1000.
  EXPECT_NE(out.find("-+- Position within subframe: 1000\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Useful subframes for analysis: "), std::string::npos) << out;
  EXPECT_NE(out.find("Midamble Phase Ref\n"), std::string::npos) << out;
}

TEST(TdscdmaFlow, ExceptionEndsTheRunWith22AndItsRecord) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("tds_dump_" + std::to_string(getpid()));
  // A folder takes the name of the dump file, so opening it as a file fails. The process id in the
  // parent's name keeps parallel runs apart.
  std::filesystem::create_directories(folder / "tds.bin");
  const std::filesystem::path here = std::filesystem::current_path();
  // The dump uses a relative name, so the working directory decides where it goes and has to be
  // changed before the run.
  std::filesystem::current_path(folder);

  // The same failure, caught here, gives the record to expect.
  std::string expected;
  // Reproducing the failure supplies the source file and line of the throw, so the expected text
  // need not be edited when that code moves.
  try {
    VecCplx32(3).Store("tds.bin");
  } catch (const SorrelException& e) {
    expected = "\nEXCEPTION: " + std::string(e.message) + ", SorrelErrorCode: " + std::to_string(e.code) +
               "\nFile: " + e.sourceFile + ",  Line: " + std::to_string(e.line) + "\n";
  }
  NoiseRun run(6.4e6f, 2.5);
  // Bit 2 requests the dump and bit 10 the trace. The exact match on standard output below also
  // shows that the exception comes before the first ordinary trace line.
  run.analysis.SetDebug((1 << 2) | (1 << 10));
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  const tdsErr status = run.analysis.DoAnalysis();
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  // The directory is restored and the folder removed before the assertions, so a failed one cannot
  // leave later tests in a deleted directory.
  std::filesystem::current_path(here);
  std::filesystem::remove_all(folder);

  // If the folder had not blocked the write, nothing would have been thrown and the comparison
  // below would have no record to go by.
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(status, TDS_ERR_EXCEPTION);
  EXPECT_EQ(err, expected);
  EXPECT_EQ(out, "Exception occurred TD-SCDMA analysis\n");
}

TEST(TdscdmaSource, RfRecordRepeatsTheInputToTwoAndAHalfTimesItsLength) {
  TDSCDMA_Analysis analysis;
  const double i[4] = {1, 2, 3, 4}, q[4] = {-1, -2, -3, -4};
  analysis.SetSourceIQDataRF(i, q, 4, 0);
  TDSCDMA_AnalysisProbe probe(analysis);
  // 2.5 * 4 = 10 samples: the input twice and then its first half. The size is asserted because
  // the loop indexes up to 9.
  ASSERT_EQ(probe.Source().GetSize(), 10);
  const float expected[10] = {1, 2, 3, 4, 1, 2, 3, 4, 1, 2};
  for (int k = 0; k < 10; ++k) {
    EXPECT_EQ(probe.Source()[k].re, expected[k]);
    EXPECT_EQ(probe.Source()[k].im, -expected[k]);
  }
  analysis.SetSourceIQDataRF(i, q, 0, 0);
  EXPECT_EQ(probe.Source().GetSize(), 0);
}

TEST(TdscdmaSource, SamplingRateGivesTheSampleCountsOfTheFrame) {
  TDSCDMA_Analysis analysis;
  EXPECT_EQ(analysis.SetSamplingRate(3.84e6f), 1);
  TDSCDMA_AnalysisProbe probe(analysis);
  // At three samples a chip these are 6400, 864, 160, 96, 96 and 16 chips, then two subframes of
  // 19200 and the samples per chip itself.
  const int expected[8] = {19200, 2592, 480, 288, 288, 48, 38400, 3};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(probe.SampleCounts()[k], expected[k]) << k;
  EXPECT_EQ(analysis.GetSamplingRate(0), 3.84e6f);
}

TEST(TdscdmaSource, CopiesOwnTheirRecordsAndResults) {
  TDSCDMA_Analysis original;
  const double i[3] = {1, 2, 3}, q[3] = {0, 0, 0};
  original.SetSourceIQData(i, q, 3, 0);
  original.ClearAnalysisResults();
  TDSCDMA_Analysis copy(original);
  const double other[2] = {9, 9};
  // The copy is changed in three places, its record, its results and its midamble buffer, and the
  // original is then checked for each.
  copy.SetSourceIQData(other, other, 2, 0);
  copy.GetResults()->statusText[0][0] = 'X';
  copy.autoP.periodicMidamble->Resize(5);

  TDSCDMA_AnalysisProbe probe(original);
  ASSERT_EQ(probe.Source().GetSize(), 3);
  EXPECT_EQ(probe.Source()[2].re, 3.0f);
  // This is the text that clearing the results puts in the status, so the X written through the
  // copy did not reach it.
  EXPECT_STREQ(original.GetResults()->statusText[0], "Longer analysis length needed");
  // The midamble is held through a pointer. A copy of the pointer alone would share the buffer,
  // and the original would show the size 5.
  EXPECT_EQ(original.autoP.periodicMidamble->GetSize(), 0);
  EXPECT_NE(copy.GetResults(), original.GetResults());
}

TEST(TdscdmaFlow, DebugPlotsWithoutAPlotServerChangeNoResult) {
  unsetenv("TAVIK_MATLAB");  // no engine: the MATLAB link cannot open
  // The run without flags is the baseline. With bits 8 and 9 set, the plots are requested, and the
  // status and pilot text must come out the same.
  for (const int flags : {0, (1 << 8) | (1 << 9)}) {
    NoiseRun run(6.4e6f, 2.5);
    run.analysis.SetDebug(flags);
    EXPECT_NO_THROW(run.analysis.ModuleAllocate());
    EXPECT_EQ(run.analysis.DoAnalysis(), TDS_OK) << flags;
    EXPECT_STREQ(run.Results().statusText[7], "Downlink Pilot not found");
    run.analysis.ModuleDeallocate();
  }
}

// Status tables, status texts and the reset values of the TD-SCDMA records.

#include "TDSCDMA_StatusText.h"
#include "sorrel/TDSCDMA_Analysis.h"
#include "tdscdma_probe.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace Sorrel;

TEST(TdscdmaStatus, TablesHoldOneNameAndTextPerStatus) {
  struct Row {
    int status;
    const char* name;
    const char* text;
  };
  const Row rows[] = {
      {0, "TDS_OK", ""},
      {1, "TDS_ERR_INSUFFICENT_SAMPLES", "Longer analysis length needed"},
      {4, "TDS_ERR_INSUFFICENT_SAMPLES_FOR_PILOT_PHASE_DETECTION", "Longer analysis length needed"},
      {22, "TDS_ERR_EXCEPTION", "Exception occurred"},
      {25, "TDS_ERR_UNSPECIFIED_TIME_REFERENCE", "Unspecified time reference"},
      {31, "TDS_ERR_UNSUPPORTED_FREQ_SPAN", "Unsupported frequency span"},
      {35, "TDS_ERR_RF_TOO_FEW_TRANSITIONS", "Uplink Timeslot Pattern not found"},
      {36, "TDS_ERR_RF_TOO_MANY_TRANSITIONS", "Uplink Timeslot Pattern not found"},
      {38, "TDS_ERR_RF_PATTERN_NOT_MATCHED", "Uplink Timeslot Pattern not found"},
      {41, "TDS_ERR_DWPTS_REQUIRED_FOR_DWPTS_PHASE_REF", "Phase reference requires DwPts"},
      {42, "TDS_ERR", "TD-SCDMA error"},
      {-1, "", ""},
      {43, "", ""},
  };
  for (const Row& row : rows) {
    EXPECT_STREQ(tdsErrName(row.status), row.name) << row.status;
    EXPECT_STREQ(tdsErrUserText(row.status), row.text) << row.status;
  }
  EXPECT_EQ(kTdsErrCount, 43);
  std::set<std::string> names;
  for (int status = 0; status < kTdsErrCount; ++status) {
    names.insert(tdsErrName(status));
    EXPECT_EQ(std::string(tdsErrName(status)).rfind("TDS_", 0), 0u) << status;
    EXPECT_EQ(status == 0, std::string(tdsErrUserText(status)).empty()) << status;
  }
  EXPECT_EQ(names.size(), 43u);
}

TEST(TdscdmaStatus, StatusTextIsCutAt64AndUnderscoresBecomeBlanks) {
  char text[65];
  const std::string longText(70, 'x');
  FormatStatusText(text, sizeof text, longText.c_str());
  EXPECT_EQ(std::string(text), std::string(64, 'x'));
  FormatStatusText(text, sizeof text, "No_DwPts_found");
  EXPECT_STREQ(text, "No DwPts found");

  TDSCDMA_Analysis analysis;
  TDSCDMA_AnalysisProbe probe(analysis);
  probe.SetErrMsg(3, longText.c_str());
  EXPECT_EQ(std::string(analysis.GetResults()->statusText[3]), std::string(64, 'x'));
  probe.SetErrMsg(9, TDS_ERR_RF_PATTERN_NOT_MATCHED);
  EXPECT_STREQ(analysis.GetResults()->statusText[9], "Uplink Timeslot Pattern not found");
  probe.SetErrMsg(10, TDS_ERR);  // no such slot: nothing written, nothing overrun
  analysis.ClearAnalysisResults();
  for (int slot = 0; slot < 10; ++slot)
    EXPECT_STREQ(analysis.GetResults()->statusText[slot], "Longer analysis length needed");
}

TEST(TdscdmaParameters, FreshRecordsHoldTheResetValues) {
  const TDSCDMA_Parameters p;
  EXPECT_EQ(p.debugLevel, 0);
  EXPECT_EQ(p.samplingRate, 0.0f);
  EXPECT_FLOAT_EQ(p.piOver4, 0.78539819f);
  EXPECT_EQ(p.paramLevelDb, -40.0f);
  EXPECT_FALSE(p.plotDebug || p.sendDebugVectors || p.traceDebug || p.dumpInput || p.matlabDebug);

  const TypeUserP& u = p.user;
  EXPECT_EQ(u.timeslot, 0);
  EXPECT_EQ(u.phaseReference, TDS_REF_MIDAMBLE);
  EXPECT_EQ(u.timeReference, TDS_REF_TRIGGER);
  EXPECT_EQ(u.switchingPoint, 6);
  EXPECT_EQ(u.analysisThreshold, -27.0f);
  EXPECT_EQ(u.freqOffset, 0.0f);
  EXPECT_EQ(u.triggerPos, 5000);
  EXPECT_EQ(u.analysisStartingSamplePosition, 0);
  EXPECT_EQ(u.codeGroup, 1);
  EXPECT_EQ(u.basicMidambleCode, 0);
  EXPECT_EQ(u.kTs1to6, 16);
  EXPECT_EQ(u.kTs0, 16);
  EXPECT_EQ(u.scramblingCode, 0);
  EXPECT_EQ(u.syncDl, -1);
  EXPECT_EQ(u.syncUl, -1);
  EXPECT_TRUE(u.flagAutoDetect);
  EXPECT_FALSE(u.flagIncludeIQOffsetInEVM);
  EXPECT_TRUE(u.flagAnalyzeAllTimeslots);
  EXPECT_EQ(u.analysisTimeslot, -1);
  EXPECT_EQ(u.demodFilter, TDS_DEMOD_FILTER_RRC);
  EXPECT_EQ(u.activeTimeslotThreshold, -30.0f);
  EXPECT_EQ(u.uplinkTimeslotPattern, 123);

  const TypeMiscP& m = p.misc;
  EXPECT_EQ(m.syncDlTrimStart, 3);
  EXPECT_EQ(m.syncDlTrimEnd, 3);
  EXPECT_EQ(m.samplesPerChip, 3);
  EXPECT_TRUE(m.midambleFreqEstimation);

  const TypeAutoP& a = p.autoP;
  EXPECT_EQ(a.midamblePowerDb, -1000.0f);
  EXPECT_EQ(a.midambleShiftOffset[15], -2000000000);
  EXPECT_EQ(a.midambleShiftGain[0], -2.0e9f);
  EXPECT_FALSE(a.syncDlDetected);
  EXPECT_EQ(p.frame.chipRate, 1280000.0f);
  EXPECT_EQ(p.frame.subframeChips, 6400);
  EXPECT_EQ(p.frame.timeslotChips, 864);
  EXPECT_EQ(p.loopControl.type, 0);
  EXPECT_EQ(p.loopControl.passes, 1);
  EXPECT_EQ(p.loopControl.steps, 1);
  EXPECT_EQ(p.loopControl.step, 0.0f);
}

TEST(TdscdmaParameters, AutoResetKeepsItsVectorsAndCopiesOwnTheirs) {
  TDSCDMA_Parameters p;
  p.autoP.periodicMidamble->Resize(264);
  p.autoP.codeGroupNumber = 7;
  VecCplx32* const kept = p.autoP.periodicMidamble;
  TDSCDMA_Parameters copy(p);
  EXPECT_NE(copy.autoP.periodicMidamble, kept);
  EXPECT_EQ(copy.autoP.periodicMidamble->GetSize(), 264);
  EXPECT_EQ(copy.autoP.codeGroupNumber, 7);
  p.autoP.Reset();
  EXPECT_EQ(p.autoP.periodicMidamble, kept);
  EXPECT_EQ(p.autoP.periodicMidamble->GetSize(), 0);
  EXPECT_EQ(p.autoP.codeGroupNumber, 0);
  EXPECT_EQ(copy.autoP.periodicMidamble->GetSize(), 264);
  copy = p;
  EXPECT_EQ(copy.autoP.periodicMidamble->GetSize(), 0);
  EXPECT_NE(copy.autoP.periodicMidamble, kept);
}

TEST(TdscdmaParameters, FlagSettersStoreWhetherTheArgumentIsPositive) {
  TDSCDMA_Parameters p;
  const std::pair<int, bool> cases[] = {{0, false}, {-5, false}, {2, true}, {1, true}};
  for (const auto& [argument, stored] : cases) {
    p.SetFlagAutoDetect(argument);
    p.SetFlagIncludeIQOffsetInEVM(argument);
    p.SetFlagAnalyzeAllTimeslots(argument);
    EXPECT_EQ(p.user.flagAutoDetect, stored) << argument;
    EXPECT_EQ(p.user.flagIncludeIQOffsetInEVM, stored) << argument;
    EXPECT_EQ(p.user.flagAnalyzeAllTimeslots, stored) << argument;
  }
  p.setK_TS_0(-3);  // no range check
  EXPECT_EQ(p.user.kTs0, -3);
}

TEST(TdscdmaResults, ResetGivesTheValuesBeforeARun) {
  TDSCDMA_Results r;
  for (int s = 0; s < 10; ++s) {
    for (int c = 0; c < 16; ++c) {
      EXPECT_EQ(r.channelPowerDb[s][c], r.codePowerDb[s][c]);
      EXPECT_GE(r.channelPowerDb[s][c], -60.0f);
      EXPECT_LE(r.channelPowerDb[s][c], -51.0f);
      EXPECT_EQ(r.channelSpreadingFactor[s][c], 1);
      EXPECT_EQ(r.channelAmplitude[s][c], 1.0f);
      EXPECT_EQ(r.codeDomainErrorDb[s][c], -1000.0f);
    }
    EXPECT_EQ(r.evmRms[s], -1000.0f);
    EXPECT_EQ(r.pcdeDb[s], -1000.0f);
    EXPECT_EQ(r.pcdeCode[s], -1000);
    EXPECT_EQ(r.cdePeakCodeAll[s], -1000);
    EXPECT_EQ(r.slotPowerDb[s], -1000.0f);
    EXPECT_EQ(r.unwrittenSymbolTable[s][703], -1000);
    EXPECT_EQ(r.chipI[s][847], 0.0f);
    EXPECT_STREQ(r.statusText[s], "");
  }
  for (int k = 0; k < 8; ++k) EXPECT_EQ(r.subframeSummary[k], -1000);
  EXPECT_EQ(r.subframePowerDb[6431], 0.0f);
  EXPECT_EQ(r.phaseQuadrupleSequence, -1000);
  EXPECT_EQ(r.phaseQuadruplePosition, -1000);
  EXPECT_EQ(sizeof r.statusText, 10u * 65u);
}

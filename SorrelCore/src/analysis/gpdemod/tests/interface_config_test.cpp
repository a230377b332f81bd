#include "gpdemod_test_access.h"
#include "sorrel/GPDemodInterface.h"
#include "sorrel/SorrelException.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

namespace Sorrel::interface_config_test {
namespace {

using Access = GPDemodTestAccess;

std::vector<int> Values(const VecInt16& v) {
  std::vector<int> out;
  for (int i = 0; i < v.GetSize(); ++i) out.push_back(v[i]);
  return out;
}

VecReal32 Reals(int n, float value) {
  VecReal32 v;
  v.Create(n);
  for (int i = 0; i < n; ++i) v[i] = value;
  return v;
}

using InterfaceConfig = SharedInterfaceTest;

TEST(PresetTable, RowsInOrderEndingWithTheEndRow) {
  const double rates[] = {1228800.0, 1228800.0, 3840000.0, 270833.33, 192000.0, 1000000.0,
                          4800.0,    9600.0,    10500.0,   6900.0,    6900.0,   6900.0};
  const int modulations[] = {0, 6, 0, 12, 0, 13, 15, 4, 1, 7, 8, 9};
  for (int k = 0; k < 12; ++k) {
    EXPECT_EQ(WirelessPresetTable[k].standard, k);
    EXPECT_EQ(WirelessPresetTable[k].modulation, modulations[k]);
    EXPECT_EQ(WirelessPresetTable[k].symbolRate, rates[k]);
  }
  EXPECT_EQ(WirelessPresetTable[12].standard, WS_END);
  const GPPresetTag& gsm = WirelessPresetTable[WS_MSK_270K833];
  ASSERT_EQ(gsm.syncWordLength, 26);
  const short tsc0[] = {0, 0, 1, 0, 0, 1, 0, 1, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 0, 1, 1, 1};
  EXPECT_EQ(std::memcmp(gsm.syncWord, tsc0, sizeof(tsc0)), 0);
  EXPECT_EQ(gsm.stdMap[0], 1);
  EXPECT_EQ(gsm.stdMap[1], 0);
  EXPECT_EQ(gsm.refFilterType, GAUSSIAN);
  EXPECT_FLOAT_EQ(gsm.refFilterParam, 0.3f);
}

TEST(Results, ConstructorMarksTheFiguresUnset) {
  const GPDemodResults r;
  EXPECT_EQ(r.rmsEVM, 999.0f);
  EXPECT_EQ(r.iqGainImbalance, 999.0f);
  EXPECT_EQ(r.subSampleTiming, 999.0f);
  EXPECT_EQ(r.dataLength, 99);
  EXPECT_EQ(r.peakPhaseIndex, 99);
  EXPECT_EQ(r.symbols.GetSize(), 0);
}

TEST_F(InterfaceConfig, GsmPresetInstallsMapSyncWordAndDataDifferential) {
  g_->PresetWirelessStandard(WS_MSK_270K833);
  const GPDemodSymbolDecoder& d = Access::Decoder(*g_);
  EXPECT_EQ(Access::ModType(*g_), GP_MSK);
  EXPECT_EQ(Access::Map(d), WirelessPresetTable[WS_MSK_270K833].stdMap);
  EXPECT_TRUE(Access::SyncSymbolDefined(d));
  EXPECT_TRUE(Access::SyncDataDefined(d));
  EXPECT_EQ(Access::SyncSymbols(d).GetSize(), 26);
  EXPECT_EQ(Values(Access::SyncSymbols(d)), Values(Access::SyncData(d)));
  EXPECT_TRUE(Access::DataDifferential(d));

  // Another preset keeps the flag, installs the default map, clears the words.
  g_->PresetWirelessStandard(WS_QPSK_3M84);
  EXPECT_TRUE(Access::DataDifferential(d));
  EXPECT_FALSE(Access::SyncSymbolDefined(d));
  EXPECT_FALSE(Access::SyncDataDefined(d));
  ASSERT_EQ(Access::MapLength(d), 4);
  EXPECT_EQ(Access::Map(d)[0], 3);
}

TEST_F(InterfaceConfig, UnknownPresetsChangeNothing) {
  g_->SetModulationType(GP_16QAM);
  for (int standard : {12, 13, -1}) {
    g_->PresetWirelessStandard(static_cast<WirelessStandardTypeTag>(standard));
    EXPECT_EQ(Access::ModType(*g_), GP_16QAM);
  }
}

TEST_F(InterfaceConfig, FourLevelFskBecomesFsk) {
  g_->PresetWirelessStandard(WS_4FSK_4K8);
  EXPECT_EQ(Access::ModType(*g_), GP_FSK);
  EXPECT_EQ(Access::Mary(Access::Decoder(*g_)), 2);
}

TEST_F(InterfaceConfig, ModulationTypeDiscardsUserMapAndSyncFlags) {
  g_->SetModulationType(GP_QPSK);
  VecInt16 map;
  map.Create(4);
  for (int i = 0; i < 4; ++i) map[i] = static_cast<short>(i);
  g_->SetUserMap(map);
  g_->SetSyncWord(map);
  const GPDemodSymbolDecoder& d = Access::Decoder(*g_);
  EXPECT_EQ(Access::Map(d)[0], 0);
  EXPECT_TRUE(Access::SyncSymbolDefined(d));
  EXPECT_FALSE(Access::SyncDataDefined(d));
  g_->SetModulationType(GP_QPSK);
  EXPECT_EQ(Access::Map(d)[0], 3);
  EXPECT_FALSE(Access::SyncSymbolDefined(d));
}

TEST_F(InterfaceConfig, FiltersThresholdAndChannel) {
  g_->SetChannelFilter(200000.0f);
  EXPECT_EQ(Access::ChannelFilterType(*g_), 9);
  EXPECT_EQ(Access::ChannelFilterParam(*g_), 100000.0f);
  g_->ClearChannelFilter();
  EXPECT_EQ(Access::ChannelFilterType(*g_), 0);
  g_->SetDetectionThresholdInDBc(-20.0f);
  EXPECT_NEAR(Access::Engine(*g_).detectionThreshold, 0.1f, 1e-7f);
  g_->SetBurstDetectionMode(BURST_DETECTION_ON);
  EXPECT_EQ(Access::Engine(*g_).burstDetectionMode, 1);
}

TEST_F(InterfaceConfig, QueriesIndependentOfConfiguration) {
  EXPECT_EQ(GPDemodInterface::GetMaxAnalysisSize(), 81920);
  EXPECT_EQ(GPDemodInterface::GetMinAnalysisSizeInSymbols(), 32);
  EXPECT_EQ(GPDemodInterface::GetDefaultAnalysisSizeInSymbols(GP_QPSK), 128);
  EXPECT_EQ(GPDemodInterface::GetDefaultAnalysisSizeInSymbols(GP_128QAM), 200);
  EXPECT_EQ(GPDemodInterface::GetDefaultAnalysisSizeInSymbols(GP_256QAM), 400);
  EXPECT_GE(g_->EstimateFilterPrecharge(), 256);
}

TEST_F(InterfaceConfig, RejectionsThrowInvalidInputFromTheFront) {
  const std::vector<std::function<void(GPDemodInterface&)>> bad = {
      [](GPDemodInterface& g) { g.SetModulationType(static_cast<GPModulationTypeTag>(16)); },
      [](GPDemodInterface& g) { g.SetModulationType(static_cast<GPModulationTypeTag>(-1)); },
      [](GPDemodInterface& g) { g.SetSamplingInterval(0.0); },
      [](GPDemodInterface& g) { g.SetSymbolRate(-1.0); },
      [](GPDemodInterface& g) { g.SetCorrectionTable(Reals(100, 0), Reals(100, 0)); },
      [](GPDemodInterface& g) { g.SetCorrectionTable(Reals(1024, 0), Reals(512, 0)); },
      [](GPDemodInterface& g) { g.SetCorrectionTable(Reals(81921, 0), Reals(81921, 0)); },
      [](GPDemodInterface& g) { g.SetResultPointsPerSymbol(0); },
  };
  for (size_t k = 0; k < bad.size(); ++k) {
    try {
      bad[k](*g_);
      ADD_FAILURE() << "case " << k << " accepted";
    } catch (const SorrelException& e) {
      EXPECT_EQ(e.code, SORREL_INVALID_INPUT_PARAMETER) << k;
      EXPECT_STREQ(e.sourceFile, "SorrelCore/src/analysis/gpdemod/GPDemodInterface") << k;
      EXPECT_STREQ(e.message, "invalid input parameter") << k;
    }
  }
}

TEST_F(InterfaceConfig, RejectedCorrectionTableStaysStoredButNotOn) {
  g_->SetSamplingInterval(1e-6);
  g_->SetSymbolRate(250000.0);
  g_->SetCorrectionTable(Reals(1024, 0.0f), Reals(1024, 0.0f));
  EXPECT_TRUE(Access::CorrectionOn(*g_));
  g_->ClearCorrectionTable();
  EXPECT_THROW(g_->SetCorrectionTable(Reals(100, 1.0f), Reals(100, 1.0f)), SorrelException);
  EXPECT_EQ(Access::CorrectionTableLen(*g_), 100);
  EXPECT_FALSE(Access::CorrectionOn(*g_));
}

// Maps and sync words read from text files on drive C: of a temporary
// drive tree, one value per line.
class InterfaceFiles : public SharedInterfaceTest {
 protected:
  void SetUp() override {
    SharedInterfaceTest::SetUp();
    char pattern[] = "/tmp/gpdemod_files_XXXXXX";
    drives_ = mkdtemp(pattern);
    std::filesystem::create_directories(drives_ / "C" / "maps");
    setenv("TAVIK_DRIVES", drives_.c_str(), 1);
  }
  void TearDown() override { std::filesystem::remove_all(drives_); }
  void Write(const char* name, const std::vector<int>& values) {
    std::ofstream out(drives_ / "C" / "maps" / name);
    for (int v : values) out << v << "\n";
  }
  std::filesystem::path drives_;
};

TEST_F(InterfaceFiles, UserMapFromAFile) {
  g_->SetModulationType(GP_QPSK);
  Write("user.txt", {0, 1, 3, 2});
  g_->SetUserMap("C:\\maps\\user.txt");
  const GPDemodSymbolDecoder& d = Access::Decoder(*g_);
  ASSERT_EQ(Access::MapLength(d), 4);
  EXPECT_EQ(std::vector<int>(Access::Map(d), Access::Map(d) + 4), (std::vector<int>{0, 1, 3, 2}));
}

TEST_F(InterfaceFiles, SyncWordFromAFileSetsBothSequences) {
  g_->SetModulationType(GP_MSK);
  Write("sync.txt", {1, 0, 0, 1, 1});
  g_->SetSyncWord("C:\\maps\\sync.txt");
  const GPDemodSymbolDecoder& d = Access::Decoder(*g_);
  EXPECT_TRUE(Access::SyncSymbolDefined(d));
  EXPECT_TRUE(Access::SyncDataDefined(d));
  EXPECT_EQ(Values(Access::SyncSymbols(d)), (std::vector<int>{1, 0, 0, 1, 1}));
  EXPECT_EQ(Values(Access::SyncData(d)), (std::vector<int>{1, 0, 0, 1, 1}));
  // Clearing the sync word keeps the data sequence for differential decoding.
  g_->ClearSyncWord();
  EXPECT_FALSE(Access::SyncSymbolDefined(d));
  EXPECT_TRUE(Access::SyncDataDefined(d));
}

TEST_F(InterfaceFiles, MissingFilesAreOpeningErrors) {
  g_->SetModulationType(GP_QPSK);
  for (bool map : {true, false}) {
    try {
      if (map)
        g_->SetUserMap("C:\\maps\\none.txt");
      else
        g_->SetSyncWord("C:\\maps\\none.txt");
      ADD_FAILURE() << "read a missing file";
    } catch (const SorrelException& e) {
      EXPECT_EQ(e.code, SORREL_FILE_OPEN_ERROR) << map;
    }
  }
  // The decoder keeps its default map and no sync word.
  const GPDemodSymbolDecoder& d = Access::Decoder(*g_);
  EXPECT_EQ(Access::Map(d)[0], 3);
  EXPECT_FALSE(Access::SyncSymbolDefined(d));
}

}  // namespace
}  // namespace Sorrel::interface_config_test

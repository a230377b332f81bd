#include "demod_signals.h"
#include "gpdemod_test_access.h"
#include "sorrel/GPDemodInterface.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace Sorrel {
namespace {

using Access = GPDemodTestAccess;

// Runs a Python program and returns what it printed.
std::string PythonOutput(const std::string& program) {
  const std::string command = "/usr/bin/python3 -c '" + program + "'";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  std::string out;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  pclose(pipe);
  return out;
}

std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs the test body inside a fresh temporary directory (the dumps are
// written to the current directory).
class InterfaceDump : public SharedInterfaceTest {
 protected:
  void SetUp() override {
    SharedInterfaceTest::SetUp();
    previous_ = std::filesystem::current_path();
    dir_ = std::filesystem::temp_directory_path() / ("gpdemod_dump_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path previous_, dir_;
};

TEST_F(InterfaceDump, ParameterLinesMatchPythonFormatting) {
  g_->SetModulationType(GP_QPSK);
  g_->SetSamplingInterval(1e-6);
  g_->SetSymbolRate(250000.0);
  g_->SetAnalysisWindow(200, 3696);
  g_->SetMeasurementFilter(ROOT_NYQUIST, 0.35f);
  g_->SetReferenceFilter(NYQUIST, 0.35f);
  g_->SetMeasurementTimeFilter(ROOT_NYQUIST, 0.22f);
  g_->DumpParamAndIQ();

  // The float parameters as their single-precision values.
  const std::string program =
      "import struct\n"
      "f = lambda x: struct.unpack(\"f\", struct.pack(\"f\", x))[0]\n"
      "six = lambda r, s, sps, n, a, l: (\"m_sampleRate============ %f\\n\" % r + \"m_symbolRate============ %f\\n\" % s"
      " + \"m_sampsPerSym=========== %f\\n\" % sps + \"m_samplesNum============ %d\\n\" % n"
      " + \"m_analysisStart========= %d\\n\" % a + \"m_analysisLen=========== %d\\n\" % l)\n"
      "out = \"Parameters Before AnalizeIQData()\\n\" + six(1e6, 250000.0, 0.0, 0, 200, 3696)\n"
      "out += \"Parameters After AnalizeIQData()\\n\" + six(1e6, 250000.0, 0.0, 0, 200, 3696)\n"
      "out += \"m_correctionTableLen==== %d\\n\" % 0 + \"m_settlings============= %d\\n\" % 0\n"
      "out += \"m_meaFreqParam========== %f\\n\" % f(0.35) + \"m_refFreqParam========== %f\\n\" % f(0.35)\n"
      "out += \"m_meaParam============== %f\\n\" % f(0.22) + \"m_refParam============== %f\\n\" % 0.0\n"
      "out += \"m_ResultPointsPerSymbol= %f\\n\" % 4.0\n"
      "print(out, end=\"\")\n";
  const std::string expected = PythonOutput(program);
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(FileText(dir_ / "MANUAL_DUMP_PARAM.txt"), expected);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "MANUAL_DUMP_IQDATA.txt"));
}

// A float as a Python expression of its exact value.
std::string Exact(float value) {
  char text[64];
  std::snprintf(text, sizeof text, "float.fromhex(\"%a\")", static_cast<double>(value));
  return text;
}

// QPSK at 4 samples per symbol, every symbol off its point by 0.2 of its
// amplitude: an EVM of about 20 %.
VecCplx32 NoisyQpsk() {
  auto symbols = RandomQpskSymbols(1024, 19);
  for (size_t k = 0; k < symbols.size(); ++k) symbols[k] += std::polar(0.2, 0.7 * static_cast<double>(k));
  return ToCplx32(ShapeRaisedCosine(symbols, 4));
}

TEST_F(InterfaceDump, LargeEvmDumpOfTheReturnStateFormOnly) {
  const VecCplx32 block = NoisyQpsk();
  const auto configure = [&] {
    g_->SetModulationType(GP_QPSK);
    g_->SetSamplingInterval(1e-6);
    g_->SetSymbolRate(250000.0);
    g_->SetAnalysisWindow(256, block.GetSize() - 512);
  };
  // Without the dump switch, and in the error-code form, no dump.
  configure();
  GPDemodResults quiet;
  ASSERT_EQ(g_->AnalyzeIQData(block, quiet), RETURN_STATE_FINISHED);
  ASSERT_GE(quiet.rmsEVM, 10.0f);
  configure();
  g_->SetIQDump();
  ASSERT_EQ(g_->AnalyzeIQData(quiet, block), 0);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "LARGE_EVM_PARAMETERS.txt"));
  EXPECT_TRUE(std::filesystem::exists(dir_ / "IQDump.txt"));

  configure();
  GPDemodResults r;
  ASSERT_EQ(g_->AnalyzeIQData(block, r), RETURN_STATE_FINISHED);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "LARGE_EVM_IQDATA.txt"));
  const std::string text = FileText(dir_ / "LARGE_EVM_PARAMETERS.txt");
  // Three parts, between "|" marks: the opening lines, the error figures,
  // the closing counts, the decoded symbols of this analysis among them.
  ASSERT_GT(r.symbols.GetSize(), 0);
  const std::string program =
      "evm = " + Exact(r.rmsEVM) + "\n" +
      "out = \"Large EVM: result.rmsEVM = %f\\nParameters Before AnalizeIQData()\\n|\" % evm\n"
      "out += \"\\n\\tRms EVM================= %f, Peak EVM=%f, @ sym %d\" % (evm, " + Exact(r.peakEVM) + ", " +
      std::to_string(r.peakEVMIndex) + ")\n" +
      "out += \"\\n\\tRms Mag================= %f, Peak Mag=%f, @ sym %d|\" % (" + Exact(r.rmsMagError) + ", " +
      Exact(r.peakMagError) + ", " + std::to_string(r.peakMagIndex) + ")\n" +
      "out += \"\\n\\tdataLength ============= %d\\n\\toriginOffsetI ========== %f\" % (" +
      std::to_string(r.dataLength) + ", " + Exact(r.originOffsetI) + ")\n" +
      "out += \"\\n\\toriginOffsetQ ========== %f\" % " + Exact(r.originOffsetQ) + "\n" +
      "out += \"\\n\\trefIQ  length ========== %d\\n\\tmeasIQ length ========== %d\" % (" +
      std::to_string(r.refIQ.GetSize()) + ", " + std::to_string(r.measIQ.GetSize()) + ")\n" +
      "out += \"\\n\\tsampleEVM ============== %d\\n\\tSymbol Table Size======= %d\" % (" +
      std::to_string(r.sampleEVM.GetSize()) + ", " + std::to_string(r.symbols.GetSize()) + ")\n" +
      "print(out, end=\"\")\n";
  const std::string expected = PythonOutput(program);
  const size_t first = expected.find('|'), second = expected.find('|', first + 1);
  ASSERT_NE(second, std::string::npos) << expected;
  EXPECT_TRUE(text.starts_with(expected.substr(0, first))) << text;
  EXPECT_NE(text.find(expected.substr(first + 1, second - first - 1)), std::string::npos) << expected;
  EXPECT_TRUE(text.ends_with(expected.substr(second + 1))) << text << "\n----\n" << expected;
}

// An engine that asks itself to stop during its first estimation stage.
class SelfAbortingEngine : public GPDemodEngine {
 protected:
  double EstimateCoarseFrequency(DemodState& state, const double* i, const double* q, int n) override {
    RequestAbort();
    return GPDemodEngine::EstimateCoarseFrequency(state, i, q, n);
  }
};

using InterfaceAbort = SharedInterfaceTest;

TEST_F(InterfaceAbort, AnAbortReturnsOneAndKeepsTheWindowAndSymbolLimit) {
  const auto samples = ShapeRaisedCosine(RandomQpskSymbols(512, 3), 4);
  const int n = static_cast<int>(samples.size());
  for (bool codes : {true, false}) {
    Access::ReplaceEngine(*g_, std::make_unique<SelfAbortingEngine>());
    g_->SetModulationType(GP_QPSK);
    g_->SetSamplingInterval(1e-6);
    g_->SetSymbolRate(250000.0);
    g_->SetAnalysisWindow(200, n - 400);
    g_->SetNofAnalysisSymbols(100);
    GPDemodResults r;
    if (codes)
      EXPECT_EQ(g_->AnalyzeIQData(r, ToCplx32(samples)), 1);
    else
      EXPECT_EQ(g_->AnalyzeIQData(ToCplx32(samples), r), RETURN_STATE_INTERRUPTED);
    EXPECT_EQ(Access::AnalysisStart(*g_), 200);
    EXPECT_EQ(Access::AnalysisLen(*g_), n - 400);
    EXPECT_EQ(Access::NofAnalysisSymbols(*g_), 100);
  }
}

}  // namespace
}  // namespace Sorrel

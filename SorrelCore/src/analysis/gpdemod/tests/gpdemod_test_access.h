#pragma once

#include "GPDemodEngine.h"
#include "sorrel/GPDemodInterface.h"
#include "sorrel/GPDemodSymbolDecoder.h"

#include <gtest/gtest.h>

#include <complex>
#include <memory>
#include <vector>

namespace Sorrel {

// Reaches the decoder's private state and helpers for the tests.
struct GPDemodTestAccess {
  static const short* Map(const GPDemodSymbolDecoder& d) { return d.m_map; }
  static int MapLength(const GPDemodSymbolDecoder& d) { return d.m_mapLength; }
  static bool SyncSymbolDefined(const GPDemodSymbolDecoder& d) { return d.m_syncSymbolDefined; }
  static bool SyncDataDefined(const GPDemodSymbolDecoder& d) { return d.m_syncDataDefined; }
  static const VecInt16& SyncSymbols(const GPDemodSymbolDecoder& d) { return d.m_syncSymbolSequence; }
  static const VecInt16& SyncData(const GPDemodSymbolDecoder& d) { return d.m_syncDataSequence; }
  static bool DataDifferential(const GPDemodSymbolDecoder& d) { return d.m_dataDifferential; }
  static short Mary(const GPDemodSymbolDecoder& d) { return d.GetMary(); }
  static void DifferentialDataDecoder(VecInt16& out, const VecInt16& in, int initial) {
    GPDemodSymbolDecoder::DifferentialDataDecoder(out, in, initial);
  }
  static const GPDemodSymbolDecoder& Decoder(const GPDemodInterface& g) { return g.m_decoder; }
  static GPDemodEngine& Engine(const GPDemodInterface& g) { return *g.m_engine; }
  static int ModType(const GPDemodInterface& g) { return g.m_modType; }
  static int ChannelFilterType(const GPDemodInterface& g) { return g.m_channelFilterType; }
  static float ChannelFilterParam(const GPDemodInterface& g) { return g.m_channelFilterParam; }
  static bool CorrectionOn(const GPDemodInterface& g) { return g.m_correctionOn; }
  static int CorrectionTableLen(const GPDemodInterface& g) { return g.m_correctionTableLen; }
  static int AnalysisStart(const GPDemodInterface& g) { return g.m_analysisStart; }
  static int AnalysisLen(const GPDemodInterface& g) { return g.m_analysisLen; }
  static int NofAnalysisSymbols(const GPDemodInterface& g) { return g.m_nofAnalysisSymbols; }
  static const VecCplx32& MskPoints(const GPDemodInterface& g) { return g.m_mskPoints; }
  // The correction table as the engine was last given it.
  static const double* EngineCorrectionMagnitude(const GPDemodInterface& g) { return g.m_corrMagnitude.get(); }
  static int EngineCorrectionLength(const GPDemodInterface& g) { return g.m_engineCorrectionLength; }
  static void ReplaceEngine(GPDemodInterface& g, std::unique_ptr<GPDemodEngine> engine) {
    g.m_engine = std::move(engine);
  }
  static int SearchOnce(int start, const VecInt16& data, const VecInt16& pattern) {
    return GPDemodSymbolDecoder::SearchOnce(start, data, pattern);
  }
};

// Single-precision samples of complex points.
inline VecCplx32 ToCplx32(const std::vector<std::complex<double>>& points) {
  VecCplx32 v;
  v.Create(static_cast<int>(points.size()));
  for (int i = 0; i < v.GetSize(); ++i)
    v[i] = Cplx32{static_cast<float>(points[i].real()), static_cast<float>(points[i].imag())};
  return v;
}

// One interface for a whole suite (the object holds about 150 MB), reset to
// a new one's state before every test.
class SharedInterfaceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { shared_ = std::make_unique<GPDemodInterface>(); }
  static void TearDownTestSuite() { shared_.reset(); }
  void SetUp() override {
    *shared_ = GPDemodInterface();
    g_ = shared_.get();
  }
  static inline std::unique_ptr<GPDemodInterface> shared_;
  GPDemodInterface* g_ = nullptr;
};

}  // namespace Sorrel

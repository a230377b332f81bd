#include "sorrel/IFNormalizationFilterGenerator.h"

#include "TestDataPath.h"
#include "sorrel/UnitTestRecorder.h"

namespace Sorrel {

IFNormalizationFilterGenerator::IFNormalizationFilterGenerator(double span, double sampRate, double ifFreq) {
  m_span = span;
  m_designSpan = span * 1.02;
  m_sampRate = sampRate;
  m_ifFreq = ifFreq;
  m_fftSize = 256;
  m_gridStep = sampRate * 2 * 0.00390625;
}

IFNormalizationFilterGenerator::~IFNormalizationFilterGenerator() = default;

SorrelErrorCodeTag IFNormalizationFilterGenerator::Apply(VecUInt32& words, int bits, int nTaps,
                                                         const VecReal64& freq, const VecReal64& mag,
                                                         const VecReal64& phase, bool order) {
  m_freqAxis = freq;
  m_ripplePha = phase;
  m_deltaMag = mag;
  const SorrelErrorCodeTag result = InverseFilter(m_realFilter);
  GenerateBasebandFilter(m_coefOut, m_realFilter);
  GenerateFPGAFormat(words, m_coefOut, bits, nTaps, order);
  return result;
}

namespace {
constexpr const char* kGeneratorFiles[5] = {"NormIFFreq.txt", "NormIFPha.txt", "NormIFMag.txt", "NormIFCoef.txt",
                                            "NormIFCoefFPGA.txt"};

}  // namespace

void IFNormalizationFilterGenerator::SaveResults() {
  SaveResultFiles(kGeneratorFiles, m_freqAxis, m_ripplePha, m_deltaMag, &m_coefCplx, &m_fpgaWords);
}

void IFNormalizationFilterGenerator::LoadResults() {
  LoadResultFiles(kGeneratorFiles, m_freqAxis, m_ripplePha, m_deltaMag);
}

bool IFNormalizationFilterGenerator::UnitTest(UnitTestRecorder& recorder) {
  VecReal64 freq, mag, phase;
  freq.Import(TestDataPath("NormChanFreq.txt").get(), true);
  mag.Import(TestDataPath("NormChanMag.txt").get(), true);
  phase.Import(TestDataPath("NormChanPha.txt").get(), true);
  VecUInt32 expected;
  expected.Import(TestDataPath("WBIF_HGold.txt").get(), false);

  IFNormalizationFilterGenerator generator(110.0, 150.0, 225.0);
  VecUInt32 words;
  generator.Apply(words, 18, 80, freq, mag, phase, true);
  bool same = words.GetSize() == expected.GetSize();
  for (int i = 0; same && i < words.GetSize(); ++i) same = words[i] == expected[i];
  recorder.AddTestRecord("IFNormalizationFilterGenerator", "Apply", same);
  return true;
}

}  // namespace Sorrel

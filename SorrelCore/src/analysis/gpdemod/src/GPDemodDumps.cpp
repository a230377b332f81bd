// The diagnostic files of the demodulator front, written in the current
// directory.
#include "sorrel/GPDemodInterface.h"

#include "GPDemodFailure.h"

#include <cstdio>

namespace Sorrel {

namespace {

// Opens a dump for writing, or throws. Mode "w" empties a file of the same name, so a new dump
// replaces the previous one. Since Throw does not return, the callers get a usable file and write
// to it without a check of their own; line is the caller's __LINE__, so the exception points at
// the dump that failed.
std::FILE* OpenDump(const char* name, int line) {
  std::FILE* file = std::fopen(name, "w");
  if (file == nullptr) GPDemodFailure::Throw(SORREL_FILE_OPEN_ERROR, line);
  return file;
}

}  // namespace

// Writes into a file the caller has opened and still has to close, which lets both dumps embed the
// same block.
void GPDemodInterface::ParameterDump(std::FILE* file) const {
  // One lambda prints both blocks, so the values before and after an analysis stand under the same
  // labels and can be compared line by line.
  const auto rates = [file](double sampleRate, double symbolRate, double sampsPerSym, int samplesNum, int start,
                            int length) {
    std::fprintf(file, "m_sampleRate============ %f\n", sampleRate);
    std::fprintf(file, "m_symbolRate============ %f\n", symbolRate);
    std::fprintf(file, "m_sampsPerSym=========== %f\n", sampsPerSym);
    std::fprintf(file, "m_samplesNum============ %d\n", samplesNum);
    std::fprintf(file, "m_analysisStart========= %d\n", start);
    std::fprintf(file, "m_analysisLen=========== %d\n", length);
  };
  // The saved rates and window are those the setters were given; an analysis rescales the working
  // ones printed further down.
  std::fprintf(file, "Parameters Before AnalizeIQData()\n");
  rates(m_savedSampleRate, m_savedSymbolRate, m_savedSampsPerSym, m_savedSamplesNum, m_savedAnalysisStart,
        m_savedAnalysisLen);
  std::fprintf(file, "Parameters After AnalizeIQData()\n");
  rates(m_sampleRate, m_symbolRate, m_sampsPerSym, m_samplesNum, m_analysisStart, m_analysisLen);
  std::fprintf(file, "m_correctionTableLen==== %d\n", m_correctionTableLen);
  std::fprintf(file, "m_settlings============= %d\n", m_settlings);
  std::fprintf(file, "m_meaFreqParam========== %f\n", static_cast<double>(m_meaFreqParam));
  std::fprintf(file, "m_refFreqParam========== %f\n", static_cast<double>(m_refFreqParam));
  std::fprintf(file, "m_meaParam============== %f\n", static_cast<double>(m_meaParam));
  std::fprintf(file, "m_refParam============== %f\n", static_cast<double>(m_refParam));
  std::fprintf(file, "m_ResultPointsPerSymbol= %f\n", static_cast<double>(m_ResultPointsPerSymbol));
}

// The parameters go to one file and the last input samples to another; the first is closed before
// the second is written.
void GPDemodInterface::DumpParamAndIQ() const {
  std::FILE* file = OpenDump("MANUAL_DUMP_PARAM.txt", __LINE__);
  ParameterDump(file);
  std::fclose(file);
  m_lastInput.Dump("MANUAL_DUMP_IQDATA.txt", true);
}

// Takes the samples from the caller instead of m_lastInput. Figures the analysis did not fill in
// show the constructor's markers, 999.0 for most reals and 99 for most integers.
void GPDemodInterface::WriteLargeEvmDump(const GPDemodResults& r, const VecCplx32& iq) const {
  std::FILE* file = OpenDump("LARGE_EVM_PARAMETERS.txt", __LINE__);
  // The format must hold exactly one floating point conversion, because a single value is passed
  // with it.
  const auto real = [file](const char* format, float value) { std::fprintf(file, format, static_cast<double>(value)); };
  real("Large EVM: result.rmsEVM = %f\n", r.rmsEVM);
  ParameterDump(file);
  // From here each entry begins with its newline instead of ending with one, so further entries
  // have to follow the same pattern.
  std::fprintf(file, "\n\tRms EVM================= %f, Peak EVM=%f, @ sym %d", static_cast<double>(r.rmsEVM),
               static_cast<double>(r.peakEVM), r.peakEVMIndex);
  std::fprintf(file, "\n\tRms Mag================= %f, Peak Mag=%f, @ sym %d", static_cast<double>(r.rmsMagError),
               static_cast<double>(r.peakMagError), r.peakMagIndex);
  std::fprintf(file, "\n\tRms Pha================= %f, Peak Pha=%f, @ sym %d", static_cast<double>(r.rmsPhaseError),
               static_cast<double>(r.peakPhaseError), r.peakPhaseIndex);
  real("\n\tfrequencyError ========= %f", r.frequencyError);
  real("\n\toriginOffsetInDB ======= %f", r.originOffsetInDB);
  real("\n\tIQ Gain imbalance======= %f", r.iqGainImbalance);
  real("\n\tIQ IQQuadratureError==== %f", r.iqQuadratureError);
  real("\n\tRho ==================== %f", r.rho);
  real("\n\tsymbolOffset =========== %f", r.symbolOffset);
  real("\n\tphaseOffset ============ %f", r.phaseOffset);
  real("\n\tsymbolAmplitude ======== %f", r.symbolAmplitude);
  real("\n\tsymbolFrequency ======== %f", r.symbolFrequency);
  std::fprintf(file, "\n\tdataLength ============= %d", r.dataLength);
  real("\n\toriginOffsetI ========== %f", r.originOffsetI);
  real("\n\toriginOffsetQ ========== %f", r.originOffsetQ);
  // For the vectors just the sizes are written, not their contents.
  std::fprintf(file, "\n\trefIQ  length ========== %d", r.refIQ.GetSize());
  std::fprintf(file, "\n\tmeasIQ length ========== %d", r.measIQ.GetSize());
  std::fprintf(file, "\n\tsampleEVM ============== %d", r.sampleEVM.GetSize());
  std::fprintf(file, "\n\tSymbol Table Size======= %d", r.symbols.GetSize());
  std::fclose(file);
  iq.Dump("LARGE_EVM_IQDATA.txt", true);
}

}  // namespace Sorrel

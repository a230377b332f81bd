// GPDemodInterface: the self test on the reference records of
// "..\..\src\analysis\gpdemod\testdata\" and the user map of
// "..\integration\gpdemod\profiles\symbol4.txt" (written by
// testdata/gen/make_gpdemod_records.py); the expected values are those of
// the records' construction.

#include "sorrel/GPDemodInterface.h"
#include "sorrel/GPDemodSymbolDecoder.h"
#include "sorrel/IQTReader.h"
#include "sorrel/SorrelException.h"
#include "sorrel/UnitTestRecorder.h"
#include "sorrel/Utilities.h"

#include <cmath>
#include <cstdio>
#include <memory>

namespace Sorrel {

namespace {

constexpr const char* kClassName = "GPDemodInterface";

// "QPSKClean.iqt": 5 Msymbol/s QPSK at 25.6 MHz, with the values of its
// construction: the first symbol inside the window (256, 1036) sits at
// 50.37 symbols, the carrier is 8400 Hz low, the origin offset 20 dB below
// the symbol amplitude and white Gaussian noise gives an rms EVM of 1 %.
constexpr double kCleanOffset = 50.37;
constexpr double kCleanFrequency = -8400.0;
constexpr double kCleanEvm = 1.0;
constexpr double kCleanOrigin = -20.0;
constexpr double kCleanSymbolRate = 5e6;
constexpr int kCleanWindowSymbols = 202;  // 1036 samples at 5.12 a symbol

// The tolerances. The symbol timing is placed on the working samples, 16 a
// symbol: half of one. The other figures vary with the record's noise: five
// standard deviations of their estimates over the window's n symbols at
// the signal-to-noise ratio r = 1 / EVM^2: the rms of n complex Gaussian
// errors 1 / (2 sqrt(n)) of itself; the frequency of a phase line over n
// symbols (symbolRate / 2 pi) sqrt(6 / (r n (n^2 - 1))); the origin offset,
// a mean over n symbols, EVM / sqrt(2 n) of the amplitude in I and in Q, in dB.
struct CleanTolerances {
  double offset, frequency, evm, origin;
};

CleanTolerances Tolerances() {
  const double n = kCleanWindowSymbols;
  const double evm = kCleanEvm / 100;
  const double snr = 1 / (evm * evm);
  const double originSpread = 5 * evm / std::sqrt(2 * n) / std::pow(10.0, kCleanOrigin / 20);
  return {1.0 / 32, 5 * kCleanSymbolRate / (2 * M_PI) * std::sqrt(6 / (snr * n * (n * n - 1))),
          5 * kCleanEvm / (2 * std::sqrt(n)), -20 * std::log10(1 - originSpread)};
}

// "qpsk05n00.iqt": 100 ksymbol/s QPSK at 800 kHz; the first eight symbols
// inside the window (256, 1024) through the default map (the demodulator
// settles the QPSK ambiguity a quarter turn on from the sent symbols), and
// symbols 1 to 8 under two quarter turns (they occur nowhere else under
// any turn).
constexpr short kDecoded[8] = {3, 2, 1, 0, 2, 1, 1, 0};
constexpr short kPattern[8] = {1, 2, 3, 1, 2, 2, 3, 3};
constexpr int kPatternRotation = 2;
constexpr int kPatternPosition = 1;
// The user map of "symbol4.txt" and the default QPSK map.
constexpr short kUserMap[4] = {0, 1, 3, 2};
constexpr short kStandardMap[4] = {3, 1, 0, 2};

VecInt16 Values(const short* values, int n) {
  VecInt16 v;
  v.Create(n);
  for (int i = 0; i < n; ++i) v[i] = values[i];
  return v;
}

bool Near(double actual, double expected, double tolerance) { return std::fabs(actual - expected) <= tolerance; }

// The first frameCount frames of a record below the drive tree, and its
// correction frame.
struct Record {
  VecCplx32 samples;
  VecReal32 flatnessDb, flatnessDeg;
  int fftPoints = 0;
};

Record ReadRecord(const char* relativePath) {
  std::unique_ptr<char[]> path(Utilities::GetAbsolutePath(relativePath));
  IQTReader reader(path.get());
  Record r;
  FrameHeader headers[2];
  if (!reader.GetFlatness(r.flatnessDb, r.flatnessDeg) || !reader.GetIQData(0, 2, headers, r.samples))
    SORREL_THROW(SORREL_FILE_READ_ERROR);
  r.fftPoints = reader.GetFFTPoints();
  return r;
}

// The settings both QPSK records share.
void SetUpQpsk(GPDemodInterface& g, double interval, double symbolRate, float maximumError, const Record& record,
               int windowStart, int windowLength) {
  g.SetSamplingInterval(interval);
  g.SetSymbolRate(symbolRate);
  g.SetModulationType(GP_QPSK);
  g.SetMaximumFrequencyError(maximumError);
  g.SetFrequencyError(0.0f);
  g.SetCorrectionTable(record.flatnessDb, record.flatnessDeg);
  g.SetMeasurementFilter(ROOT_NYQUIST, 0.35f);
  g.SetReferenceFilter(NYQUIST, 0.35f);
  g.SetAnalysisWindow(windowStart, windowLength);
}

bool QpskEvm(GPDemodInterface& g) {
  const Record record = ReadRecord("..\\..\\src\\analysis\\gpdemod\\testdata\\QPSKClean.iqt");
  SetUpQpsk(g, 3.90625e-8, 5000000.0, 50000.0f, record, 256, 1036);
  GPDemodResults r;
  const bool analysed = g.AnalyzeIQData(r, record.samples) == SORREL_NO_ERROR;
  const CleanTolerances t = Tolerances();
  const bool pass = analysed && Near(r.symbolOffset, kCleanOffset, t.offset) &&
                    Near(r.frequencyError, kCleanFrequency, t.frequency) && Near(r.rmsEVM, kCleanEvm, t.evm) &&
                    Near(r.originOffsetInDB, kCleanOrigin, t.origin);
  if (!pass) {
    std::printf("\n=======GP Demod FAILUURE=========");
    std::printf("\n Symbol Offset expected=%.8f\tactual=%.8f", kCleanOffset, r.symbolOffset);
    std::printf("\n Freq   Error  expected=%.8f\tactual=%.8f", kCleanFrequency, r.frequencyError);
    std::printf("\n Symbol EVM    expected=%.8f\tactual=%.8f", kCleanEvm, r.rmsEVM);
    std::printf("\n IQ Offset     expected=%.8f  actual=%.8f", kCleanOrigin, r.originOffsetInDB);
    std::printf("\n========================");
    std::fflush(stdout);
  }
  return pass;
}

// The decoding record's block: two frames cut to 2046 samples.
Record DecodingRecord() {
  Record record = ReadRecord("..\\..\\src\\analysis\\gpdemod\\testdata\\qpsk05n00.iqt");
  if (record.fftPoints != 1024) SORREL_THROW(SORREL_FILE_READ_ERROR);
  record.samples.Resize(2046);
  return record;
}

// The decoding settings; the correction table is set and switched off again.
void SetUpDecoding(GPDemodInterface& g, const Record& record) {
  SetUpQpsk(g, 1.25e-6, 100000.0, 1562.5f, record, 256, 1024);
  g.ClearCorrectionTable();
}

bool BeginsWith(const VecInt16& symbols, const short* expected, int n) {
  if (symbols.GetSize() < n) return false;
  for (int i = 0; i < n; ++i)
    if (symbols[i] != expected[i]) return false;
  return true;
}

bool PatternFoundOnce(const VecInt16& symbols) {
  GPDemodSymbolDecoder decoder;
  decoder.SetAttributes(GP_QPSK);
  decoder.SetDefaultMap(GP_QPSK);
  VecInt16 rotations, positions;
  const int matches = decoder.SearchAll(rotations, positions, symbols, Values(kPattern, 8), GP_QPSK);
  const bool pass = matches == 1 && rotations[0] == kPatternRotation && positions[0] == kPatternPosition;
  if (!pass) {
    std::printf("\n QPSK,  Number of match: %d\n", matches);
    for (int k = 0; k < matches; ++k)
      std::printf(" QPSK index, rotation, offset:  %d   %d   %d\n", k, rotations[k], positions[k]);
    std::fflush(stdout);
  }
  return pass;
}

}  // namespace

bool GPDemodInterface::UnitTest(UnitTestRecorder& recorder) {
  auto g = std::make_unique<GPDemodInterface>();
  const bool evm = recorder.AddTestRecord(kClassName, "QPSK EVM", QpskEvm(*g));

  const Record record = DecodingRecord();
  SetUpDecoding(*g, record);
  GPDemodResults r;
  const bool decoded = g->AnalyzeIQData(record.samples, r) == RETURN_STATE_FINISHED && BeginsWith(r.symbols, kDecoded, 8);
  recorder.AddTestRecord(kClassName, "QPSK Decode with default map", decoded);
  const bool search = recorder.AddTestRecord(kClassName, "QPSK Pattern search", decoded && PatternFoundOnce(r.symbols));

  // The same block decoded through the user map, whose values converted
  // back to the default map's are the symbols decoded above. Every setting
  // is given again: an analysis leaves the rates and the window rescaled.
  SetUpDecoding(*g, record);
  g->SetUserMap("..\\integration\\gpdemod\\profiles\\symbol4.txt");
  GPDemodResults user;
  bool converted = g->AnalyzeIQData(record.samples, user) == RETURN_STATE_FINISHED;
  if (converted) {
    VecInt16 conv, standard;
    GPDemodSymbolDecoder::GenConversionMap(conv, Values(kStandardMap, 4), Values(kUserMap, 4));
    GPDemodSymbolDecoder::ConvertAlphabet(standard, user.symbols, conv);
    converted = BeginsWith(standard, kDecoded, 8);
  }
  const bool mapped = recorder.AddTestRecord(kClassName, "QPSK Decode with user-defined map", converted);
  return evm && search && mapped;
}

}  // namespace Sorrel

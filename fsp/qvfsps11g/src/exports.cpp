// The exports of qvfsps11g, each forwarding to the library's one GLibrary
// through the guarded entry. A failure that escapes gives -1.

#include <cstdint>

#include "g_library.h"
#include "qvfsps11g/qvfsps11g_interface.h"
#include "conditioning/conditioning.h"
#include "tavik/c_export.h"

namespace {

using fsp::s11g::GLibrary;
using fsp::s11g::GSettings;

GLibrary& Library() {
  static GLibrary library;
  return library;
}

}  // namespace

#include "fsp/shared/wlan/s11_common_exports.inc"

// --- Settings of the analysis ---

TAVIK_C_EXPORT int32_t fspSetSamplingInterval(double interval) {
  return Guarded(kFailed, [&] {
    if (fsp::fspStoreSamplingInterval(interval) != 0) return kFailed;
    return Library().SetSamplingInterval(interval);
  });
}

TAVIK_C_EXPORT int32_t fspSetSymbolRate(double rate) {
  return Guarded(kFailed, [&] {
    if (fsp::fspStoreSymbolRate(rate) != 0) return kFailed;
    return Library().SetSymbolRate(rate);
  });
}

TAVIK_C_EXPORT int32_t s11SetStandardType(int32_t std) {
  return Guarded(kFailed, [&] { return Library().SetStandardType(std); });
}

// The segment sizes are fixed in this build: one entry point under four names, without effect.
TAVIK_C_EXPORT int32_t s11SetDSSSSegmentSize(int32_t) {
  return Guarded(kFailed, [] { return 0; });
}
TAVIK_C_EXPORT int32_t s11SetCCKSegmentSize(int32_t) __attribute__((alias("s11SetDSSSSegmentSize")));
TAVIK_C_EXPORT int32_t s11SetPBCCSegmentSize(int32_t) __attribute__((alias("s11SetDSSSSegmentSize")));
TAVIK_C_EXPORT int32_t s11SetOFDMSegmentSize(int32_t) __attribute__((alias("s11SetDSSSSegmentSize")));

// --- Analysis ---

TAVIK_C_EXPORT int32_t s11Analyze(double* idata, double* qdata, int32_t n, int32_t partial) {
  return Guarded(kFailed, [&] { return Library().Analyze(idata, qdata, n, partial); });
}

// --- Getters of the analysis's settings ---

TAVIK_C_EXPORT int32_t s11GetStandardType() { return Get(&GSettings::standardType); }
TAVIK_C_EXPORT int32_t s11GetDefaultModulationType() { return Get(&GSettings::defaultModulationType); }
TAVIK_C_EXPORT int32_t s11GetAutoDetect() { return Get(&GSettings::autoDetect); }
TAVIK_C_EXPORT int32_t s11GetOFDMLTSFlatness() { return Get(&GSettings::ofdmLtsFlatness); }
TAVIK_C_EXPORT int32_t s11GetOFDMLTSSync() { return Get(&GSettings::ofdmLtsSync); }
TAVIK_C_EXPORT int32_t s11GetOFDMFFTPosition() { return Get(&GSettings::ofdmFftPosition); }

TAVIK_C_EXPORT int32_t s11GetSegmentCount() { return Get(&GSettings::segmentCount); }
TAVIK_C_EXPORT int32_t s11GetSymbolCount() { return 0; }

// --- Results over the measurement list ---

TAVIK_C_EXPORT int32_t s11GetOFDMCarrierFlatness(double* cnp, double* cfp) {
  return Guarded(kFailed, [&] { return Library().OfdmCarrierFlatness(cnp, cfp); });
}

TAVIK_CHECK_C_EXPORTS(QVFSPS11G_INTERFACE)

// A test library carrying qvfsp's objects (so its exports too) and entries
// for what the exports do not show: an interruption from another thread at
// a chosen block of the block filter, the work arena, the modulation table.

#include <cstdint>
#include <cstring>
#include <thread>

#include "demod_arena_routines.h"
#include "demod_frame.h"
#include "demod_services.h"
#include "demod_state.h"
#include "conditioning/conditioning.h"
#include "modulation_table.h"
#include "qvfsp/qvfsp_interface.h"

#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))

TAVIK_DECLARE_C_EXPORTS(QVFSP_INTERFACE)

namespace {

struct InterruptAt {
  int32_t block = -1;
  int32_t holdBytes = 0;  // an arena block held when the interruption comes
  int32_t interruptResult = 99;
};
InterruptAt interruptAt;

// After the chosen block: takes an arena block as a step would, lets another
// thread interrupt the analysis, then asks the library's own check.
bool InterruptingCheck(void* context, int32_t block) {
  if (block == interruptAt.block) {
    if (interruptAt.holdBytes > 0) fsp::fspArenaAlloc(interruptAt.holdBytes);
    std::thread other([] { interruptAt.interruptResult = fspInterrupt(); });
    other.join();
  }
  return fsp::fspDemodBlockCheck(context, block);
}

}  // namespace

// From now on, an analysis is interrupted after block `block` of the block
// filter, holding an arena block of holdBytes.
PROBE_EXPORT void probeInterruptAfterBlock(int32_t block, int32_t holdBytes) {
  interruptAt = InterruptAt{block, holdBytes, 99};
  fsp::fspSetBlockCheck(InterruptingCheck, nullptr);
}
// What fspInterrupt returned on the other thread (99: not called).
PROBE_EXPORT int32_t probeInterruptResult() { return interruptAt.interruptResult; }
// The library's own block check again.
PROBE_EXPORT void probeRestoreBlockCheck() { fsp::fspSetBlockCheck(fsp::fspDemodBlockCheck, nullptr); }
// The framework's interruption of its own run: -1 when none is active.
PROBE_EXPORT int32_t probeFrameworkInterrupt() { return fsp::fspInterruptRun(); }

// The arena: a block's offset from the arena's first block, or -1 when refused.
PROBE_EXPORT int64_t probeArenaAlloc(int64_t bytes) {
  const int before = fsp::fspDemodLibrary().arena.Used();
  return fsp::fspArenaAlloc(bytes) != nullptr ? before : -1;
}
PROBE_EXPORT void probeArenaRelease(int32_t k) { fsp::fspArenaRelease(k); }
PROBE_EXPORT int32_t probeArenaUsed() { return fsp::fspDemodLibrary().arena.Used(); }
PROBE_EXPORT int32_t probeArenaBlocks() { return fsp::fspDemodLibrary().arena.BlockCount(); }
PROBE_EXPORT void probeArenaReset() { fsp::fspArenaReset(); }
PROBE_EXPORT int32_t probeSplineSetupUniformArena(const double* y, int32_t n, double* m) {
  return fsp::splineSetupUniformArena(y, n, m);
}

// The stored settings that no getter shows: analyze length, timing search
// range, modulation depth, maximum frequency error, burst detection mode and
// level.
PROBE_EXPORT void probeSettings(double* out) {
  const fsp::FspDemodLibrary& library = fsp::fspDemodLibrary();
  out[0] = library.analyzeLength;
  out[1] = library.symbolTimingSearchRange;
  out[2] = fsp::fspDemodState().modulationDepth;
  out[3] = library.maximumFrequencyError;
  out[4] = library.burstDetectionMode;
  out[5] = library.burstDetectionLevel;
}

// Two of the services a row analysis uses.
PROBE_EXPORT int32_t probeSvcSetDataLength(int32_t count) { return fsp::fspSvcSetDataLength(count); }
PROBE_EXPORT int32_t probeSvcStoreSymbolIQ(const double* i, const double* q, const double* referenceI,
                                           const double* referenceQ, int32_t n) {
  return fsp::fspSvcStoreSymbolIQ(i, q, referenceI, referenceQ, n);
}

// Row `index` of the modulation table: 0, or -1 past its last row.
PROBE_EXPORT int32_t probeModulationRow(int32_t index, char* name, int32_t room, uint32_t* flags, int32_t* states,
                                        int32_t* levels, double* phaseStep, double* threshold, int32_t* ownAnalysis,
                                        int32_t* spare) {
  for (int32_t k = 0; k <= index; ++k)
    if (fsp::kFspModulationTable[k].name == nullptr) return -1;
  const fsp::FspModulationEntry& row = fsp::kFspModulationTable[index];
  std::strncpy(name, row.name, room - 1);
  name[room - 1] = '\0';
  *flags = row.classFlags;
  *states = row.states;
  *levels = row.levelsPerAxis;
  *phaseStep = row.phaseStep;
  *threshold = row.burstThreshold;
  *ownAnalysis = row.ownAnalysis != nullptr ? 1 : 0;
  *spare = row.spare;
  return 0;
}

#include "demod_frame.h"

#include <algorithm>

#include "DemodErrorLog.h"
#include "demod_driver.h"
#include "demod_state.h"
#include "conditioning/conditioning.h"

namespace fsp {

namespace {

bool RunFlagCleared() {
  const FspDemodLibrary& library = fspDemodLibrary();
  return library.analysisActive && library.runFlag.load(std::memory_order_acquire) == 0;
}

// The framework's block loop asks the library after every block; registered
// once at load (the framework's state is constant-initialised before).
[[maybe_unused]] const bool kBlockCheckRegistered = (fspSetBlockCheck(fspDemodBlockCheck, nullptr), true);

// Leaves the frame as every analysis ends: run flag cleared, arena empty.
struct FrameExit {
  FspDemodLibrary& library;
  ~FrameExit() {
    library.analysisActive = false;
    library.runFlag.store(0, std::memory_order_release);
    library.arena.Reset();
  }
};

}  // namespace

void fspCheckInterrupt() {
  if (RunFlagCleared()) throw FspInterrupted{};
}

bool fspDemodBlockCheck(void*, int32_t) { return !RunFlagCleared(); }

void* fspArenaAlloc(long long bytes) { return fspDemodLibrary().arena.Allocate(bytes); }

double* fspArenaAllocDoubles(long long count) { return fspDemodLibrary().arena.AllocateDoubles(count); }

void fspArenaRelease(int k) {
  if (k > 0) fspDemodLibrary().arena.Release(k);
}

void fspArenaReset() { fspDemodLibrary().arena.Reset(); }

void fspLogError(const char* text) { Sorrel::WriteDemodError(text); }

void fspCopyOrClear(double* target, const double* source, int32_t n) {
  if (n < 1) return;
  if (source != nullptr)
    std::copy(source, source + n, target);
  else
    std::fill(target, target + n, 0.0);
}

int32_t fspRunAnalysisFrame(double* i, double* q, double* referenceI, double* referenceQ, int32_t n) {
  FspDemodLibrary& library = fspDemodLibrary();
  library.runFlag.store(1, std::memory_order_release);
  library.analysisActive = true;
  FrameExit exit{library};
  try {
    return fspRunDriver(fspDemodState(), i, q, referenceI, referenceQ, n);
  } catch (const FspInterrupted&) {
    return -1;
  }
}

int32_t fspInterruptAnalysis() {
  int running = 1;
  return fspDemodLibrary().runFlag.compare_exchange_strong(running, 0, std::memory_order_acq_rel) ? 0 : -1;
}

}  // namespace fsp

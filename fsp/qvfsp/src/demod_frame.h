#pragma once

// The analysis frame: run flag, check points, the work arena and the error
// log.

#include <cstdint>

namespace fsp {

// What a check point throws when the run flag was cleared; caught only by
// fspAnalyzeIQData, which then returns -1.
struct FspInterrupted {};

// A check point: inside an analysis whose run flag was cleared, unwinds to
// the analysis call; otherwise (and always outside an analysis) returns.
void fspCheckInterrupt();

// The library's block check in the framework's block loop: false (stop)
// inside an analysis whose run flag was cleared.
bool fspDemodBlockCheck(void* context, int32_t block);

// The work arena: a block of at least `bytes` (rounded up to 8), or null
// with "Stack buffer overflow" or "Too many stack buffers" in the error log.
void* fspArenaAlloc(long long bytes);
double* fspArenaAllocDoubles(long long count);
// Releases the newest k blocks (k <= 0: none).
void fspArenaRelease(int k);
// Empties the arena.
void fspArenaReset();

// Replaces the error log "C:\TEMP\FSP.TXT" with "ERROR: <text>\n".
void fspLogError(const char* text);

// Copies n doubles from source into target, or clears n of target when
// source is null; n below 1 does nothing.
void fspCopyOrClear(double* target, const double* source, int32_t n);

// One analysis inside the frame: run flag set, the driver run, every exit
// (normal, failed or interrupted) with the run flag cleared and the arena
// empty.
int32_t fspRunAnalysisFrame(double* i, double* q, double* referenceI, double* referenceQ, int32_t n);

// Clears the run flag of an active analysis: 0; -1 when none runs.
int32_t fspInterruptAnalysis();

}  // namespace fsp

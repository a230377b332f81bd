// A test library with its own trace log, named "tracetest": the line count
// is read from C:\temp\tracetest.ini when the library is loaded.

#include "fsp/shared/cdma/trace_log.h"

#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
const fsp::cdma::TraceLog trace("tracetest");
}  // namespace

PROBE_EXPORT void probeTrace(const char* text) { trace.Line("%s", text); }
PROBE_EXPORT int32_t probeTraceLines() { return trace.lines(); }

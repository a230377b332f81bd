// A module of the tests' own that fronts a recording fake library
// ("qvfspProbe.dll") through the frame: one method per row shape, a row with
// a fault text of its own, released calls, a cancel that takes no lock, the
// correction-table path and texts for missing names. Built twice, printing
// a missing name's text before (frameFrontProbe) or after
// (frameFrontProbeLate) it releases the library.
#include "frame/arrays.h"
#include "frame/fronted_call.h"
#include "frame/module.h"
#include "frame/rows.h"
#include "probe_interface.h"

namespace {

TAVIK_FRAME_INTERFACE_ENTRIES(FRAME_PROBE_INTERFACE)

// A format for the name, a fixed text (two blanks kept) and silent misses.
constexpr const char* kMissTexts[] = {
    nullptr,                                                      // fspSetSamplingInterval
    "GetProcAddressError:%s\n",                                   // probeSetMode
    "GetProcAddress Error:  probeGetLevels of qvfspProbe.dll\n",  // probeGetLevels
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr,  // probeReset
};
static_assert(std::size(kMissTexts) == kEntryCount);

constexpr frame::FrontedLibrary kLibrary{"qvfspProbe.dll", false, kNames, kEntryCount, kMissTexts,
                                         frame::PROBE_MISS_PRINT};
constexpr frame::ModuleSpec kSpec{PROBE_MODULE_NAME, &kLibrary, 1};

const frame::ArrayMessages kDoubleTexts{"array must be one-dimensional and of type DOUBLE", "array must be contiguous",
                                        "array must be aligned", "array must be writeable"};
const frame::ArrayMessages kLongTexts{"array must be one-dimensional and of type LONG", "array must be contiguous",
                                      "array must be aligned", "array must be writeable"};
const frame::ArrayRowTexts kArrayTexts{kDoubleTexts, kLongTexts, "length of Data must be same"};

constexpr frame::CallRule kModeRule{frame::Interpreter::Held, frame::LibraryLock::Taken,
                                    "runtime error : probeSetMode"};
constexpr frame::CallRule kCancelRule{frame::Interpreter::Held, frame::LibraryLock::Skipped};

PyObject* SetSamplingInterval(PyObject* m, PyObject* a) {
  return frame::SetterRow<kfspSetSamplingInterval>(m, a, "fspSetSamplingInterval");
}
PyObject* SetMode(PyObject* m, PyObject* a) { return frame::SetterRow<kprobeSetMode>(m, a, "probeSetMode", kModeRule); }
PyObject* GetLevels(PyObject* m, PyObject* a) { return frame::GetterRow<kprobeGetLevels>(m, a); }
PyObject* GetTraces(PyObject* m, PyObject* a) {
  return frame::ArrayGetterRow<kprobeGetTraces>(m, a, "probeGetTraces", kArrayTexts, frame::kReleasedCall);
}
PyObject* GetTracesHeld(PyObject* m, PyObject* a) {
  return frame::ArrayGetterRow<kprobeGetTraces>(m, a, "probeGetTracesHeld", kArrayTexts);
}
PyObject* SetCorrectionTable(PyObject* m, PyObject* a) {
  return frame::CorrectionTableRow<kfspSetCorrectionTable>(m, a, "fspSetCorrectionTable");
}
PyObject* Analyze(PyObject* m, PyObject* a) {
  return frame::ArrayGetterRow<kprobeAnalyze>(m, a, "probeAnalyze", kArrayTexts, frame::kReleasedCall);
}
PyObject* AnalyzeHeld(PyObject* m, PyObject* a) {
  return frame::ArrayGetterRow<kprobeAnalyze>(m, a, "probeAnalyzeHeld", kArrayTexts);
}
PyObject* Cancel(PyObject* m, PyObject* a) { return frame::PlainRow<kprobeCancel>(m, a, kCancelRule); }
PyObject* Reset(PyObject* m, PyObject* a) { return frame::PlainRow<kprobeReset>(m, a); }

#define FRONT_PROBE_METHODS(X)                                                                      \
  X("fspSetSamplingInterval", "long fspSetSamplingInterval(double interval)", SetSamplingInterval)  \
  X("probeSetMode", "long probeSetMode(long mode, double level)", SetMode)                          \
  X("probeGetLevels", "long probeGetLevels(double *low, double *high, long *count)", GetLevels)     \
  X("probeGetTraces", "long probeGetTraces(double *i, double *q, long *mask, double *power, long n)", \
    GetTraces)                                                                                      \
  X("probeGetTracesHeld", "probeGetTraces with the interpreter held", GetTracesHeld)                \
  X("fspSetCorrectionTable", "long fspSetCorrectionTable(double *amp, double *phase, long n)",     \
    SetCorrectionTable)                                                                             \
  X("probeAnalyze", "long probeAnalyze(double *i, double *q, long n)", Analyze)                    \
  X("probeAnalyzeHeld", "probeAnalyze with the interpreter held", AnalyzeHeld)                     \
  X("probeCancel", "long probeCancel(void)", Cancel)                                                \
  X("probeReset", "void probeReset(void)", Reset)

PyMethodDef kMethods[] = TAVIK_FRAME_METHODS(FRONT_PROBE_METHODS);

}  // namespace

// The module's name from the build (two modules from this source).
#define FRONT_PROBE_MODULE(name, methods, spec) TAVIK_FRAME_MODULE(name, methods, spec)
FRONT_PROBE_MODULE(PROBE_MODULE, kMethods, kSpec)

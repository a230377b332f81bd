#include "conditioning_methods.h"

#include <climits>
#include <cstdint>

#include "frame/arguments.h"
#include "frame/array_args.h"
#include "frame/arrays.h"
#include "frame/library_call.h"
#include "conditioning/conditioning.h"

using namespace fsp;

namespace conditioning_methods {
namespace {

using frame::Access;
using frame::ArrayView;
using frame::ElementType;

bool DoubleIn(PyObject* o, ArrayView& v) { return frame::CheckArray(o, ElementType::Double, Access::Read, "array", v); }
bool DoubleOut(PyObject* o, ArrayView& v) {
  return frame::CheckArray(o, ElementType::Double, Access::Write, "array", v);
}

const double* Doubles(const ArrayView& v) { return static_cast<const double*>(v.data); }
double* DoublesOut(const ArrayView& v) { return static_cast<double*>(v.data); }

}  // namespace

PyObject* SetSamplingRate(PyObject* module, PyObject* args) {
  double rate = 0;
  if (!PyArg_ParseTuple(args, "d:fspSetSamplingRate", &rate)) return nullptr;
  return frame::StatusOrNone(
      frame::ModuleCall(module, [&] { return rate > 0 ? fspStoreSamplingInterval(1 / rate) : int32_t{-1}; }));
}

PyObject* SetSymbolRate(PyObject* module, PyObject* args) {
  double rate = 0;
  if (!PyArg_ParseTuple(args, "d:fspSetSymbolRate", &rate)) return nullptr;
  return frame::StatusOrNone(frame::ModuleCall(module, [&] { return fspStoreSymbolRate(rate); }));
}

PyObject* SetFlatnessTable(PyObject* module, PyObject* args) {
  PyObject *amp, *phs;
  PyTypeObject* t = frame::ArrayType();
  if (!PyArg_ParseTuple(args, "O!O!:fspSetFlatnessTable", t, &amp, t, &phs)) return nullptr;
  ArrayView av, pv;
  int32_t n = 0;
  if (!DoubleIn(amp, av) || !DoubleIn(phs, pv) ||
      !frame::RequireLength(av.length == pv.length, "must be same length") || !frame::Length32(av.length, n)) {
    return nullptr;
  }
  return frame::StatusOrNone(
      frame::ModuleCall(module, [&] { return fspBuildFlatnessTable(Doubles(av), Doubles(pv), n); }));
}

PyObject* SetMeasurementFilter(PyObject* module, PyObject* args) {
  frame::Text name;
  double parameter = 0;
  if (!PyArg_ParseTuple(args, "O&d:fspSetMeasurementFilter", frame::Text::Convert, &name, &parameter)) return nullptr;
  return frame::StatusOrNone(frame::ModuleCall(module, [&] { return fspSelectFilter(name.c_str(), parameter); }));
}

PyObject* OverlapProcess(PyObject* module, PyObject* args) {
  PyObject *isrc, *qsrc, *idst, *qdst;
  PyTypeObject* t = frame::ArrayType();
  if (!PyArg_ParseTuple(args, "O!O!O!O!:fspOverlapProcess", t, &isrc, t, &qsrc, t, &idst, t, &qdst)) return nullptr;
  ArrayView iv, qv, idv, qdv;
  if (!DoubleIn(isrc, iv) || !DoubleIn(qsrc, qv) || !DoubleOut(idst, idv) || !DoubleOut(qdst, qdv) ||
      !frame::RequireLength(iv.length == qv.length && qv.length == idv.length && idv.length == qdv.length,
                            "must be same length") ||
      !frame::Lengths32({iv.length})) {
    return nullptr;
  }
  return frame::StatusOrNone(frame::ModuleCall(module, [&] {
    return fspOverlapProcessCore(Doubles(iv), Doubles(qv), kFspApplyCorrection | kFspApplyFilter, 1,
                                 int32_t(iv.length), DoublesOut(idv), DoublesOut(qdv));
  }));
}

}  // namespace conditioning_methods

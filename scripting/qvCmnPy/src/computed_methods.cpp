#include "computed_methods.h"

#include <sys/statvfs.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "frame/arguments.h"
#include "frame/arrays.h"
#include "win/drives.h"

namespace qvcmnpy {
namespace {

using frame::Access;
using frame::ElementType;

bool CheckWritten(PyObject* object, ElementType type, frame::ArrayView& view) {
  return frame::CheckArray(object, type, Access::Write, "array", view);
}

bool CheckRead(PyObject* object, ElementType type, frame::ArrayView& view) {
  return frame::CheckArray(object, type, Access::Read, "array", view);
}

}  // namespace

PyObject* AddInt64(PyObject*, PyObject* args) {
  PyObject *dataHi, *dataLo, *totalHi, *totalLo, *total;
  PyTypeObject* t = frame::ArrayType();
  if (!PyArg_ParseTuple(args, "O!O!O!O!O!:AddInt64", t, &dataHi, t, &dataLo, t, &totalHi, t, &totalLo, t, &total))
    return nullptr;
  frame::ArrayView dh, dl, th, tl, sum;
  if (!CheckRead(dataHi, ElementType::Long, dh) ||
      !frame::RequireLength(dh.length >= 1, "length of DataHi must be 1 or more"))
    return nullptr;
  const Py_ssize_t n = dh.length;
  if (!CheckRead(dataLo, ElementType::Long, dl) ||
      !frame::RequireLength(dl.length == n, "length of DataLo must be equal to length of DataHi") ||
      !CheckWritten(totalHi, ElementType::Long, th) ||
      !frame::RequireLength(th.length == n, "length of TotalHi must be equal to length of DataHi") ||
      !CheckWritten(totalLo, ElementType::Long, tl) ||
      !frame::RequireLength(tl.length == n, "length of TotalLo must be equal to length of DataHi") ||
      !CheckWritten(total, ElementType::Double, sum) ||
      !frame::RequireLength(sum.length == n, "length of Total must be equal to length of DataHi"))
    return nullptr;
  const auto* dhi = static_cast<const int32_t*>(dh.data);
  const auto* dlo = static_cast<const int32_t*>(dl.data);
  auto* thi = static_cast<int32_t*>(th.data);
  auto* tlo = static_cast<int32_t*>(tl.data);
  auto* out = static_cast<double*>(sum.data);
  for (Py_ssize_t i = 0; i < n; ++i) {
    // High word : low word as one two's-complement number; the sum wraps at
    // 64 bits as the word pair does.
    auto join = [](int32_t hi, int32_t lo) {
      return (static_cast<uint64_t>(static_cast<uint32_t>(hi)) << 32) | static_cast<uint32_t>(lo);
    };
    const uint64_t bits = join(thi[i], tlo[i]) + join(dhi[i], dlo[i]);
    int64_t value;
    std::memcpy(&value, &bits, sizeof value);
    thi[i] = static_cast<int32_t>(static_cast<uint32_t>(bits >> 32));
    tlo[i] = static_cast<int32_t>(static_cast<uint32_t>(bits));
    out[i] = static_cast<double>(value);
  }
  Py_RETURN_NONE;
}

PyObject* SetIncrementalValue(PyObject*, PyObject* args) {
  PyObject* data;
  int start = 0;
  if (!PyArg_ParseTuple(args, "O!|i:SetIncrementalValue", frame::ArrayType(), &data, &start)) return nullptr;
  ElementType type = ElementType::Double;
  static const frame::ArrayMessages kMessages{"array must be one-dimensional and of type LONG/DOUBLE",
                                              "array must be contiguous", "array must be aligned",
                                              "array must be writeable"};
  frame::ArrayView view;
  if (!frame::ElementTypeOf(data, type)) type = ElementType::Double;  // refused below with the message
  if (!frame::CheckArrayWith(data, type, Access::Write, kMessages, view) ||
      !frame::RequireLength(view.length >= 1, "length of Data must be 1 or more"))
    return nullptr;
  // 32-bit integer arithmetic: the index wraps as the original's does.
  for (Py_ssize_t i = 0; i < view.length; ++i) {
    const auto value = static_cast<int32_t>(static_cast<uint32_t>(start) + static_cast<uint32_t>(i));
    if (type == ElementType::Long)
      static_cast<int32_t*>(view.data)[i] = value;
    else
      static_cast<double*>(view.data)[i] = value;
  }
  Py_RETURN_NONE;
}

PyObject* GetDiskFreeSpaceEx(PyObject*, PyObject* args) {
  frame::Text directory;
  if (!PyArg_ParseTuple(args, "O&:GetDiskFreeSpaceEx", frame::Text::Convert, &directory)) return nullptr;
  int ok = 0;
  double callerFree = 0.0, total = 0.0, totalFree = 0.0;
  const std::optional<std::string> host = win::MapDrivePath(directory.c_str());
  struct statvfs stats;
  if (host && statvfs(host->c_str(), &stats) == 0) {
    ok = 1;
    const double unit = static_cast<double>(stats.f_frsize);
    callerFree = unit * static_cast<double>(stats.f_bavail);
    total = unit * static_cast<double>(stats.f_blocks);
    totalFree = unit * static_cast<double>(stats.f_bfree);
  }
  return Py_BuildValue("iddd", ok, callerFree, total, totalFree);
}

}  // namespace qvcmnpy

#include "computed_methods.h"

#include <sys/statvfs.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "frame/arguments.h"
#include "frame/array_args.h"
#include "frame/arrays.h"
#include "win/drives.h"

namespace qvcmnpy {

using frame::Access;
using frame::ElementType;

PyObject* AddInt64(PyObject*, PyObject* args) {
  PyObject *dataHi, *dataLo, *totalHi, *totalLo, *total;
  PyTypeObject* t = frame::ArrayType();
  if (!PyArg_ParseTuple(args, "O!O!O!O!O!:AddInt64", t, &dataHi, t, &dataLo, t, &totalHi, t, &totalLo, t, &total))
    return nullptr;
  frame::ArrayArg a[] = {
      frame::Labelled(dataHi, ElementType::Long, Access::Read).AtLeast(1, "length of DataHi must be 1 or more"),
      frame::Labelled(dataLo, ElementType::Long, Access::Read),
      frame::Labelled(totalHi, ElementType::Long, Access::Write),
      frame::Labelled(totalLo, ElementType::Long, Access::Write),
      frame::Labelled(total, ElementType::Double, Access::Write),
  };
  a[1].AsLongAs(a[0], "length of DataLo must be equal to length of DataHi");
  a[2].AsLongAs(a[0], "length of TotalHi must be equal to length of DataHi");
  a[3].AsLongAs(a[0], "length of TotalLo must be equal to length of DataHi");
  a[4].AsLongAs(a[0], "length of Total must be equal to length of DataHi");
  if (!frame::CheckArrays(a)) return nullptr;
  const Py_ssize_t n = a[0].view.length;
  const int32_t* dhi = a[0].Longs();
  const int32_t* dlo = a[1].Longs();
  int32_t* thi = a[2].Longs();
  int32_t* tlo = a[3].Longs();
  double* out = a[4].Doubles();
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

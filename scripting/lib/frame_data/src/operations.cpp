#include "frame_data/operations.h"

#include <cstring>
#include <optional>

#include "frame/arguments.h"
#include "frame/array_args.h"
#include "frame/arrays.h"
#include "frame/fronted_call.h"

namespace frame_data {
namespace {

using frame::Access;
using frame::ElementType;
using frame::Text;

// The argument formats of an operation: qvDatPy's and qvFilPy's (Buf first).
struct Formats {
  const char* liveOrFile;
  const char* buffered;
};

constexpr Formats kFormats[] = {
#define FRAME_DATA_FORMATS(Name, Args, Doc, FilDoc) {Args ":" #Name, "i" Args ":Fil" #Name},
    TAVIK_FRAME_DATA_OPERATIONS(FRAME_DATA_FORMATS)
#undef FRAME_DATA_FORMATS
};
static_assert(sizeof kFormats / sizeof kFormats[0] == kOperationCount);

// The buffers of qvFilC open to scripts, and qvDatPy's own.
constexpr int kFirstScriptBuffer = 2;
constexpr int kLastScriptBuffer = 9;
constexpr int kFrameDataBuffer = 1;

// Text results of a library: 1024 bytes; a header asks for its size first
// and is refused beyond this many bytes.
constexpr int32_t kLargestHeader = 1 << 20;
constexpr int32_t kShortestFrame = 1024;

// One call of an operation: where it goes and its source name.
struct Request {
  Request(Operation o, Site s, PyObject* m) : operation(o), site(s), module(m) {}
  Operation operation;
  Site site;
  PyObject* module;
  int buf = kFrameDataBuffer;
  Text source;
  bool live = false;
};

// Parses Buf (qvFilPy), the source name and then the operation's own
// arguments into out.
template <typename... Out>
bool Parse(Request& r, PyObject* args, Out... out) {
  const Formats& formats = kFormats[r.operation];
  if (r.site == Site::Buffered) {
    return PyArg_ParseTuple(args, formats.buffered, &r.buf, Text::Convert, &r.source, out...);
  }
  return PyArg_ParseTuple(args, formats.liveOrFile, Text::Convert, &r.source, out...);
}

// Decides where the call goes: qvFilPy refuses buffers other than 2 to 9;
// qvDatPy sends live sources to the driver front and files to buffer 1.
bool ChooseTarget(Request& r) {
  if (r.site == Site::Buffered) {
    if (r.buf >= kFirstScriptBuffer && r.buf <= kLastScriptBuffer) return true;
    PyErr_SetString(PyExc_ValueError, "Buf must be from 2 to 9");
    return false;
  }
  r.live = IsLiveSource(r.source.c_str());
  return true;
}

// Where qvFilC sits among the module's fronted libraries.
size_t FileLibrary(const Request& r) { return r.site == Site::Buffered ? 0 : 1; }

// qvFilC's function F with the request's buffer first.
template <FileEntry F, typename... A>
auto FileCall(const Request& r, A... a) {
  return frame::CallFrontedIn<F>(r.module, FileLibrary(r), frame::kHeldCall, int32_t(r.buf), a...);
}

// The driver front's function D for a live source (qvDatPy only), else
// qvFilC's function F with the request's buffer first: a fronted call each,
// with the interpreter lock held. The result, or nothing with the module's
// RuntimeError set.
template <DriverEntry D, FileEntry F, typename... A>
auto Call(const Request& r, A... a) {
  if (r.live) return frame::CallFrontedIn<D>(r.module, 0, frame::kHeldCall, a...);
  return FileCall<F>(r, a...);
}

// An array the library writes: one-dimensional of the type and contiguous.
frame::ArrayArg Written(PyObject* object, ElementType type) {
  return frame::Labelled(object, type, Access::Write);
}

PyObject* Status(const std::optional<int32_t>& status) { return status ? PyLong_FromLong(*status) : nullptr; }

PyObject* GetHeader(Request& r, PyObject* args) {
  Text format, name;
  if (!Parse(r, args, Text::Convert, &format, Text::Convert, &name) || !ChooseTarget(r)) return nullptr;
  auto value = frame::NewTextBuffer();
  if (!value) return nullptr;
  if (!Call<kDrvGetHeader, kFilGetHeader>(r, r.source.c_str(), format.c_str(), name.c_str(), value.get()))
    return nullptr;
  return frame::TextResult(value.get());
}

PyObject* GetTriggerPosition(Request& r, PyObject* args) {
  int z = 0;
  if (!Parse(r, args, &z) || !ChooseTarget(r)) return nullptr;
  int32_t trigOutPos = 0, trigPos = 0;
  if (!Call<kDrvGetTriggerPosition, kFilGetTriggerPosition>(r, r.source.c_str(), z, &trigOutPos, &trigPos))
    return nullptr;
  return Py_BuildValue("ii", trigOutPos, trigPos);
}

PyObject* GetFrameHeader(Request& r, PyObject* args) {
  int z = 0;
  if (!Parse(r, args, &z) || !ChooseTarget(r)) return nullptr;
  auto dateTime = frame::NewTextBuffer();
  if (!dateTime) return nullptr;
  uint32_t ticks = 0;
  const auto result = Call<kDrvGetFrameHeader, kFilGetFrameHeader>(r, r.source.c_str(), z, &ticks, dateTime.get());
  if (!result) return nullptr;
  // The tick count is an unsigned 32-bit count: 2^31 and above stay positive.
  return Py_BuildValue("iIN", *result, static_cast<unsigned int>(ticks), frame::TextResult(dateTime.get()));
}

PyObject* GetLData(Request& r, PyObject* args) {
  Text format;
  int z = 0, len = 0;
  PyObject* data = nullptr;
  if (!Parse(r, args, Text::Convert, &format, &z, &len, frame::ArrayType(), &data)) return nullptr;
  frame::ArrayArg a[] = {Written(data, ElementType::Double)};
  if (!frame::CheckArrays(a) || !ChooseTarget(r) ||
      !frame::RequireLength(len >= kShortestFrame, "len must be 1024 or more") ||
      !frame::RequireLength(a[0].view.length >= len, "length of Data must be len or more")) {
    return nullptr;
  }
  double timeStamp = 0;
  const auto result =
      Call<kDrvGetData, kFilGetData>(r, r.source.c_str(), format.c_str(), z, a[0].Doubles(), &timeStamp);
  return result ? Py_BuildValue("id", *result, timeStamp) : nullptr;
}

PyObject* GetPointsWithMask(Request& r, PyObject* args) {
  Text format;
  int z = 0, p0 = 0, p1 = 0, minMax = 0, pointNum = 0;
  PyObject *points = nullptr, *dataMin = nullptr, *dataMax = nullptr, *mask = nullptr;
  PyTypeObject* array = frame::ArrayType();
  if (!Parse(r, args, Text::Convert, &format, &z, &p0, &p1, &minMax, &pointNum, &points, array, &dataMin, array,
             &dataMax, array, &mask)) {
    return nullptr;
  }
  frame::ArrayArg a[] = {Written(dataMin, ElementType::Double), Written(dataMax, ElementType::Double),
                         Written(mask, ElementType::Long)};
  if (!frame::CheckArrays(a) || !ChooseTarget(r) ||
      !frame::RequireLength(a[0].view.length >= pointNum, "length of DataMin must be PointNum or more") ||
      !frame::RequireLength(a[1].view.length >= pointNum, "length of DataMax must be PointNum or more") ||
      !frame::RequireLength(a[2].view.length >= pointNum, "length of Mask must be PointNum or more")) {
    return nullptr;
  }
  // A caller's own contiguous LONG array receives the points; anything else
  // is converted into an array of the module's, released after the call.
  frame::ConvertedArray pointArray;
  if (!pointArray.Convert(points, ElementType::Long, Access::Write)) return nullptr;
  if (!frame::RequireLength(pointArray.length() >= int64_t(pointNum) + 1, "length of Points must be PointNum+1 or more")) {
    return nullptr;
  }
  double timeStamp = 0;
  const auto result = Call<kDrvGetPointsWithMask, kFilGetPointsWithMask>(
      r, r.source.c_str(), format.c_str(), z, p0, p1, minMax, pointNum, static_cast<int32_t*>(pointArray.data()),
      a[0].Doubles(), a[1].Doubles(), a[2].Longs(), &timeStamp);
  pointArray.Release();
  return result ? Py_BuildValue("id", *result, timeStamp) : nullptr;
}

PyObject* GetMinMax(Request& r, PyObject* args) {
  Text format;
  int z = 0, n0 = 0, n1 = 0;
  if (!Parse(r, args, Text::Convert, &format, &z, &n0, &n1) || !ChooseTarget(r)) return nullptr;
  int32_t nMin = 0, nMax = 0;
  double min = 0, max = 0;
  if (!Call<kDrvGetMinMax, kFilGetMinMax>(r, r.source.c_str(), format.c_str(), z, n0, n1, &nMin, &nMax, &min, &max))
    return nullptr;
  return Py_BuildValue("iidd", nMin, nMax, min, max);
}

PyObject* GetEdge(Request& r, PyObject* args) {
  Text format;
  int z = 0, n0 = 0, n1 = 0, fall = 0;
  double threshold = 0;
  if (!Parse(r, args, Text::Convert, &format, &z, &n0, &n1, &fall, &threshold) || !ChooseTarget(r)) return nullptr;
  int32_t nEdge = 0;
  double edge = 0;
  if (!Call<kDrvGetEdge, kFilGetEdge>(r, r.source.c_str(), format.c_str(), z, n0, n1, fall, threshold, &nEdge, &edge))
    return nullptr;
  return Py_BuildValue("id", nEdge, edge);
}

PyObject* GetPeaks(Request& r, PyObject* args) {
  Text format;
  int z = 0, n0 = 0, n1 = 0, separation = 0, peakNum = 0;
  PyObject *indexes = nullptr, *peaks = nullptr;
  PyTypeObject* array = frame::ArrayType();
  if (!Parse(r, args, Text::Convert, &format, &z, &n0, &n1, &separation, &peakNum, array, &indexes, array, &peaks)) {
    return nullptr;
  }
  frame::ArrayArg a[] = {Written(indexes, ElementType::Long), Written(peaks, ElementType::Double)};
  if (!frame::CheckArrays(a) || !ChooseTarget(r) ||
      !frame::RequireLength(a[0].view.length >= peakNum, "length of nPeaks must be PeakNum or more") ||
      !frame::RequireLength(a[1].view.length >= peakNum, "length of Peaks must be iPeakNum or more")) {
    return nullptr;
  }
  if (!Call<kDrvGetPeaks, kFilGetPeaks>(r, r.source.c_str(), format.c_str(), z, n0, n1, separation, peakNum,
                                        a[0].Longs(), a[1].Doubles())) {
    return nullptr;
  }
  Py_RETURN_NONE;
}

PyObject* GetLFlatness(Request& r, PyObject* args) {
  int len = 0;
  PyObject *ampl = nullptr, *phase = nullptr;
  PyTypeObject* array = frame::ArrayType();
  if (!Parse(r, args, &len, array, &ampl, array, &phase)) return nullptr;
  frame::ArrayArg a[] = {Written(ampl, ElementType::Double), Written(phase, ElementType::Double)};
  if (!frame::CheckArrays(a) || !ChooseTarget(r) ||
      !frame::RequireLength(len >= kShortestFrame, "len must be 1024 or more") ||
      !frame::RequireLength(a[0].view.length >= len, "length of Ampl must be len or more") ||
      !frame::RequireLength(a[1].view.length >= len, "length of Phase must be len or more")) {
    return nullptr;
  }
  if (!Call<kDrvGetFlatness, kFilGetFlatness>(r, r.source.c_str(), a[0].Doubles(), a[1].Doubles())) return nullptr;
  Py_RETURN_NONE;
}

// The extremes table lives in qvFilC only: a live source has none.
PyObject* CalcFrameMinMax(Request& r, PyObject* args) {
  int beginZ = 0, endZ = 0;
  if (!Parse(r, args, &beginZ, &endZ) || !ChooseTarget(r)) return nullptr;
  if (r.live) {
    PyErr_SetString(PyExc_ValueError, "SourceName must be a filename");
    return nullptr;
  }
  if (!FileCall<kFilCalcFrameMinMax>(r, r.source.c_str(), beginZ, endZ)) return nullptr;
  Py_RETURN_NONE;
}

// The header text of a range: its size first, then the text into a buffer of
// size + 1 bytes, read up to its terminator inside that buffer. A negative
// size gives the empty text; a size beyond any header is refused before the
// second call.
PyObject* SaveHeaderToBuf(Request& r, PyObject* args) {
  int beginZ = 0, endZ = 0;
  if (!Parse(r, args, &beginZ, &endZ) || !ChooseTarget(r)) return nullptr;
  const auto asked = Call<kDrvGetHeaderSize, kFilGetHeaderSize>(r, r.source.c_str(), beginZ, endZ);
  if (!asked) return nullptr;
  const int32_t size = *asked;
  if (size < 0) return PyUnicode_FromString("");
  if (size > kLargestHeader) return PyErr_NoMemory();
  const size_t bytes = size_t(size) + 1;
  auto header = frame::NewTextBuffer(bytes);
  if (!header) return nullptr;
  std::memset(header.get(), 0, bytes);
  if (!Call<kDrvSaveHeaderToBuf, kFilSaveHeaderToBuf>(r, r.source.c_str(), header.get())) return nullptr;
  return PyUnicode_DecodeLatin1(header.get(), Py_ssize_t(strnlen(header.get(), bytes)), nullptr);
}

PyObject* SaveHeader(Request& r, PyObject* args) {
  int beginZ = 0, endZ = 0;
  Text name;
  if (!Parse(r, args, &beginZ, &endZ, Text::Convert, &name) || !ChooseTarget(r)) return nullptr;
  return Status(Call<kDrvSaveHeader, kFilSaveHeader>(r, r.source.c_str(), beginZ, endZ, name.c_str()));
}

PyObject* SaveFrame(Request& r, PyObject* args) {
  int beginZ = 0, endZ = 0;
  Text name;
  if (!Parse(r, args, &beginZ, &endZ, Text::Convert, &name) || !ChooseTarget(r)) return nullptr;
  return Status(Call<kDrvSaveFrame, kFilSaveFrame>(r, r.source.c_str(), beginZ, endZ, name.c_str()));
}

PyObject* SaveFlatness(Request& r, PyObject* args) {
  Text name;
  if (!Parse(r, args, Text::Convert, &name) || !ChooseTarget(r)) return nullptr;
  return Status(Call<kDrvSaveFlatness, kFilSaveFlatness>(r, r.source.c_str(), name.c_str()));
}

PyObject* SaveDateTime(Request& r, PyObject* args) {
  int endZ = 0;
  Text name;
  if (!Parse(r, args, &endZ, Text::Convert, &name) || !ChooseTarget(r)) return nullptr;
  return Status(Call<kDrvSaveDateTime, kFilSaveDateTime>(r, r.source.c_str(), endZ, name.c_str()));
}

using Implementation = PyObject* (*)(Request&, PyObject*);

constexpr Implementation kImplementations[] = {
#define FRAME_DATA_IMPLEMENTATION(Name, Args, Doc, FilDoc) Name,
    TAVIK_FRAME_DATA_OPERATIONS(FRAME_DATA_IMPLEMENTATION)
#undef FRAME_DATA_IMPLEMENTATION
};
static_assert(sizeof kImplementations / sizeof kImplementations[0] == kOperationCount);

bool SameIgnoringAsciiCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(*a) != lower(*b)) return false;
  }
  return *a == *b;
}

}  // namespace

bool IsLiveSource(const char* sourceName) {
  for (const char* live : {"active", "cal", "zoom"})
    if (SameIgnoringAsciiCase(sourceName, live)) return true;
  return false;
}

PyObject* Run(Operation operation, Site site, PyObject* module, PyObject* args) {
  Request request(operation, site, module);
  return kImplementations[operation](request, args);
}

}  // namespace frame_data

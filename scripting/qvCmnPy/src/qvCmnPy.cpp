// qvCmnPy: qvCmn for the scripts (file copy, number texts, times, waits,
// thread priority, the system-wide lock, the masked-buffer searches and the
// floating-point probes) and three methods of its own. Arrays cross to qvCmn
// as their first element only, so every length is checked here.
#include <cstdint>
#include <initializer_list>

#include "cmn/qvcmn_interface.h"
#include "computed_methods.h"
#include "frame/arguments.h"
#include "frame/arrays.h"
#include "frame/library_call.h"
#include "frame/module.h"
#include "frame/probes.h"

namespace {

using frame::Access;
using frame::ElementType;
using frame::Text;

using D = double;
using I = int32_t;

// The library's functions, bound in the order of its interface list.
TAVIK_FRAME_FRONTS(qvcmn)

constexpr frame::FrontedLibrary kLibraries[] = {{"qvcmn.dll", true, kNames, kEntryCount}};
constexpr frame::ModuleSpec kSpec{"qvCmnPy", kLibraries, 1};

PyObject* Int(int32_t value) { return PyLong_FromLong(value); }
PyObject* None() { Py_RETURN_NONE; }

// --- files, probes ------------------------------------------------------

PyObject* CopyFile(PyObject* module, PyObject* args) {
  Text source, destination;
  int failIfExists;
  if (!PyArg_ParseTuple(args, "O&O&i:CopyFile", Text::Convert, &source, Text::Convert, &destination, &failIfExists))
    return nullptr;
  const auto copy = Call<kCopyFile>(module);
  const char* from = source.c_str();
  const char* to = destination.c_str();
  int32_t result = 0;
  if (!frame::GuardedCall([&] { result = copy(from, to, failIfExists); })) return frame::RuntimeFault(module);
  return Int(result);
}

PyObject* Test8087IntP(PyObject* module, PyObject* args) {
  return frame::IntegerDivisionProbe(module, args, "ii:Test8087IntP", Call<kTest8087IntP>(module));
}

PyObject* Test8087FloatP(PyObject* module, PyObject* args) {
  return frame::FloatDivisionProbe(module, args, "dd:Test8087FloatP", Call<kTest8087FloatP>(module));
}

PyObject* Get8087CWP(PyObject* module, PyObject* args) {
  if (!PyArg_ParseTuple(args, ":Get8087CWP")) return nullptr;
  return Int(Call<kGet8087CWP>(module)());
}

// --- texts --------------------------------------------------------------

// "s|i": a text and an integer default of 0.
PyObject* TextToInt(PyObject* module, PyObject* args, const char* format) {
  Text text;
  int defaultValue = 0;
  if (!PyArg_ParseTuple(args, format, Text::Convert, &text, &defaultValue)) return nullptr;
  return Int(Call<kStrToIntDef>(module)(text.c_str(), defaultValue));
}
PyObject* StrToIntDef(PyObject* m, PyObject* a) { return TextToInt(m, a, "O&|i:StrToIntDef"); }
PyObject* StrToInt(PyObject* m, PyObject* a) { return TextToInt(m, a, "O&|i:StrToInt"); }

PyObject* TextToFloat(PyObject* module, PyObject* args, const char* format) {
  Text text;
  double defaultValue = 0.0;
  if (!PyArg_ParseTuple(args, format, Text::Convert, &text, &defaultValue)) return nullptr;
  double value = defaultValue;
  Call<kEngToFloatDef>(module)(text.c_str(), defaultValue, &value);
  return PyFloat_FromDouble(value);
}
PyObject* EngToFloatDef(PyObject* m, PyObject* a) { return TextToFloat(m, a, "O&|d:EngToFloatDef"); }
PyObject* EngToFloat(PyObject* m, PyObject* a) { return TextToFloat(m, a, "O&|d:EngToFloat"); }

// A format text and a value into a text result.
template <size_t Index>
PyObject* FormattedValue(PyObject* module, PyObject* args, const char* format) {
  Text fmt;
  double value;
  if (!PyArg_ParseTuple(args, format, Text::Convert, &fmt, &value)) return nullptr;
  auto buffer = frame::NewTextBuffer();
  if (!buffer) return nullptr;
  Call<Index>(module)(fmt.c_str(), value, buffer.get());
  return frame::TextResult(buffer.get());
}
PyObject* FormatFloat(PyObject* m, PyObject* a) { return FormattedValue<kFormatFloat>(m, a, "O&d:FormatFloat"); }
PyObject* FormatEng(PyObject* m, PyObject* a) { return FormattedValue<kFormatEng>(m, a, "O&d:FormatEng"); }
PyObject* IsoFormatEng(PyObject* m, PyObject* a) { return FormattedValue<kIsoFormatEng>(m, a, "O&d:IsoFormatEng"); }

// A value into a text result.
template <size_t Index>
PyObject* ValueText(PyObject* module, PyObject* args, const char* format) {
  double value;
  if (!PyArg_ParseTuple(args, format, &value)) return nullptr;
  auto buffer = frame::NewTextBuffer();
  if (!buffer) return nullptr;
  Call<Index>(module)(value, buffer.get());
  return frame::TextResult(buffer.get());
}
PyObject* FloatToEng(PyObject* m, PyObject* a) { return ValueText<kFloatToEng>(m, a, "d:FloatToEng"); }
PyObject* IsoFloatToEng(PyObject* m, PyObject* a) { return ValueText<kIsoFloatToEng>(m, a, "d:IsoFloatToEng"); }

PyObject* IsoSpace(PyObject* module, PyObject* args) {
  Text text;
  if (!PyArg_ParseTuple(args, "O&:IsoSpace", Text::Convert, &text)) return nullptr;
  auto buffer = frame::NewTextBuffer();
  if (!buffer) return nullptr;
  Call<kIsoSpace>(module)(text.c_str(), buffer.get());
  return frame::TextResult(buffer.get());
}

PyObject* Trunc1_2_5(PyObject* module, PyObject* args) {
  double value;
  if (!PyArg_ParseTuple(args, "d:Trunc1_2_5", &value)) return nullptr;
  Call<kTrunc1_2_5>(module)(&value);
  return PyFloat_FromDouble(value);
}

PyObject* IntToBin(PyObject* module, PyObject* args) {
  int value, digits;
  if (!PyArg_ParseTuple(args, "ii:IntToBin", &value, &digits)) return nullptr;
  auto buffer = frame::NewTextBuffer();
  if (!buffer) return nullptr;
  Call<kIntToBin>(module)(value, digits, buffer.get());
  return frame::TextResult(buffer.get());
}

// --- time, waits, priority, lock -----------------------------------------

PyObject* TimeGetTime(PyObject* module, PyObject* args) {
  if (!PyArg_ParseTuple(args, ":timeGetTime")) return nullptr;
  return Int(Call<ktimeGetTime>(module)());
}

template <size_t Index>
PyObject* IntegerCall(PyObject* module, PyObject* args, const char* format) {
  int value;
  if (!PyArg_ParseTuple(args, format, &value)) return nullptr;
  Call<Index>(module)(value);
  return None();
}
PyObject* WaitMilliSecond(PyObject* m, PyObject* a) { return IntegerCall<kWaitMilliSecond>(m, a, "i:WaitMilliSecond"); }
PyObject* Sleep(PyObject* m, PyObject* a) { return IntegerCall<kSleep>(m, a, "i:Sleep"); }
PyObject* SetCurrentThreadPriority(PyObject* m, PyObject* a) {
  return IntegerCall<kSetCurrentThreadPriority>(m, a, "i:SetCurrentThreadPriority");
}

template <size_t Index>
PyObject* GetThree(PyObject* module, PyObject* args, const char* format) {
  if (!PyArg_ParseTuple(args, format)) return nullptr;
  int32_t a = 0, b = 0, c = 0;
  Call<Index>(module)(&a, &b, &c);
  return Py_BuildValue("iii", a, b, c);
}
PyObject* GetDate(PyObject* m, PyObject* a) { return GetThree<kGetDate>(m, a, ":GetDate"); }
PyObject* GetTime(PyObject* m, PyObject* a) { return GetThree<kGetTime>(m, a, ":GetTime"); }

template <size_t Index>
PyObject* SetThree(PyObject* module, PyObject* args, const char* format) {
  int a, b, c;
  if (!PyArg_ParseTuple(args, format, &a, &b, &c)) return nullptr;
  return Int(Call<Index>(module)(a, b, c));
}
PyObject* SetDate(PyObject* m, PyObject* a) { return SetThree<kSetDate>(m, a, "iii:SetDate"); }
PyObject* SetTime(PyObject* m, PyObject* a) { return SetThree<kSetTime>(m, a, "iii:SetTime"); }

PyObject* Lock(PyObject* module, PyObject* args) {
  int milliseconds;
  if (!PyArg_ParseTuple(args, "i:Lock", &milliseconds)) return nullptr;
  return Int(static_cast<int32_t>(Call<kLock>(module)(static_cast<uint32_t>(milliseconds))));
}

PyObject* Unlock(PyObject* module, PyObject* args) {
  if (!PyArg_ParseTuple(args, ":Unlock")) return nullptr;
  Call<kUnlock>(module)();
  return None();
}

// --- point array and masked-buffer searches -------------------------------

PyObject* MakePointArray(PyObject* module, PyObject* args) {
  int dataStart, dataNum, pointNum = 0;
  if (!PyArg_ParseTuple(args, "ii|i:MakePointArray", &dataStart, &dataNum, &pointNum)) return nullptr;
  if (dataNum < 1) {
    PyErr_SetString(PyExc_ValueError, "dataNum must be 1 or more");
    return nullptr;
  }
  const int32_t points = pointNum > 0 ? pointNum : dataNum;
  frame::ArrayView view;
  PyObject* array = frame::NewArray(ElementType::Long, static_cast<Py_ssize_t>(points) + 1, view);
  if (!array) return nullptr;
  Call<kMakePointArray>(module)(dataStart, dataNum, points, static_cast<int32_t*>(view.data));
  return array;
}

// One array argument of a masked-buffer method: its type, whether qvCmn
// writes it, the fewest elements it must hold and the message when it holds
// fewer.
struct ArrayArgument {
  PyObject* object;
  ElementType type;
  Access access;
  int64_t minimum;
  const char* shortMessage;
  frame::ArrayView view{};
  const D* Doubles() const { return static_cast<const D*>(view.data); }
  const I* Longs() const { return static_cast<const I*>(view.data); }
  D* WrittenDoubles() const { return static_cast<D*>(view.data); }
  I* WrittenLongs() const { return static_cast<I*>(view.data); }
};

// Type and stride of every array in argument order, then every length.
template <size_t N>
bool CheckArrays(ArrayArgument (&arrays)[N]) {
  for (ArrayArgument& a : arrays)
    if (!frame::CheckArray(a.object, a.type, a.access, "array", a.view)) return false;
  for (const ArrayArgument& a : arrays)
    if (!frame::RequireLength(a.view.length >= a.minimum, a.shortMessage)) return false;
  return true;
}

ArrayArgument Buffer(PyObject* o, int xNum, const char* message) {
  return {o, ElementType::Double, Access::Read, xNum, message};
}
ArrayArgument Mask(PyObject* o, int xNum) {
  return {o, ElementType::Long, Access::Read, xNum, "length of BufMask must be XNum or more"};
}

// Points, converted last: a LONG array of PointNum + 1 elements or more.
bool ConvertPoints(PyObject* points, int pointNum, frame::ConvertedArray& converted) {
  return converted.Convert(points, ElementType::Long, Access::Read) &&
         frame::RequireLength(converted.length() >= static_cast<int64_t>(pointNum) + 1,
                              "length of Points must be PointNum+1 or more");
}

PyObject* MaskedBuf2GetPointsWithMask(PyObject* module, PyObject* args) {
  int xNum, p0, p1, minMax, pointNum;
  PyObject *bufMin, *bufMax, *bufMask, *points, *dataMin, *dataMax, *mask;
  PyTypeObject* t = frame::ArrayType();
  if (!PyArg_ParseTuple(args, "iO!O!O!iiiiOO!O!O!:MaskedBuf2GetPointsWithMask", &xNum, t, &bufMin, t, &bufMax, t,
                        &bufMask, &p0, &p1, &minMax, &pointNum, &points, t, &dataMin, t, &dataMax, t, &mask))
    return nullptr;
  ArrayArgument a[] = {
      Buffer(bufMin, xNum, "length of BufDataMin must be XNum or more"),
      Buffer(bufMax, xNum, "length of BufDataMax must be XNum or more"),
      Mask(bufMask, xNum),
      {dataMin, ElementType::Double, Access::Write, pointNum, "length of DataMin must be PointNum or more"},
      {dataMax, ElementType::Double, Access::Write, pointNum, "length of DataMax must be PointNum or more"},
      {mask, ElementType::Long, Access::Write, pointNum, "length of Mask must be PointNum or more"},
  };
  frame::ConvertedArray p;
  if (!CheckArrays(a) || !ConvertPoints(points, pointNum, p)) return nullptr;
  const int32_t result = Call<kMaskedBuf2GetPointsWithMask>(module)(
      xNum, a[0].Doubles(), a[1].Doubles(), a[2].Longs(), p0, p1, minMax, pointNum, static_cast<const I*>(p.data()),
      a[3].WrittenDoubles(), a[4].WrittenDoubles(), a[5].WrittenLongs());
  return Int(result);
}

PyObject* MaskedBufGetPointsWithMask(PyObject* module, PyObject* args) {
  int xNum, p0, p1, minMax, pointNum;
  PyObject *buf, *bufMask, *points, *dataMin, *dataMax, *mask;
  PyTypeObject* t = frame::ArrayType();
  if (!PyArg_ParseTuple(args, "iO!O!iiiiOO!O!O!:MaskedBufGetPointsWithMask", &xNum, t, &buf, t, &bufMask, &p0, &p1,
                        &minMax, &pointNum, &points, t, &dataMin, t, &dataMax, t, &mask))
    return nullptr;
  ArrayArgument a[] = {
      Buffer(buf, xNum, "length of BufData must be XNum or more"),
      Mask(bufMask, xNum),
      {dataMin, ElementType::Double, Access::Write, pointNum, "length of Data must be PointNum or more"},
      {dataMax, ElementType::Double, Access::Write, pointNum, "length of Data must be PointNum or more"},
      {mask, ElementType::Long, Access::Write, pointNum, "length of Mask must be PointNum or more"},
  };
  frame::ConvertedArray p;
  if (!CheckArrays(a) || !ConvertPoints(points, pointNum, p)) return nullptr;
  const int32_t result = Call<kMaskedBufGetPointsWithMask>(module)(
      xNum, a[0].Doubles(), a[1].Longs(), p0, p1, minMax, pointNum, static_cast<const I*>(p.data()),
      a[2].WrittenDoubles(), a[3].WrittenDoubles(), a[4].WrittenLongs());
  return Int(result);
}

PyObject* MaskedBuf2GetMinMax(PyObject* module, PyObject* args) {
  int xNum, n0, n1;
  PyObject *bufMin, *bufMax, *bufMask;
  PyTypeObject* t = frame::ArrayType();
  if (!PyArg_ParseTuple(args, "iO!O!O!ii:MaskedBuf2GetMinMax", &xNum, t, &bufMin, t, &bufMax, t, &bufMask, &n0, &n1))
    return nullptr;
  ArrayArgument a[] = {
      Buffer(bufMin, xNum, "length of BufDataMin must be XNum or more"),
      Buffer(bufMax, xNum, "length of BufDataMax must be XNum or more"),
      Mask(bufMask, xNum),
  };
  if (!CheckArrays(a)) return nullptr;
  int32_t nMin = 0, nMax = 0;
  double min = 0.0, max = 0.0;
  Call<kMaskedBuf2GetMinMax>(module)(xNum, a[0].Doubles(), a[1].Doubles(), a[2].Longs(), n0, n1, &nMin, &nMax, &min,
                                     &max);
  return Py_BuildValue("iidd", nMin, nMax, min, max);
}

PyObject* MaskedBufGetMinMax(PyObject* module, PyObject* args) {
  int xNum, n0, n1;
  PyObject *buf, *bufMask;
  PyTypeObject* t = frame::ArrayType();
  if (!PyArg_ParseTuple(args, "iO!O!ii:MaskedBufGetMinMax", &xNum, t, &buf, t, &bufMask, &n0, &n1)) return nullptr;
  ArrayArgument a[] = {Buffer(buf, xNum, "length of BufData must be XNum or more"), Mask(bufMask, xNum)};
  if (!CheckArrays(a)) return nullptr;
  int32_t nMin = 0, nMax = 0;
  double min = 0.0, max = 0.0;
  Call<kMaskedBufGetMinMax>(module)(xNum, a[0].Doubles(), a[1].Longs(), n0, n1, &nMin, &nMax, &min, &max);
  return Py_BuildValue("iidd", nMin, nMax, min, max);
}

PyObject* MaskedBufGetEdge(PyObject* module, PyObject* args) {
  int xNum, n0, n1, fall;
  double threshold;
  PyObject *buf, *bufMask;
  PyTypeObject* t = frame::ArrayType();
  if (!PyArg_ParseTuple(args, "iO!O!iiid:MaskedBufGetEdge", &xNum, t, &buf, t, &bufMask, &n0, &n1, &fall, &threshold))
    return nullptr;
  ArrayArgument a[] = {Buffer(buf, xNum, "length of BufData must be XNum or more"), Mask(bufMask, xNum)};
  if (!CheckArrays(a)) return nullptr;
  int32_t nEdge = 0;
  double edge = 0.0;
  Call<kMaskedBufGetEdge>(module)(xNum, a[0].Doubles(), a[1].Longs(), n0, n1, fall, threshold, &nEdge, &edge);
  return Py_BuildValue("id", nEdge, edge);
}

PyObject* MaskedBufGetPeaks(PyObject* module, PyObject* args) {
  int xNum, n0, n1, separation, peakNum;
  PyObject *buf, *bufMask, *nPeaks, *peaks;
  PyTypeObject* t = frame::ArrayType();
  if (!PyArg_ParseTuple(args, "iO!O!iiiiO!O!:MaskedBufGetPeaks", &xNum, t, &buf, t, &bufMask, &n0, &n1, &separation,
                        &peakNum, t, &nPeaks, t, &peaks))
    return nullptr;
  ArrayArgument a[] = {
      Buffer(buf, xNum, "length of BufData must be XNum or more"),
      Mask(bufMask, xNum),
      {nPeaks, ElementType::Long, Access::Write, peakNum, "length of nPeaks must be PeakNum or more"},
      {peaks, ElementType::Double, Access::Write, peakNum, "length of Peaks must be PeakNum or more"},
  };
  if (!CheckArrays(a)) return nullptr;
  Call<kMaskedBufGetPeaks>(module)(xNum, a[0].Doubles(), a[1].Longs(), n0, n1, separation, peakNum,
                                   a[2].WrittenLongs(), a[3].WrittenDoubles());
  return None();
}

PyMethodDef methods[] = {
    {"CopyFile", CopyFile, METH_VARARGS,
     "function CopyFile(lpExistingFileName, lpNewFileName: PChar; bFailIfExists: Integer): Integer;"},
    {"GetDiskFreeSpaceEx", qvcmnpy::GetDiskFreeSpaceEx, METH_VARARGS,
     "function GetDiskFreeSpaceEx(lpDirectoryName: PChar; var lpFreeBytesAvailableToCaller, lpTotalNumberOfBytes; "
     "lpTotalNumberOfFreeBytes: PLargeInteger): BOOL;"},
    {"AddInt64", qvcmnpy::AddInt64, METH_VARARGS,
     "procedure AddInt64(var DataHi, DataLo, TotalHi, TotalLo: array of Integer, var Total: array of Double);"},
    {"StrToIntDef", StrToIntDef, METH_VARARGS, "function StrToIntDef(IntStr: PChar; defaultValue: Integer): Integer;"},
    {"StrToInt", StrToInt, METH_VARARGS, "function StrToInt(IntStr: PChar): Integer;"},
    {"FormatFloat", FormatFloat, METH_VARARGS, "procedure FormatFloat(fmt: PChar; Value: Double; EngStr: PChar);"},
    {"FormatEng", FormatEng, METH_VARARGS, "procedure FormatEng(fmt: PChar; Value: Double; EngStr: PChar);"},
    {"IsoFormatEng", IsoFormatEng, METH_VARARGS, "procedure IsoFormatEng(fmt: PChar; Value: Double; EngStr: PChar);"},
    {"FloatToEng", FloatToEng, METH_VARARGS, "procedure FloatToEng(Value: Double; EngStr: PChar);"},
    {"IsoFloatToEng", IsoFloatToEng, METH_VARARGS, "procedure IsoFloatToEng(Value: Double; EngStr: PChar);"},
    {"IsoSpace", IsoSpace, METH_VARARGS, "procedure IsoSpace(Str: PChar; IsoStr: PChar);"},
    {"EngToFloatDef", EngToFloatDef, METH_VARARGS,
     "procedure EngToFloatDef(EngStr: PChar; defaultValue: Double; var Value: Double);"},
    {"EngToFloat", EngToFloat, METH_VARARGS, "procedure EngToFloat(EngStr: PChar; var Value: Double);"},
    {"Trunc1_2_5", Trunc1_2_5, METH_VARARGS, "procedure Trunc1_2_5(var Value: Double);"},
    {"IntToBin", IntToBin, METH_VARARGS, "procedure IntToBin(Value: Integer; Digits: Integer; BinStr: PChar);"},
    {"timeGetTime", TimeGetTime, METH_VARARGS, "function timeGetTime: Integer;"},
    {"WaitMilliSecond", WaitMilliSecond, METH_VARARGS, "procedure WaitMilliSecond(MilliSecond: Integer);"},
    {"Sleep", Sleep, METH_VARARGS, "procedure Sleep(MilliSecond: Integer);"},
    {"GetDate", GetDate, METH_VARARGS, "procedure GetDate(var year, month, day: Integer);"},
    {"SetDate", SetDate, METH_VARARGS, "function SetDate(year, month, day: Integer): Integer;"},
    {"GetTime", GetTime, METH_VARARGS, "procedure GetTime(var hour, minute, second: Integer);"},
    {"SetTime", SetTime, METH_VARARGS, "function SetTime(hour, minute, second: Integer): Integer;"},
    {"SetCurrentThreadPriority", SetCurrentThreadPriority, METH_VARARGS,
     "procedure SetCurrentThreadPriority(nPriority: Integer);"},
    {"SetIncrementalValue", qvcmnpy::SetIncrementalValue, METH_VARARGS,
     "procedure SetIncrementalValue(var Data: array of Double; const Start: Integer);"},
    {"MakePointArray", MakePointArray, METH_VARARGS,
     "procedure MakePointArray(dataStart, dataNum: Integer; pointNum: Integer; Points: PIntegerArray);"},
    {"MaskedBuf2GetPointsWithMask", MaskedBuf2GetPointsWithMask, METH_VARARGS,
     "function MaskedBuf2GetPointsWithMask(const XNum: Integer; const BufData, Buf2Data: array of Double; const "
     "BufMask: array of Integer; const p0, p1, MinMax, PointNum: Integer; const Points: array of Integer; var "
     "DataMin, DataMax: array of Double; var Mask: array of Integer): Integer;"},
    {"MaskedBuf2GetMinMax", MaskedBuf2GetMinMax, METH_VARARGS,
     "procedure MaskedBuf2GetMinMax(const XNum: Integer; const BufData, Buf2Data: array of Double; const BufMask: "
     "array of Integer; const n0, n1: Integer; var nMin, nMax: Integer; var Min, Max: Double);"},
    {"MaskedBufGetPointsWithMask", MaskedBufGetPointsWithMask, METH_VARARGS,
     "function MaskedBufGetPointsWithMask(const XNum: Integer; const BufData: array of Double; const BufMask: array "
     "of Integer; const p0, p1, MinMax, PointNum: Integer; const Points: array of Integer; var DataMin, DataMax: "
     "array of Double; var Mask: array of Integer): Integer;"},
    {"MaskedBufGetMinMax", MaskedBufGetMinMax, METH_VARARGS,
     "procedure MaskedBufGetMinMax(const XNum: Integer; const BufData: array of Double; const BufMask: array of "
     "Integer; const n0, n1: Integer; var nMin, nMax: Integer; var Min, Max: Double);"},
    {"MaskedBufGetEdge", MaskedBufGetEdge, METH_VARARGS,
     "procedure MaskedBufGetEdge(const XNum: Integer; const BufData: array of Double; const BufMask: array of "
     "Integer; const n0, n1, Fall: Integer; const Threshold: Double; var nEdge: Integer; var Edge: Double);"},
    {"MaskedBufGetPeaks", MaskedBufGetPeaks, METH_VARARGS,
     "procedure MaskedBufGetPeaks(const XNum: Integer; const BufData: array of Double; const BufMask: array of "
     "Integer; const n0, n1, Separation, PeakNum: Integer; var nPeaks: array of Integer; var Peaks: array of "
     "Double);"},
    {"Lock", Lock, METH_VARARGS, "function Lock(dwMilliseconds: DWORD): DWORD;"},
    {"Unlock", Unlock, METH_VARARGS, "procedure Unlock;"},
    {"Test8087IntP", Test8087IntP, METH_VARARGS, "function Test8087IntP(vConst, vIn: Integer): Integer;"},
    {"Test8087FloatP", Test8087FloatP, METH_VARARGS,
     "procedure Test8087FloatP(vConst, vIn: Double; var vOut: Double);"},
    {"Get8087CWP", Get8087CWP, METH_VARARGS, "function Get8087CWP: WORD; stdcall;"},
    {nullptr, nullptr, 0, nullptr},
};
static_assert(sizeof methods / sizeof methods[0] == 37);

}  // namespace

TAVIK_FRAME_MODULE(qvCmnPy, methods, kSpec)

// qvDrvPy: the scripts' way to the instrument. Each method converts its
// arguments, calls one function of the driver front and converts the result.
#include <cstdint>
#include <initializer_list>
#include <string>

#include "driver/driver_interface.h"
#include "frame/arguments.h"
#include "frame/arrays.h"
#include "frame/library_call.h"
#include "frame/module.h"

namespace {

using frame::Access;
using frame::ArrayView;
using frame::ElementType;
using frame::Text;

// The methods in table order, with their documentation texts.
#define QVDRVPY_METHODS(X)                                                                                          \
  X(DrvSetValue, "function DrvSetValue(Name, Value: PChar): Integer;")                                              \
  X(DrvGetValue, "function DrvGetValue(Name, Value: PChar): Integer;")                                              \
  X(DrvSetTriggerMask, "procedure DrvSetTriggerMask(mask: Pointer; n: Integer);")                                  \
  X(DrvGetTriggerMask, "procedure DrvGetTriggerMask(mask: Pointer; n: Integer);")                                  \
  X(DrvSaveSetup, "procedure DrvSaveSetup;")                                                                        \
  X(DrvRestoreSetup, "procedure DrvRestoreSetup;")                                                                  \
  X(DrvGetState, "function DrvGetState: Integer;")                                                                  \
  X(DrvBeat, "function DrvBeat(var Flags: WORD): Integer;")                                                         \
  X(DrvSelfGainCal, "function DrvSelfGainCal(var Delta, AttMin, AttMax: Double): Integer;")                         \
  X(DrvLoadHeader, "procedure DrvLoadHeader(var BeginFrame, EndFrame: Integer; Name: PChar);")                      \
  X(DrvLoadFrame, "procedure DrvLoadFrame(BeginFrame, EndFrame: Integer; Name: PChar);")                            \
  X(DrvSetHWValue, "function DrvSetHWValue(Name, Value: PChar): Integer;")                                          \
  X(DrvGetHWValue, "function DrvGetHWValue(Name, Value: PChar): Integer;")                                          \
  X(DrvFlushPipeline, "procedure DrvFlushPipeline;")                                                                \
  X(DrvReadDiagResult, "function DrvReadDiagResult(Name: PChar): Integer;")                                         \
  X(DrvSetSynthe, "procedure DrvSetSynthe(dc, L, M, N, LStep: Integer);")                                           \
  X(DrvSyntheScan, "procedure DrvSyntheScan(ScanFreq: Integer);")                                                   \
  X(DrvGetLuxData,                                                                                                  \
    "function DrvGetLuxData(LuxDataSize: Integer; Bitmap: PIntegerArray; MaxTrace, MinTrace, AverageTrace: "        \
    "PIntegerArray; var WfmsPerFrame: Integer): Integer;")                                                          \
  X(DrvGetLuxData64,                                                                                                \
    "function DrvGetLuxData64(LuxDataSize: Integer; Bitmap: PIntegerArray; MaxTrace, MinTrace, AverageHi, "         \
    "AverageLo: PIntegerArray; var VScale, VOffset: Double; var WfmsPerFrame: Integer): Integer;")                  \
  X(DrvClearLuxSimData, "procedure DrvClearLuxSimData;")                                                            \
  X(DrvAddLuxSimData,                                                                                               \
    "procedure DrvAddLuxSimData(LuxDataSize: Integer; Bitmap: PIntegerArray; MaxTrace, MinTrace, AverageTrace: "    \
    "PIntegerArray; WfmsPerFrame: Integer);")                                                                       \
  X(DrvGetLuxSimDataLength, "function DrvGetLuxSimDataLength: Integer;")                                            \
  X(DrvResetLuxSimDataIndex, "procedure DrvResetLuxSimDataIndex;")                                                  \
  X(DrvSetCoeffMemory,                                                                                              \
    "procedure DrvSetCoeffMemory(rbwReal, rbwImag, vrReal, vrImag, wkReal, wkImag: PIntegerArray);")                \
  X(DrvSetFIRMemory, "procedure DrvSetFIRMemory(filterA, filterB, filterC, filterD: PIntegerArray);")               \
  X(DrvLuxStartRequest, "procedure DrvLuxStartRequest;")                                                            \
  X(SlaveWrite16, "procedure SlaveWrite16(addr68k: DWORD; data16: WORD);")                                          \
  X(SlaveRead16, "function SlaveRead16(const addr68k: DWORD): WORD;")                                               \
  X(SlaveSendVRES, "procedure SlaveSendVRES(ad: WORD; data8: WORD);")                                               \
  X(SlaveIOWriteClear, "procedure SlaveIOWriteClear;")                                                              \
  X(SlaveIOWriteFlush, "procedure SlaveIOWriteFlush;")                                                              \
  X(SlaveIOWrite, "procedure SlaveIOWrite(const addr68k: DWORD; const data16: WORD)")                               \
  X(KBWriteRegister, "procedure KBWriteRegister(addrPci: DWORD; data32: DWORD);")                                   \
  X(KBReadRegister, "function KBReadRegister(const addrPci: DWORD): DWORD;")                                        \
  X(PciWrite16, "procedure PciWrite16(addrPci: DWORD; data16: WORD);")                                              \
  X(PciRead16, "function PciRead16(const addrPci: DWORD): WORD;")                                                   \
  X(PciWrite32, "procedure PciWrite32(addrPci: DWORD; data32: DWORD);")                                             \
  X(PciRead32, "function PciRead32(const addrPci: DWORD): DWORD;")                                                  \
  X(SlaveSendSerial, "procedure SlaveSendSerial(const reg: WORD; const data32: DWORD);")                            \
  X(SlaveSendLCD, "procedure SlaveSendLCD(ad: WORD; data8: WORD);")                                                 \
  X(SlaveCopyToSdram, "procedure SlaveCopyToSdram(num: WORD; BeginAddr: WORD; Valid: DWORD);")                      \
  X(SlaveCopyFromSdram, "procedure SlaveCopyFromSdram(num: WORD; BeginAddr: WORD);")                                \
  X(SlaveRtToSdram, "procedure SlaveRtToSdram(num: WORD; BeginAddr: WORD);")                                        \
  X(SlaveLoadAndGoProg, "procedure SlaveLoadAndGoProg(Filename: PChar);")

// The driver front's functions, bound in the order of the driver interface.
TAVIK_FRAME_FRONTS(driver)

constexpr frame::FrontedLibrary kDriverFront{"qvdrvc.dll", true, kNames, kEntryCount};
constexpr frame::ModuleSpec kSpec{"qvDrvPy", &kDriverFront, 1};

// The driver front's function behind a method.
#define DRIVER(Name) Call<k##Name>(self)

// The persistence bitmap: 501 x 201 cells packed 4, 2 or 1 to a word, and
// the traces of one element per column.
constexpr Py_ssize_t kLuxBitmapWidth = 501;

Py_ssize_t LuxBitmapSize(int32_t luxDataSize) {
  switch (luxDataSize) {
    case 1: return 25176;
    case 2: return 50351;
    case 4: return 100701;
    default: return -1;  // no such size: refused like a short bitmap
  }
}

// Named settings and hardware values.
template <driver::Entry m>
PyObject* SetNamed(PyObject* self, PyObject* args, const char* format) {
  Text name, value;
  if (!PyArg_ParseTuple(args, format, Text::Convert, &name, Text::Convert, &value)) return nullptr;
  return PyLong_FromLong(frame::Bound<Entries, m>(self)(name.c_str(), value.c_str()));
}

template <driver::Entry m>
PyObject* GetNamed(PyObject* self, PyObject* args, const char* format) {
  Text name;
  if (!PyArg_ParseTuple(args, format, Text::Convert, &name)) return nullptr;
  auto buffer = frame::NewTextBuffer(driver::kValueTextBufferSize);
  if (!buffer) return nullptr;
  const int32_t status = frame::Bound<Entries, m>(self)(name.c_str(), buffer.get());
  return Py_BuildValue("iN", status, frame::TextResult(buffer.get()));
}

PyObject* DrvSetValue(PyObject* self, PyObject* args) {
  return SetNamed<kDrvSetValue>(self, args, "O&O&:DrvSetValue");
}
PyObject* DrvGetValue(PyObject* self, PyObject* args) {
  return GetNamed<kDrvGetValue>(self, args, "O&:DrvGetValue");
}
PyObject* DrvSetHWValue(PyObject* self, PyObject* args) {
  return SetNamed<kDrvSetHWValue>(self, args, "O&O&:DrvSetHWValue");
}
PyObject* DrvGetHWValue(PyObject* self, PyObject* args) {
  return GetNamed<kDrvGetHWValue>(self, args, "O&:DrvGetHWValue");
}

// Trigger mask: any sequence converted to a DOUBLE array; the driver gets its
// elements and their count. A fault in the driver is a RuntimeError.
template <driver::Entry m, Access access>
PyObject* TriggerMask(PyObject* self, PyObject* args, const char* format) {
  PyObject* object = nullptr;
  if (!PyArg_ParseTuple(args, format, &object)) return nullptr;
  frame::ConvertedArray mask;
  if (!mask.Convert(object, ElementType::Double, access)) return nullptr;
  const auto function = frame::Bound<Entries, m>(self);
  auto* data = static_cast<double*>(mask.data());
  const auto n = static_cast<int32_t>(mask.length());
  if (!frame::GuardedCall([&] { function(data, n); })) {
    mask.Release();
    return frame::RuntimeFault();
  }
  Py_RETURN_NONE;
}
static_assert(std::is_same_v<driver::fn::DrvSetTriggerMask, driver::fn::DrvGetTriggerMask>);

PyObject* DrvSetTriggerMask(PyObject* self, PyObject* args) {
  return TriggerMask<kDrvSetTriggerMask, Access::Read>(self, args, "O:DrvSetTriggerMask");
}
PyObject* DrvGetTriggerMask(PyObject* self, PyObject* args) {
  return TriggerMask<kDrvGetTriggerMask, Access::Write>(self, args, "O:DrvGetTriggerMask");
}

// Methods without arguments; whatever they are given is ignored.
template <driver::Entry m>
PyObject* Procedure(PyObject* self, PyObject*) {
  static_assert(frame::kBindsAs<Entries, m, void (*)()>);
  frame::Bound<Entries, m>(self)();
  Py_RETURN_NONE;
}
template <driver::Entry m>
PyObject* IntegerFunction(PyObject* self, PyObject*) {
  static_assert(frame::kBindsAs<Entries, m, int32_t (*)()>);
  return PyLong_FromLong(frame::Bound<Entries, m>(self)());
}

PyObject* DrvBeat(PyObject* self, PyObject*) {
  uint16_t flags = 0;
  const int32_t result = DRIVER(DrvBeat)(&flags);
  return Py_BuildValue("ii", result, int(flags));
}

PyObject* DrvSelfGainCal(PyObject* self, PyObject*) {
  double delta = 0, attMin = 0, attMax = 0;
  const int32_t result = DRIVER(DrvSelfGainCal)(&delta, &attMin, &attMax);
  return Py_BuildValue("iddd", result, delta, attMin, attMax);
}

PyObject* DrvLoadHeader(PyObject* self, PyObject* args) {
  Text name;
  if (!PyArg_ParseTuple(args, "O&:DrvLoadHeader", Text::Convert, &name)) return nullptr;
  int32_t beginFrame = 0, endFrame = 0;
  DRIVER(DrvLoadHeader)(&beginFrame, &endFrame, name.c_str());
  return Py_BuildValue("ii", beginFrame, endFrame);
}

PyObject* DrvLoadFrame(PyObject* self, PyObject* args) {
  int beginFrame = 0, endFrame = 0;
  Text name;
  if (!PyArg_ParseTuple(args, "iiO&:DrvLoadFrame", &beginFrame, &endFrame, Text::Convert, &name)) return nullptr;
  DRIVER(DrvLoadFrame)(beginFrame, endFrame, name.c_str());
  Py_RETURN_NONE;
}

PyObject* DrvReadDiagResult(PyObject* self, PyObject* args) {
  Text name;
  if (!PyArg_ParseTuple(args, "O&:DrvReadDiagResult", Text::Convert, &name)) return nullptr;
  return PyLong_FromLong(DRIVER(DrvReadDiagResult)(name.c_str()));
}

PyObject* DrvSetSynthe(PyObject* self, PyObject* args) {
  int dc = 0, l = 0, m = 0, n = 0, lStep = 0;
  if (!PyArg_ParseTuple(args, "iiiii:DrvSetSynthe", &dc, &l, &m, &n, &lStep)) return nullptr;
  DRIVER(DrvSetSynthe)(dc, l, m, n, lStep);
  Py_RETURN_NONE;
}

PyObject* DrvSyntheScan(PyObject* self, PyObject* args) {
  int scanFreq = 0;
  if (!PyArg_ParseTuple(args, "i:DrvSyntheScan", &scanFreq)) return nullptr;
  DRIVER(DrvSyntheScan)(scanFreq);
  Py_RETURN_NONE;
}

// Persistence data: the bitmap ("array"), then each trace by its name, each
// checked for type, layout and length before the next.
struct LuxArrays {
  int32_t* bitmap = nullptr;
  int32_t* traces[3] = {};
};

bool CheckLuxArrays(int32_t luxDataSize, PyObject* bitmap, std::initializer_list<std::pair<PyObject*, const char*>> traces,
                    Access access, LuxArrays& arrays) {
  ArrayView view;
  if (!frame::CheckArray(bitmap, ElementType::Long, access, "array", view)) return false;
  const Py_ssize_t bitmapSize = LuxBitmapSize(luxDataSize);
  if (!frame::RequireLength(bitmapSize >= 0 && view.length >= bitmapSize,
                            "length of array must be LUX_BITMAP_SIZE or more")) {
    return false;
  }
  arrays.bitmap = static_cast<int32_t*>(view.data);
  size_t i = 0;
  for (const auto& [object, label] : traces) {
    if (!frame::CheckArray(object, ElementType::Long, access, label, view)) return false;
    const std::string message = std::string("length of ").append(label).append(" must be LUX_BITMAP_WIDTH or more");
    if (!frame::RequireLength(view.length >= kLuxBitmapWidth, message.c_str())) return false;
    arrays.traces[i++] = static_cast<int32_t*>(view.data);
  }
  return true;
}

PyObject* DrvGetLuxData(PyObject* self, PyObject* args) {
  int size = 0;
  PyObject *bitmap, *maxTrace, *minTrace, *averageTrace;
  PyTypeObject* array = frame::ArrayType();
  if (!PyArg_ParseTuple(args, "iO!O!O!O!:DrvGetLuxData", &size, array, &bitmap, array, &maxTrace, array, &minTrace,
                        array, &averageTrace)) {
    return nullptr;
  }
  LuxArrays a;
  if (!CheckLuxArrays(size, bitmap, {{maxTrace, "MaxTrace"}, {minTrace, "MinTrace"}, {averageTrace, "AverageTrace"}},
                      Access::Write, a)) {
    return nullptr;
  }
  int32_t wfmsPerFrame = 0;
  const int32_t result = DRIVER(DrvGetLuxData)(size, a.bitmap, a.traces[0], a.traces[1], a.traces[2], &wfmsPerFrame);
  return Py_BuildValue("ii", result, wfmsPerFrame);
}

PyObject* DrvGetLuxData64(PyObject* self, PyObject* args) {
  int size = 0;
  PyObject *bitmap, *maxTrace, *minTrace, *averageHi, *averageLo;
  PyTypeObject* array = frame::ArrayType();
  if (!PyArg_ParseTuple(args, "iO!O!O!O!O!:DrvGetLuxData64", &size, array, &bitmap, array, &maxTrace, array,
                        &minTrace, array, &averageHi, array, &averageLo)) {
    return nullptr;
  }
  LuxArrays a;
  if (!CheckLuxArrays(size, bitmap, {{maxTrace, "MaxTrace"}, {minTrace, "MinTrace"}, {averageHi, "AverageHi"}},
                      Access::Write, a)) {
    return nullptr;
  }
  ArrayView low;
  if (!frame::CheckArray(averageLo, ElementType::Long, Access::Write, "AverageLo", low) ||
      !frame::RequireLength(low.length >= kLuxBitmapWidth, "length of AverageLo must be LUX_BITMAP_WIDTH or more")) {
    return nullptr;
  }
  double vScale = 0, vOffset = 0;
  int32_t wfmsPerFrame = 0;
  const int32_t result = DRIVER(DrvGetLuxData64)(size, a.bitmap, a.traces[0], a.traces[1], a.traces[2],
                                                 static_cast<int32_t*>(low.data), &vScale, &vOffset, &wfmsPerFrame);
  return Py_BuildValue("iddi", result, vScale, vOffset, wfmsPerFrame);
}

PyObject* DrvAddLuxSimData(PyObject* self, PyObject* args) {
  int size = 0, wfmsPerFrame = 0;
  PyObject *bitmap, *maxTrace, *minTrace, *averageTrace;
  PyTypeObject* array = frame::ArrayType();
  if (!PyArg_ParseTuple(args, "iO!O!O!O!i:DrvAddLuxSimData", &size, array, &bitmap, array, &maxTrace, array,
                        &minTrace, array, &averageTrace, &wfmsPerFrame)) {
    return nullptr;
  }
  LuxArrays a;
  if (!CheckLuxArrays(size, bitmap, {{maxTrace, "MaxTrace"}, {minTrace, "MinTrace"}, {averageTrace, "AverageTrace"}},
                      Access::Read, a)) {
    return nullptr;
  }
  DRIVER(DrvAddLuxSimData)(size, a.bitmap, a.traces[0], a.traces[1], a.traces[2], wfmsPerFrame);
  Py_RETURN_NONE;
}

// Coefficient and filter memories: arrays of one length, the first one the
// reference; each checked for type and layout, the others also for length.
template <size_t N>
bool CheckEqualLengthArrays(PyObject* const (&objects)[N], const char* const (&labels)[N], int32_t* (&data)[N],
                            int32_t& length) {
  ArrayView reference;
  if (!frame::CheckArray(objects[0], ElementType::Long, Access::Read, labels[0], reference)) return false;
  data[0] = static_cast<int32_t*>(reference.data);
  for (size_t i = 1; i < N; ++i) {
    ArrayView view;
    if (!frame::CheckArray(objects[i], ElementType::Long, Access::Read, labels[i], view)) return false;
    const std::string message =
        std::string("length of ").append(labels[i]).append(" must be equal to length of ").append(labels[0]);
    if (!frame::RequireLength(view.length == reference.length, message.c_str())) return false;
    data[i] = static_cast<int32_t*>(view.data);
  }
  if (!frame::RequireLength(reference.length <= INT32_MAX, "arrays are too long")) return false;
  length = static_cast<int32_t>(reference.length);
  return true;
}

PyObject* DrvSetCoeffMemory(PyObject* self, PyObject* args) {
  PyObject* o[6];
  PyTypeObject* array = frame::ArrayType();
  if (!PyArg_ParseTuple(args, "O!O!O!O!O!O!:DrvSetCoeffMemory", array, &o[0], array, &o[1], array, &o[2], array,
                        &o[3], array, &o[4], array, &o[5])) {
    return nullptr;
  }
  static constexpr const char* labels[6] = {"rbwReal", "rbwImag", "vrReal", "vrImag", "wkReal", "wkImag"};
  int32_t* d[6];
  int32_t n = 0;
  if (!CheckEqualLengthArrays(o, labels, d, n)) return nullptr;
  const auto function = DRIVER(DrvSetCoeffMemory);
  if (!frame::GuardedCall([&] { function(d[0], d[1], d[2], d[3], d[4], d[5], n); })) return frame::RuntimeFault();
  Py_RETURN_NONE;
}

PyObject* DrvSetFIRMemory(PyObject* self, PyObject* args) {
  PyObject* o[4];
  PyTypeObject* array = frame::ArrayType();
  if (!PyArg_ParseTuple(args, "O!O!O!O!:DrvSetFIRMemory", array, &o[0], array, &o[1], array, &o[2], array, &o[3])) {
    return nullptr;
  }
  static constexpr const char* labels[4] = {"filterA", "filterB", "filterC", "filterD"};
  int32_t* d[4];
  int32_t n = 0;
  if (!CheckEqualLengthArrays(o, labels, d, n)) return nullptr;
  const auto function = DRIVER(DrvSetFIRMemory);
  if (!frame::GuardedCall([&] { function(d[0], d[1], d[2], d[3], n); })) return frame::RuntimeFault();
  Py_RETURN_NONE;
}

// Register and slave access: addresses and 32-bit data are DWORDs, 16-bit
// data WORDs. 16-bit reads give 0 to 65535, 32-bit reads a signed integer.
template <driver::Entry m, typename First, typename Second>
PyObject* WritePair(PyObject* self, PyObject* args, const char* format, frame::Converter first,
                    frame::Converter second) {
  First a{};
  Second b{};
  if (!PyArg_ParseTuple(args, format, first, &a, second, &b)) return nullptr;
  static_assert(frame::kBindsAs<Entries, m, void (*)(First, Second)>);
  frame::Bound<Entries, m>(self)(a, b);
  Py_RETURN_NONE;
}

template <driver::Entry m, typename Result>
PyObject* ReadAt(PyObject* self, PyObject* args, const char* format) {
  uint32_t address = 0;
  if (!PyArg_ParseTuple(args, format, frame::ConvertDword, &address)) return nullptr;
  static_assert(frame::kBindsAs<Entries, m, Result (*)(uint32_t)>);
  const Result value = frame::Bound<Entries, m>(self)(address);
  if constexpr (sizeof(Result) == 2) return PyLong_FromLong(value);
  else return PyLong_FromLong(static_cast<int32_t>(value));
}

using frame::ConvertDword;
using frame::ConvertWord;

PyObject* SlaveWrite16(PyObject* self, PyObject* args) {
  return WritePair<kSlaveWrite16, uint32_t, uint16_t>(self, args, "O&O&:SlaveWrite16", ConvertDword, ConvertWord);
}
PyObject* SlaveRead16(PyObject* self, PyObject* args) {
  return ReadAt<kSlaveRead16, uint16_t>(self, args, "O&:SlaveRead16");
}
PyObject* SlaveSendVRES(PyObject* self, PyObject* args) {
  return WritePair<kSlaveSendVRES, uint16_t, uint16_t>(self, args, "O&O&:SlaveSendVRES", ConvertWord, ConvertWord);
}
PyObject* SlaveIOWrite(PyObject* self, PyObject* args) {
  return WritePair<kSlaveIOWrite, uint32_t, uint16_t>(self, args, "O&O&:SlaveIOWrite", ConvertDword, ConvertWord);
}
PyObject* KBWriteRegister(PyObject* self, PyObject* args) {
  return WritePair<kKBWriteRegister, uint32_t, uint32_t>(self, args, "O&O&:KBWriteRegister", ConvertDword,
                                                         ConvertDword);
}
PyObject* KBReadRegister(PyObject* self, PyObject* args) {
  return ReadAt<kKBReadRegister, uint32_t>(self, args, "O&:KBReadRegister");
}
PyObject* PciWrite16(PyObject* self, PyObject* args) {
  return WritePair<kPciWrite16, uint32_t, uint16_t>(self, args, "O&O&:PciWrite16", ConvertDword, ConvertWord);
}
PyObject* PciRead16(PyObject* self, PyObject* args) { return ReadAt<kPciRead16, uint16_t>(self, args, "O&:PciRead16"); }
PyObject* PciWrite32(PyObject* self, PyObject* args) {
  return WritePair<kPciWrite32, uint32_t, uint32_t>(self, args, "O&O&:PciWrite32", ConvertDword, ConvertDword);
}
PyObject* PciRead32(PyObject* self, PyObject* args) { return ReadAt<kPciRead32, uint32_t>(self, args, "O&:PciRead32"); }
PyObject* SlaveSendSerial(PyObject* self, PyObject* args) {
  return WritePair<kSlaveSendSerial, uint16_t, uint32_t>(self, args, "O&O&:SlaveSendSerial", ConvertWord,
                                                         ConvertDword);
}
PyObject* SlaveSendLCD(PyObject* self, PyObject* args) {
  return WritePair<kSlaveSendLCD, uint16_t, uint16_t>(self, args, "O&O&:SlaveSendLCD", ConvertWord, ConvertWord);
}
PyObject* SlaveCopyFromSdram(PyObject* self, PyObject* args) {
  return WritePair<kSlaveCopyFromSdram, uint16_t, uint16_t>(self, args, "O&O&:SlaveCopyFromSdram", ConvertWord,
                                                            ConvertWord);
}
PyObject* SlaveRtToSdram(PyObject* self, PyObject* args) {
  return WritePair<kSlaveRtToSdram, uint16_t, uint16_t>(self, args, "O&O&:SlaveRtToSdram", ConvertWord, ConvertWord);
}

PyObject* SlaveCopyToSdram(PyObject* self, PyObject* args) {
  uint16_t num = 0, beginAddr = 0;
  uint32_t valid = 0;
  if (!PyArg_ParseTuple(args, "O&O&O&:SlaveCopyToSdram", ConvertWord, &num, ConvertWord, &beginAddr, ConvertDword,
                        &valid)) {
    return nullptr;
  }
  DRIVER(SlaveCopyToSdram)(num, beginAddr, valid);
  Py_RETURN_NONE;
}

PyObject* SlaveLoadAndGoProg(PyObject* self, PyObject* args) {
  Text fileName;
  if (!PyArg_ParseTuple(args, "O&:SlaveLoadAndGoProg", Text::Convert, &fileName)) return nullptr;
  DRIVER(SlaveLoadAndGoProg)(fileName.c_str());
  Py_RETURN_NONE;
}

// Methods without arguments.
constexpr auto DrvSaveSetup = Procedure<kDrvSaveSetup>;
constexpr auto DrvRestoreSetup = Procedure<kDrvRestoreSetup>;
constexpr auto DrvGetState = IntegerFunction<kDrvGetState>;
constexpr auto DrvFlushPipeline = Procedure<kDrvFlushPipeline>;
constexpr auto DrvClearLuxSimData = Procedure<kDrvClearLuxSimData>;
constexpr auto DrvGetLuxSimDataLength = IntegerFunction<kDrvGetLuxSimDataLength>;
constexpr auto DrvResetLuxSimDataIndex = Procedure<kDrvResetLuxSimDataIndex>;
constexpr auto DrvLuxStartRequest = Procedure<kDrvLuxStartRequest>;
constexpr auto SlaveIOWriteClear = Procedure<kSlaveIOWriteClear>;
constexpr auto SlaveIOWriteFlush = Procedure<kSlaveIOWriteFlush>;

PyMethodDef methods[] = {
#define QVDRVPY_ENTRY(Name, Doc) {#Name, Name, METH_VARARGS, Doc},
    QVDRVPY_METHODS(QVDRVPY_ENTRY)
#undef QVDRVPY_ENTRY
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

TAVIK_FRAME_MODULE(qvDrvPy, methods, kSpec)

// The 67 exports of a family-B driver: the 59 of the driver interface and the
// run requests DrvStart .. DrvInit. Each guards the floating-point
// control word and hands its arguments to one unit; while the library's load
// was refused each gives its failure or neutral result. The persistence,
// register and program-load names are kept for callers built for the other
// drivers but do nothing at all.
#include <cstdint>
#include <string>

#include "driver/driver_interface.h"
#include "driver/loaded_driver.h"
#include "tavik/c_export.h"
#include "driver/frame_data_exports.h"
#include "familyb/run_request_interface.h"
#include "familyb_driver.h"

using tavik::CopyText;
using tavik::Guarded;
using tavik::TextArg;
using driver::familyb::LoadedDriver;
using driver::familyb::FamilyBDriver;

namespace {

// The type of the failure value fixes the result type, which is why callers write int32_t{0} or
// uint16_t{0}. The driver pointer is fetched anew for each call and is null while no driver is
// loaded.
template <typename Result, typename Body>
Result WithDriver(Result failure, Body&& body) noexcept {
  return driver::WithLoaded(LoadedDriver(), failure, std::forward<Body>(body));
}

// The overload for exports without a result, picked when the body is the only argument. With no
// driver loaded the call simply has no effect, and the caller gets no sign of it.
template <typename Body>
void WithDriver(Body&& body) noexcept {
  driver::WithLoaded(LoadedDriver(), std::forward<Body>(body));
}

// The result of the setting table and board values when they cannot serve.
constexpr int32_t kNameNotFound = -100;  // settings and hardware values by name

}  // namespace

// Settings.
TAVIK_C_EXPORT int32_t DrvSetValue(const char* name, const char* value) {
  return WithDriver(kNameNotFound,
                    [&](FamilyBDriver& d) { return d.Setup().SetValue(TextArg(name), TextArg(value)); });
}
TAVIK_C_EXPORT int32_t DrvGetValue(const char* name, char* value) {
  // Written out instead of using WithDriver because the caller's buffer has to be set even when no
  // driver is loaded. It is emptied first, so a refused load gives "" with kNameNotFound and not
  // the text of an earlier call. The buffer must have room for kValueTextBufferSize characters,
  // the limit handed to both copies.
  return Guarded(kNameNotFound, [&] {
    CopyText(value, "", driver::kValueTextBufferSize);
    FamilyBDriver* d = LoadedDriver();
    if (!d) return kNameNotFound;
    std::string answer;
    const int32_t result = d->Setup().GetValue(TextArg(name), answer);
    CopyText(value, answer, driver::kValueTextBufferSize);
    return result;
  });
}
// Pointer and count are handed on as they come; the element type and the count must agree with
// what TSetup reads. Without a driver the mask is not looked at.
TAVIK_C_EXPORT void DrvSetTriggerMask(double* mask, int32_t n) {
  WithDriver([&](FamilyBDriver& d) { d.Setup().SetTriggerMask(mask, n); });
}
// Unlike the text reads, this leaves the caller's array as it was when no driver is loaded, so a
// caller that needs defined values must fill it beforehand.
TAVIK_C_EXPORT void DrvGetTriggerMask(double* mask, int32_t n) {
  WithDriver([&](FamilyBDriver& d) { d.Setup().GetTriggerMask(mask, n); });
}
TAVIK_C_EXPORT void DrvSaveSetup() {
  WithDriver([](FamilyBDriver& d) { d.Setup().SaveSetup(); });
}
TAVIK_C_EXPORT void DrvRestoreSetup() {
  WithDriver([](FamilyBDriver& d) { d.Setup().RestoreSetup(); });
}

// Run control.
TAVIK_C_EXPORT int32_t DrvGetState() {
  return WithDriver(int32_t{0}, [](FamilyBDriver& d) { return d.Run().GetState(); });
}
TAVIK_C_EXPORT int32_t DrvBeat(uint16_t* flags) {
  // The flags go through a local word, so they are written as 0 when no driver is loaded, and a
  // caller that passes null for them still gets its beat done and the step returned.
  return Guarded(int32_t{0}, [&] {
    uint16_t word = 0;
    FamilyBDriver* d = LoadedDriver();
    const int32_t step = d ? d->Run().Beat(word) : 0;
    if (flags) *flags = word;
    return step;
  });
}
TAVIK_C_EXPORT void DrvStart() {
  WithDriver([](FamilyBDriver& d) { d.Run().Start(); });
}
TAVIK_C_EXPORT void DrvStop() {
  WithDriver([](FamilyBDriver& d) { d.Run().Stop(); });
}
TAVIK_C_EXPORT void DrvAbort() {
  WithDriver([](FamilyBDriver& d) { d.Run().Abort(); });
}
TAVIK_C_EXPORT void DrvNext() {
  WithDriver([](FamilyBDriver& d) { d.Run().Next(); });
}
TAVIK_C_EXPORT void DrvStartAgain() {
  WithDriver([](FamilyBDriver& d) { d.Run().StartAgain(); });
}
// Frequency and factor go to the run unit unchanged; any limit on them has to be kept there and
// not here.
TAVIK_C_EXPORT void DrvZoom(double frequency, int32_t factor) {
  WithDriver([&](FamilyBDriver& d) { d.Run().Zoom(frequency, factor); });
}
TAVIK_C_EXPORT void DrvZoom2(int32_t a, int32_t b, double frequency, int32_t factor) {
  WithDriver([&](FamilyBDriver& d) { d.Run().Zoom2(a, b, frequency, factor); });
}
TAVIK_C_EXPORT void DrvInit() {
  WithDriver([](FamilyBDriver& d) { d.Run().Init(); });
}
TAVIK_C_EXPORT void DrvFlushPipeline() {
  WithDriver([](FamilyBDriver& d) { d.Run().FlushPipeline(); });
}
TAVIK_C_EXPORT int32_t DrvSelfGainCal(double* delta, double* attMin, double* attMax) {
  // The three results are collected in locals that start at 0, so each pointer may be null on its
  // own, and without a driver the non-null ones receive 0.0. The order of outs must stay that of
  // results, since the loop pairs them by index.
  return Guarded(0, [&] {
    double results[3] = {0.0, 0.0, 0.0};
    FamilyBDriver* d = LoadedDriver();
    const int32_t result = d ? d->Run().SelfGainCal(results[0], results[1], results[2]) : 0;
    double* outs[3] = {delta, attMin, attMax};
    for (int i = 0; i < 3; ++i)
      if (outs[i]) *outs[i] = results[i];
    return result;
  });
}

// Hardware values.
TAVIK_C_EXPORT int32_t DrvSetHWValue(const char* name, const char* value) {
  return WithDriver(kNameNotFound,
                    [&](FamilyBDriver& d) { return d.Hard().SetHWValue(TextArg(name), TextArg(value)); });
}
TAVIK_C_EXPORT int32_t DrvGetHWValue(const char* name, char* value) {
  // Follows the same steps as DrvGetValue, with the hardware unit answering: the buffer is emptied
  // before the driver is looked up, then filled with the answer whatever the result code says.
  return Guarded(kNameNotFound, [&] {
    CopyText(value, "", driver::kValueTextBufferSize);
    FamilyBDriver* d = LoadedDriver();
    if (!d) return kNameNotFound;
    std::string answer;
    const int32_t result = d->Hard().GetHWValue(TextArg(name), answer);
    CopyText(value, answer, driver::kValueTextBufferSize);
    return result;
  });
}
TAVIK_C_EXPORT void DrvSetSynthe(int32_t index, int32_t b0, int32_t b1, int32_t b2, int32_t b3) {
  WithDriver([&](FamilyBDriver& d) {
    // Only the low 8 bits of each argument survive the casts, so 0x1FF arrives as 0xFF. The index
    // keeps its full width.
    d.Hard().SetSynthe(index, static_cast<uint8_t>(b0), static_cast<uint8_t>(b1), static_cast<uint8_t>(b2),
                       static_cast<uint8_t>(b3));
  });
}
TAVIK_C_EXPORT void DrvSyntheScan(int32_t scanFreq) {
  WithDriver([&](FamilyBDriver& d) { d.Hard().SyntheScan(scanFreq); });
}

// Names of the other drivers that do nothing here: they read no argument,
// write into no buffer and touch no state.
TAVIK_C_EXPORT int32_t DrvGetLuxData(int32_t, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*) { return 0; }
TAVIK_C_EXPORT int32_t DrvGetLuxData64(int32_t, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, double*, double*,
                                      int32_t*) {
  return 0;
}
TAVIK_C_EXPORT void DrvClearLuxSimData() {}
TAVIK_C_EXPORT void DrvAddLuxSimData(int32_t, int32_t*, int32_t*, int32_t*, int32_t*, int32_t) {}
TAVIK_C_EXPORT int32_t DrvGetLuxSimDataLength() { return 0; }
TAVIK_C_EXPORT void DrvResetLuxSimDataIndex() {}
TAVIK_C_EXPORT void DrvSetCoeffMemory(int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t) {}
TAVIK_C_EXPORT void DrvSetFIRMemory(int32_t*, int32_t*, int32_t*, int32_t*, int32_t) {}
TAVIK_C_EXPORT void DrvLuxStartRequest() {}
TAVIK_C_EXPORT void KBWriteRegister(uint32_t, uint32_t) {}
TAVIK_C_EXPORT uint32_t KBReadRegister(uint32_t) { return 0; }
TAVIK_C_EXPORT void PciWrite16(uint32_t, uint16_t) {}
TAVIK_C_EXPORT uint16_t PciRead16(uint32_t) { return 0; }
TAVIK_C_EXPORT void PciWrite32(uint32_t, uint32_t) {}
TAVIK_C_EXPORT uint32_t PciRead32(uint32_t) { return 0; }
TAVIK_C_EXPORT void SlaveLoadAndGoProg(const char*) {}

// Slave-processor access.
TAVIK_C_EXPORT int32_t DrvReadDiagResult(const char* name) {
  // Gives -1 when no driver is loaded; otherwise the value comes straight from the access unit.
  return WithDriver(-1, [&](FamilyBDriver& d) { return d.Access().ReadDiagResult(TextArg(name)); });
}
TAVIK_C_EXPORT void SlaveWrite16(uint32_t addr68k, uint16_t data16) {
  WithDriver([&](FamilyBDriver& d) {
    // The casts change the type and not the bits: data 0x8000 becomes -32768 and still carries the
    // same 16 bits, and an address with its top bit set becomes negative in the same way. The
    // other slave exports with signed parameters rely on this too.
    d.Access().Slave().SlaveWrite16(static_cast<int32_t>(addr68k), static_cast<int16_t>(data16));
  });
}
// The 0 given without a loaded driver looks the same as a register that reads 0, so this call
// cannot be used to find out whether the load succeeded.
TAVIK_C_EXPORT uint16_t SlaveRead16(uint32_t addr68k) {
  return WithDriver(uint16_t{0},
                    [&](FamilyBDriver& d) { return d.Access().Slave().SlaveRead16(static_cast<int32_t>(addr68k)); });
}
TAVIK_C_EXPORT void SlaveSendVRES(uint16_t ad, uint16_t data8) {
  WithDriver([&](FamilyBDriver& d) {
    d.Access().Slave().SlaveSendVRES(static_cast<int16_t>(ad), static_cast<int16_t>(data8));
  });
}
TAVIK_C_EXPORT void SlaveIOWriteClear() {
  WithDriver([](FamilyBDriver& d) { d.Access().Slave().SlaveIOWriteClear(); });
}
TAVIK_C_EXPORT void SlaveIOWriteFlush() {
  WithDriver([](FamilyBDriver& d) { d.Access().Slave().SlaveIOWriteFlush(); });
}
TAVIK_C_EXPORT void SlaveIOWrite(uint32_t addr68k, uint16_t data16) {
  WithDriver([&](FamilyBDriver& d) {
    d.Access().Slave().SlaveIOWrite(static_cast<int32_t>(addr68k), static_cast<int16_t>(data16));
  });
}
TAVIK_C_EXPORT void SlaveSendSerial(uint16_t reg, uint32_t data32) {
  WithDriver([&](FamilyBDriver& d) {
    // A 32-bit value with its top bit set is passed as a negative number with the same bits, so
    // the receiving side must not treat the sign as meaningful.
    d.Access().Slave().SlaveSendSerial(static_cast<int16_t>(reg), static_cast<int32_t>(data32));
  });
}
TAVIK_C_EXPORT void SlaveSendLCD(uint16_t ad, uint16_t data8) {
  WithDriver([&](FamilyBDriver& d) {
    d.Access().Slave().SlaveSendLCD(static_cast<int16_t>(ad), static_cast<int16_t>(data8));
  });
}
TAVIK_C_EXPORT void SlaveCopyToSdram(uint16_t num, uint16_t beginAddr, uint32_t valid) {
  // The three SDRAM copies go to the access unit itself, not to its Slave() part, and keep their
  // unsigned types, so no cast is needed.
  WithDriver([&](FamilyBDriver& d) { d.Access().SlaveCopyToSdram(num, beginAddr, valid); });
}
TAVIK_C_EXPORT void SlaveCopyFromSdram(uint16_t num, uint16_t beginAddr) {
  // TData66::FetchIntoSamples brings frames into the card window through this same access method,
  // so a change to its arguments or their order affects the frame reads as well as this export.
  WithDriver([&](FamilyBDriver& d) { d.Access().SlaveCopyFromSdram(num, beginAddr); });
}
TAVIK_C_EXPORT void SlaveRtToSdram(uint16_t num, uint16_t beginAddr) {
  WithDriver([&](FamilyBDriver& d) { d.Access().SlaveRtToSdram(num, beginAddr); });
}

// Frame data and files.
TAVIK_FRAME_DATA_EXPORTS(LoadedDriver())

// Every interface export has exactly the signature of its row in the driver
// interface table, which the driver front forwards through.
TAVIK_CHECK_C_EXPORTS(TAVIK_DRIVER_INTERFACE)
TAVIK_CHECK_C_EXPORTS(TAVIK_FAMILYB_RUN_REQUESTS)

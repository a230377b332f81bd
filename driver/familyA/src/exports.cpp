// The 59 exports of the driver interface, in the order the driver front binds
// them. Each guards the floating-point control word, hands its arguments to
// one unit and turns any failure inside into its failure result.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <type_traits>

#include "driver/driver_interface.h"
#include "driver/loaded_driver.h"
#include "tavik/c_export.h"
#include "driver/frame_data_exports.h"
#include "family_a_driver.h"

using tavik::Guarded;
using driver::FamilyADriver;

namespace {

template <typename Result, typename Body>
Result WithDriver(Result failure, Body&& body) noexcept {
  return driver::WithLoaded(driver::LoadedDriver(), failure, std::forward<Body>(body));
}

template <typename Body>
void WithDriver(Body&& body) noexcept {
  driver::WithLoaded(driver::LoadedDriver(), std::forward<Body>(body));
}

// Failure results of the exports: each answers as its unit does when it
// cannot serve.
constexpr int32_t kNameNotFound = -100;  // settings and hardware values by name
constexpr int32_t kIdle = 0;             // run state and step code "idle, nothing to do"
constexpr int32_t kNothing = 0;          // persistence data without arrays

// A caller's arrays of a common length n as spans; false (nothing to do)
// when any of them is missing while n is above 0. A negative n counts as 0.
// The array counts of arrays and out must agree.
template <size_t N>
bool CallerArrays(const int32_t* const (&arrays)[N], int32_t n, std::span<const int32_t> (&out)[N]) {
  const size_t length = n > 0 ? static_cast<size_t>(n) : 0;
  for (size_t i = 0; i < N; ++i) {
    if (!arrays[i] && length > 0) return false;
    out[i] = std::span<const int32_t>(arrays[i], arrays[i] ? length : 0);
  }
  return true;
}

// A caller's bitmap of the word count of its packing (none for another
// packing); no value when the array is missing.
using LuxBitmap = std::optional<std::span<uint32_t>>;
LuxBitmap LuxBitmapOf(int32_t size, int32_t* bitmap) {
  const auto words = static_cast<size_t>(driver::LuxWordCount(size));
  if (!bitmap && words > 0) return std::nullopt;
  return std::span<uint32_t>(reinterpret_cast<uint32_t*>(bitmap), bitmap ? words : 0);
}
// A caller's trace of one value per bitmap column.
std::span<int32_t> Trace(int32_t* values) { return {values, static_cast<size_t>(driver::kLuxColumns)}; }

}  // namespace

// Settings.
TAVIK_C_EXPORT int32_t DrvSetValue(const char* name, const char* value) {
  return WithDriver(kNameNotFound, [&](FamilyADriver& d) {
    return d.Setup().SetValue(tavik::TextArg(name), tavik::TextArg(value));
  });
}
TAVIK_C_EXPORT int32_t DrvGetValue(const char* name, char* value) {
  return Guarded(kNameNotFound, [&] {
    tavik::CopyText(value, "", driver::kValueTextBufferSize);
    FamilyADriver* d = driver::LoadedDriver();
    if (!d) return kNameNotFound;
    std::string text;
    const int32_t result = d->Setup().GetValue(tavik::TextArg(name), text);
    tavik::CopyText(value, text, driver::kValueTextBufferSize);
    return result;
  });
}
TAVIK_C_EXPORT void DrvSetTriggerMask(double* mask, int32_t n) {
  WithDriver([&](FamilyADriver& d) { d.Setup().SetTriggerMask(mask, n); });
}
TAVIK_C_EXPORT void DrvGetTriggerMask(double* mask, int32_t n) {
  WithDriver([&](FamilyADriver& d) { d.Setup().GetTriggerMask(mask, n); });
}
TAVIK_C_EXPORT void DrvSaveSetup() {
  WithDriver([](FamilyADriver& d) { d.Setup().SaveSetup(); });
}
TAVIK_C_EXPORT void DrvRestoreSetup() {
  WithDriver([](FamilyADriver& d) { d.Setup().RestoreSetup(); });
}

// Run control.
TAVIK_C_EXPORT int32_t DrvGetState() {
  return WithDriver(kIdle, [](FamilyADriver& d) { return d.Run().GetState(); });
}
TAVIK_C_EXPORT int32_t DrvBeat(uint16_t* flags) {
  return Guarded(kIdle, [&] {
    if (flags) *flags = 0;
    FamilyADriver* d = driver::LoadedDriver();
    if (!d) return kIdle;
    uint16_t word = 0;
    const int32_t code = d->Run().Beat(word);
    if (flags) *flags = word;
    return code;
  });
}
TAVIK_C_EXPORT int32_t DrvSelfGainCal(double* delta, double* attMin, double* attMax) {
  return Guarded(0, [&] {
    for (double* out : {delta, attMin, attMax})
      if (out) *out = 0.0;
    FamilyADriver* d = driver::LoadedDriver();
    if (!d) return 0;
    double values[3] = {0, 0, 0};
    const int32_t result = d->Run().SelfGainCal(values[0], values[1], values[2]);
    if (delta) *delta = values[0];
    if (attMin) *attMin = values[1];
    if (attMax) *attMax = values[2];
    return result;
  });
}
TAVIK_C_EXPORT void DrvFlushPipeline() {
  WithDriver([](FamilyADriver& d) { d.Run().FlushPipeline(); });
}

// Hardware values.
TAVIK_C_EXPORT int32_t DrvSetHWValue(const char* name, const char* value) {
  return WithDriver(kNameNotFound, [&](FamilyADriver& d) {
    return d.Hard().SetHWValue(tavik::TextArg(name), tavik::TextArg(value));
  });
}
TAVIK_C_EXPORT int32_t DrvGetHWValue(const char* name, char* value) {
  return Guarded(kNameNotFound, [&] {
    tavik::CopyText(value, "", driver::kValueTextBufferSize);
    FamilyADriver* d = driver::LoadedDriver();
    if (!d) return kNameNotFound;
    std::string text;
    const int32_t result = d->Hard().GetHWValue(tavik::TextArg(name), text);
    tavik::CopyText(value, text, driver::kValueTextBufferSize);
    return result;
  });
}
TAVIK_C_EXPORT void DrvSetSynthe(int32_t dc, int32_t l, int32_t m, int32_t n, int32_t lStep) {
  WithDriver([&](FamilyADriver& d) { d.Hard().SetSynthe(dc, l, m, n, lStep); });
}
TAVIK_C_EXPORT void DrvSyntheScan(int32_t scanFreq) {
  WithDriver([&](FamilyADriver& d) { d.Hard().SyntheScan(scanFreq); });
}

// Persistence engine.
TAVIK_C_EXPORT int32_t DrvGetLuxData(int32_t luxDataSize, int32_t* bitmap, int32_t* maxTrace, int32_t* minTrace,
                                    int32_t* averageTrace, int32_t* wfmsPerFrame) {
  return WithDriver(kNothing, [&](FamilyADriver& d) {
    const LuxBitmap words = LuxBitmapOf(luxDataSize, bitmap);
    if (!words || !maxTrace || !minTrace || !averageTrace || !wfmsPerFrame) return kNothing;
    return d.Lux().GetLuxData(luxDataSize, *words, Trace(maxTrace), Trace(minTrace), Trace(averageTrace),
                              *wfmsPerFrame);
  });
}
TAVIK_C_EXPORT int32_t DrvGetLuxData64(int32_t luxDataSize, int32_t* bitmap, int32_t* maxTrace, int32_t* minTrace,
                                      int32_t* averageHi, int32_t* averageLo, double* vScale, double* vOffset,
                                      int32_t* wfmsPerFrame) {
  return WithDriver(kNothing, [&](FamilyADriver& d) {
    const LuxBitmap words = LuxBitmapOf(luxDataSize, bitmap);
    if (!words || !maxTrace || !minTrace || !averageHi || !averageLo || !vScale || !vOffset || !wfmsPerFrame)
      return kNothing;
    return d.Lux().GetLuxData64(luxDataSize, *words, Trace(maxTrace), Trace(minTrace), Trace(averageHi),
                                Trace(averageLo), *vScale, *vOffset, *wfmsPerFrame);
  });
}
TAVIK_C_EXPORT void DrvClearLuxSimData() {
  WithDriver([](FamilyADriver& d) { d.Lux().ClearSimData(); });
}
TAVIK_C_EXPORT void DrvAddLuxSimData(int32_t luxDataSize, int32_t* bitmap, int32_t* maxTrace, int32_t* minTrace,
                                    int32_t* averageTrace, int32_t wfmsPerFrame) {
  WithDriver([&](FamilyADriver& d) {
    const LuxBitmap words = LuxBitmapOf(luxDataSize, bitmap);
    if (!words || !maxTrace || !minTrace || !averageTrace) return;
    d.Lux().AddSimData(luxDataSize, *words, Trace(maxTrace), Trace(minTrace), Trace(averageTrace), wfmsPerFrame);
  });
}
TAVIK_C_EXPORT int32_t DrvGetLuxSimDataLength() {
  return WithDriver(kNothing, [](FamilyADriver& d) { return d.Lux().SimDataLength(); });
}
TAVIK_C_EXPORT void DrvResetLuxSimDataIndex() {
  WithDriver([](FamilyADriver& d) { d.Lux().ResetSimDataIndex(); });
}
TAVIK_C_EXPORT void DrvSetCoeffMemory(int32_t* rbwReal, int32_t* rbwImag, int32_t* vrReal, int32_t* vrImag,
                                     int32_t* wkReal, int32_t* wkImag, int32_t n) {
  WithDriver([&](FamilyADriver& d) {
    std::span<const int32_t> streams[6];
    if (!CallerArrays({rbwReal, rbwImag, vrReal, vrImag, wkReal, wkImag}, n, streams)) return;
    d.Lux().SetCoeffMemory(streams[0], streams[1], streams[2], streams[3], streams[4], streams[5]);
  });
}
TAVIK_C_EXPORT void DrvSetFIRMemory(int32_t* filterA, int32_t* filterB, int32_t* filterC, int32_t* filterD,
                                   int32_t n) {
  WithDriver([&](FamilyADriver& d) {
    std::span<const int32_t> banks[4];
    if (!CallerArrays({filterA, filterB, filterC, filterD}, n, banks)) return;
    d.Lux().SetFIRMemory(banks[0], banks[1], banks[2], banks[3]);
  });
}
TAVIK_C_EXPORT void DrvLuxStartRequest() {
  WithDriver([](FamilyADriver& d) { d.Lux().RequestStart(); });
}

// Card access.
TAVIK_C_EXPORT int32_t DrvReadDiagResult(const char* name) {
  return WithDriver(-1, [&](FamilyADriver& d) { return d.Access().ReadDiagResult(tavik::TextArg(name)); });
}
TAVIK_C_EXPORT void SlaveWrite16(uint32_t addr68k, uint16_t data16) {
  WithDriver([&](FamilyADriver& d) { d.Access().SlaveWrite16(static_cast<int32_t>(addr68k), static_cast<int16_t>(data16)); });
}
TAVIK_C_EXPORT uint16_t SlaveRead16(uint32_t addr68k) {
  return WithDriver(uint16_t{0}, [&](FamilyADriver& d) { return d.Access().SlaveRead16(static_cast<int32_t>(addr68k)); });
}
TAVIK_C_EXPORT void SlaveSendVRES(uint16_t ad, uint16_t data8) {
  WithDriver([&](FamilyADriver& d) { d.Access().SlaveSendVRES(static_cast<int16_t>(ad), static_cast<int16_t>(data8)); });
}
TAVIK_C_EXPORT void SlaveIOWriteClear() {
  WithDriver([](FamilyADriver& d) { d.Access().SlaveIOWriteClear(); });
}
TAVIK_C_EXPORT void SlaveIOWriteFlush() {
  WithDriver([](FamilyADriver& d) { d.Access().SlaveIOWriteFlush(); });
}
TAVIK_C_EXPORT void SlaveIOWrite(uint32_t addr68k, uint16_t data16) {
  WithDriver([&](FamilyADriver& d) { d.Access().SlaveIOWrite(static_cast<int32_t>(addr68k), static_cast<int16_t>(data16)); });
}
TAVIK_C_EXPORT void KBWriteRegister(uint32_t addrPci, uint32_t data32) {
  WithDriver([&](FamilyADriver& d) { d.Access().KBWriteRegister(static_cast<int32_t>(addrPci), static_cast<int32_t>(data32)); });
}
TAVIK_C_EXPORT uint32_t KBReadRegister(uint32_t addrPci) {
  return WithDriver(0u, [&](FamilyADriver& d) {
    return static_cast<uint32_t>(d.Access().KBReadRegister(static_cast<int32_t>(addrPci)));
  });
}
TAVIK_C_EXPORT void PciWrite16(uint32_t addrPci, uint16_t data16) {
  WithDriver([&](FamilyADriver& d) { d.Access().PciWrite16(static_cast<int32_t>(addrPci), static_cast<int16_t>(data16)); });
}
TAVIK_C_EXPORT uint16_t PciRead16(uint32_t addrPci) {
  return WithDriver(uint16_t{0}, [&](FamilyADriver& d) { return d.Access().PciRead16(static_cast<int32_t>(addrPci)); });
}
TAVIK_C_EXPORT void PciWrite32(uint32_t addrPci, uint32_t data32) {
  WithDriver([&](FamilyADriver& d) { d.Access().PciWrite32(static_cast<int32_t>(addrPci), static_cast<int32_t>(data32)); });
}
TAVIK_C_EXPORT uint32_t PciRead32(uint32_t addrPci) {
  return WithDriver(0u, [&](FamilyADriver& d) {
    return static_cast<uint32_t>(d.Access().PciRead32(static_cast<int32_t>(addrPci)));
  });
}
TAVIK_C_EXPORT void SlaveSendSerial(uint16_t reg, uint32_t data32) {
  WithDriver([&](FamilyADriver& d) { d.Access().SlaveSendSerial(static_cast<int16_t>(reg), static_cast<int32_t>(data32)); });
}
TAVIK_C_EXPORT void SlaveSendLCD(uint16_t ad, uint16_t data8) {
  WithDriver([&](FamilyADriver& d) { d.Access().SlaveSendLCD(static_cast<int16_t>(ad), static_cast<int16_t>(data8)); });
}
TAVIK_C_EXPORT void SlaveCopyToSdram(uint16_t num, uint16_t beginAddr, uint32_t /*valid*/) {
  WithDriver([&](FamilyADriver& d) { d.Access().SlaveCopyToSdram(num, static_cast<int16_t>(beginAddr)); });
}
TAVIK_C_EXPORT void SlaveCopyFromSdram(uint16_t num, uint16_t beginAddr) {
  WithDriver([&](FamilyADriver& d) { d.Access().SlaveCopyFromSdram(num, static_cast<int16_t>(beginAddr)); });
}
TAVIK_C_EXPORT void SlaveRtToSdram(uint16_t num, uint16_t beginAddr) {
  WithDriver([&](FamilyADriver& d) { d.Access().SlaveRtToSdram(num, static_cast<int16_t>(beginAddr)); });
}
TAVIK_C_EXPORT void SlaveLoadAndGoProg(const char* fileName) {
  WithDriver([&](FamilyADriver& d) { d.Access().SlaveLoadAndGoProg(tavik::TextArg(fileName)); });
}

// Frame data and files.
TAVIK_FRAME_DATA_EXPORTS(driver::LoadedDriver())

// Every export has exactly the signature of its row in the driver interface
// table, which the driver front forwards through.
TAVIK_CHECK_C_EXPORTS(TAVIK_DRIVER_INTERFACE)

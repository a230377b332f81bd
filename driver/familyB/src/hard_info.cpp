// The instrument information values and the commands of the family-B board
// model: the first reader and the first writer of the by-name dispatch.
#include <algorithm>
#include <cstring>
#include <functional>

#include "familyb/hard.h"
#include "tavik/eng_format.h"
#include "tavik/text_helpers.h"

namespace driver::familyb {

namespace {

// This flag and the next are separate bits of the run record's Flags, so setFlag can change one
// and leave the other as it was.
constexpr uint16_t kContinuousFlag = 1024;
constexpr uint16_t kContSingleFlag = 2048;
// Only in this StartupState does DoCommand accept new values for Product and the option flags.
constexpr int32_t kFactoryStartup = 2;

// A field filled to its last byte has no terminating zero; strnlen stops at N, so the read stays
// inside the array.
template <size_t N>
std::string Text(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}
// Text longer than N - 1 characters is cut to leave room for the terminator. Zeroing the whole
// remainder also removes the tail of a longer earlier text.
template <size_t N>
void SetText(char (&field)[N], const std::string& text) {
  const size_t n = std::min(text.size(), N - 1);
  std::memcpy(field, text.data(), n);
  std::memset(field + n, 0, N - n);
}

std::string OnOff(bool on) { return on ? "On" : "Off"; }

const char* BandName(uint8_t band) {
  switch (band) {
    case kBandBaseband: return "Baseband";
    case kBandRf1: return "RF";
    case kBandRf2: return "RF2";
    case kBandRf3: return "RF3";
    case kBandIq: return "IQ";
    case kBandCal: return "Cal";
    default: return "None";
  }
}

// The option flags by their names after "Option:".
uint8_t* OptionFlag(CalRecord& cal, const std::string& name) {
  // The pointers lead into the live calibration record, so the reader and the writer share this
  // one table of names.
  const std::pair<const char*, uint8_t*> flags[] = {{"Option:BasebandInput", &cal.BasebandInput},
                                                    {"Option:IQInput", &cal.IQInput},
                                                    {"Option:LongDataMemory", &cal.LongDataMemory},
                                                    {"Option:ExtendedTrigger", &cal.ExtendedTrigger}};
  for (const auto& [flagName, flag] : flags)
    if (tavik::SameText(name, flagName)) return flag;
  return nullptr;
}

}  // namespace

// Returns false for a name it does not know and leaves value unchanged.
bool THard::GetInfoValue(const std::string& name, std::string& value) {
  CalRecord& cal = host_.cal.Record();
  auto is = [&name](const char* n) { return tavik::SameText(name, n); };
  if (uint8_t* flag = OptionFlag(cal, name)) {
    value = OnOff(*flag != 0);
  } else if (is("StartFlag")) {
    value = OnOff(run_ && run_->Record().StartRequest != 0);
  } else if (is("Flags")) {
    value = std::to_string(run_ ? run_->Record().Flags : 0);
  } else if (is("Version")) {
    // The low byte is the minor number and the bits above it the major one, both printed in
    // decimal: 0x020A gives "2.10". The unsigned cast keeps a set top bit from turning the major
    // number negative.
    const uint32_t word = static_cast<uint32_t>(host_.access.HardwareState());
    value = std::to_string(word >> 8) + "." + std::to_string(word & 0xFF);
  } else if (is("Hardware")) {
    value = Text(cal.Hardware);
  } else if (is("Product")) {
    value = Text(cal.Product);
  } else if (is("Copyright")) {
    value = Text(cal.Copyright);
  } else if (is("Serial")) {
    value = Text(cal.Serial);
  } else if (is("Options")) {
    value = Text(cal.Options);
  } else if (is("StartupState")) {
    value = std::to_string(cal.StartupState);
  } else if (is("DllPath")) {
    value = host_.access.DriverFolder();
  } else if (is("SysPath")) {
    // No separator is inserted, so the path is right only if DriverFolder ends with one.
    value = host_.access.DriverFolder() + "SYS/";
  } else if (is("CalPath")) {
    value = Text(cal.CalPath);
  } else if (is("DCCenterFrequency")) {
    value = tavik::FloatToEng(host_.hardware.DCCenterFrequency);
  } else if (is("Band")) {
    value = BandName(host_.hardware.Band);
  } else {
    return false;
  }
  return true;
}

bool THard::DoCommand(const std::string& name, const std::string& value) {
  auto is = [&name](const char* n) { return tavik::SameText(name, n); };
  const std::pair<const char*, void (TRun::*)()> requests[] = {
    {"Start", &TRun::Start}, {"Stop", &TRun::Stop}, {"Abort", &TRun::Abort},
    {"Next", &TRun::Next},   {"StartAgain", &TRun::StartAgain}, {"Init", &TRun::Init},
  };
  for (const auto& [request, operation] : requests)
    if (is(request)) {
      // Without a run the request does nothing but still counts as handled.
      if (run_) (run_->*operation)();
      return true;
    }
  // Sets or clears one bit and keeps the rest: clearing 1024 in 3072 leaves 2048. Without a run
  // nothing is changed.
  auto setFlag = [this](uint16_t bit, bool on) {
    if (!run_) return;
    uint16_t& flags = run_->Record().Flags;
    flags = static_cast<uint16_t>(on ? flags | bit : flags & ~bit);
  };
  CalRecord& cal = host_.cal.Record();
  if (is("Clear")) {
    host_.hardware.Band = kBandNone;
  } else if (is("Continuous")) {
    // Anything that does not match "On" clears the bit.
    setFlag(kContinuousFlag, tavik::SameText(value, "On"));
  } else if (is("ContSingle")) {
    setFlag(kContSingleFlag, tavik::SameText(value, "Single"));
  } else if (cal.StartupState == kFactoryStartup && is("Product")) {
    SetText(cal.Product, value);
  } else if (uint8_t* flag = cal.StartupState == kFactoryStartup ? OptionFlag(cal, name) : nullptr) {
    *flag = tavik::SameText(value, "On") ? 1 : 0;
  } else {
    // Product and the option names also end here outside the factory state, so the caller sees
    // them as unknown commands.
    return false;
  }
  return true;
}

}  // namespace driver::familyb

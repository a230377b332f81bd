#include "driver/instrument_info.h"

#include "tavik/eng_format.h"
#include "tavik/text_helpers.h"

namespace driver {
namespace {

using Source = InstrumentInfoSource;

std::string OnOff(bool on) { return on ? "On" : "Off"; }

struct InfoRow {
  const char* name;
  std::string (*read)(Source& s);
};

const InfoRow kInfoRows[] = {
    {"Version", [](Source& s) { return HardwareVersionText(s.access.HardwareState()); }},
    {"Hardware", [](Source& s) { return s.cal.Record().hardware; }},
    {"Product", [](Source& s) { return s.cal.Record().product; }},
    {"Copyright", [](Source& s) { return s.cal.Record().copyright; }},
    {"Serial", [](Source& s) { return s.cal.Record().serial; }},
    {"Options", [](Source& s) { return s.cal.Record().options; }},
    {"Option:BasebandInput", [](Source& s) { return OnOff(s.cal.Record().basebandInput); }},
    {"Option:IQInput", [](Source& s) { return OnOff(s.cal.Record().iqInput); }},
    {"Option:LongDataMemory", [](Source& s) { return OnOff(s.cal.Record().longDataMemory); }},
    {"Option:ExtendedTrigger", [](Source& s) { return OnOff(s.cal.Record().extendedTrigger); }},
    {"Option:DigitalIQOutput", [](Source& s) { return OnOff(s.cal.Record().digitalIqOutput); }},
    {"Option:RemovableHardDiskDrive", [](Source& s) { return OnOff(s.cal.Record().removableHardDiskDrive); }},
    {"Option:LUX", [](Source& s) { return OnOff(s.cal.Record().luxEnabled); }},
    {"Option:LUXFrontPanel", [](Source& s) { return OnOff(s.cal.Record().luxFrontPanelEnabled); }},
    {"StartupState", [](Source& s) { return std::to_string(s.cal.Record().startupState); }},
    {"DllPath", [](Source& s) { return s.access.DriverFolder(); }},
    {"SysPath", [](Source& s) { return s.access.DriverFolder() + "SYS/"; }},
    {"CalPath", [](Source& s) { return s.cal.Record().calibrationFolder; }},
    {"DCCenterFrequency", [](Source& s) { return tavik::FloatToEng(s.hardwareSetup.dcCenterFrequency); }},
    {"Band", [](Source& s) { return HardwareBandName(s.hardwareSetup.band); }},
    {"StartupErrorMessage", [](Source& s) { return s.access.GetErrorText(); }},
    {"RuntimeErrorMessage", [](Source& s) { return s.access.GetWarningText(); }},
    {"SlaveResponse", [](Source& s) { return OnOff(s.access.SlaveAlive()); }},
    {"HardwareAccess", [](Source& s) { return OnOff(s.access.HasActiveWindow()); }},
    {"SlaveResponse:_Items_", [](Source&) { return std::string("Off,On"); }},
    {"HardwareAccess:_Items_", [](Source&) { return std::string("Off,On"); }},
};

}  // namespace

std::string HardwareBandName(uint8_t band) {
  static const char* const kNames[] = {"Baseband", "RF", "RF2", "RF3", "IQ", "Cal25M", "Cal100M"};
  return band < std::size(kNames) ? kNames[band] : "None";
}

std::optional<std::string> GetInstrumentInfo(const std::string& name, InstrumentInfoSource source) {
  for (const InfoRow& row : kInfoRows)
    if (tavik::SameText(row.name, name)) return row.read(source);
  return std::nullopt;
}

}  // namespace driver

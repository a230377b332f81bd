#include "driver/instrument_info.h"

#include <mutex>
#include <string_view>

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

// A host folder (ending in '/') in drive form ending in '\\', or as it is
// when it lies on no drive.
std::string FolderText(Source& s, const std::string& hostFolder) {
  const DriveMap& drives = s.access.Drives();
  std::string drivePath = drives.drivePathOf ? drives.drivePathOf(hostFolder) : std::string();
  if (drivePath.empty()) return hostFolder;
  if (drivePath.back() != '\\') drivePath += '\\';
  return drivePath;
}

const InfoRow kInfoRows[] = {
    {"StartFlag", [](Source& s) { return OnOff(s.run && s.run->StartFlag()); }},
    {"Flags", [](Source& s) { return std::to_string(s.run ? s.run->StatusWord() : 0); }},
    {"Version", [](Source& s) { return HardwareVersionText(s.access.HardwareState()); }},
    {"Hardware", [](Source& s) { return s.cal.Record().hardware; }},
    {"Product", [](Source& s) { return s.cal.Record().product; }},
    {"Copyright", [](Source& s) { return s.cal.Record().copyright; }},
    {"Serial", [](Source& s) { return s.cal.Record().serial; }},
    {"Options", [](Source& s) { return s.cal.Record().options.substr(0, kMaxInfoText); }},
    {"Option:BasebandInput", [](Source& s) { return OnOff(s.cal.Record().basebandInput); }},
    {"Option:IQInput", [](Source& s) { return OnOff(s.cal.Record().iqInput); }},
    {"Option:LongDataMemory", [](Source& s) { return OnOff(s.cal.Record().longDataMemory); }},
    {"Option:ExtendedTrigger", [](Source& s) { return OnOff(s.cal.Record().extendedTrigger); }},
    {"Option:DigitalIQOutput", [](Source& s) { return OnOff(s.cal.Record().digitalIqOutput); }},
    {"Option:RemovableHardDiskDrive", [](Source& s) { return OnOff(s.cal.Record().removableHardDiskDrive); }},
    {"Option:LUX", [](Source& s) { return OnOff(s.cal.Record().luxEnabled); }},
    {"Option:LUXFrontPanel", [](Source& s) { return OnOff(s.cal.Record().luxFrontPanelEnabled); }},
    {"StartupState", [](Source& s) { return std::to_string(s.cal.Record().startupState); }},
    {"DllPath", [](Source& s) { return FolderText(s, s.access.DriverFolder()); }},
    {"SysPath", [](Source& s) { return FolderText(s, s.access.DriverFolder() + "SYS/"); }},
    {"CalPath", [](Source& s) { return s.cal.Record().calibrationFolder; }},
    {"DCCenterFrequency", [](Source& s) { return tavik::FloatToEng(s.hardwareSetup.dcCenterFrequency); }},
    {"Band", [](Source& s) { return HardwareBandName(s.model, s.hardwareSetup.band); }},
    {"StartupErrorMessage", [](Source& s) { return s.access.GetErrorText(); }},
    {"RuntimeErrorMessage", [](Source& s) { return s.access.GetWarningText(); }},
    {"SlaveResponse", [](Source& s) { return OnOff(s.access.SlaveAlive()); }},
    {"HardwareAccess", [](Source& s) { return OnOff(s.access.HasActiveWindow()); }},
    {"SlaveResponse:_Items_", [](Source&) { return std::string("Off,On"); }},
    {"HardwareAccess:_Items_", [](Source&) { return std::string("Off,On"); }},
};

}  // namespace

const InstrumentInfoModel& FamilyAInfo() {
  static const InstrumentInfoModel model{{"Baseband", "RF", "RF2", "RF3", "IQ", "Cal25M", "Cal100M"}, {}, true};
  return model;
}

const InstrumentInfoModel& NewBoardInfo() {
  static const InstrumentInfoModel model{{"Baseband", "RF", "RF2", "RF3", "IQ", "None", "Cal"},
                                         {"Option:DigitalIQOutput", "Option:RemovableHardDiskDrive", "StartupState"},
                                         false};
  return model;
}

std::string HardwareBandName(const InstrumentInfoModel& model, uint8_t band) {
  return band < model.bandNames.size() ? model.bandNames[band] : "None";
}

// The front panel's texts, read under the panel's lock.
static std::optional<std::string> GetPanelText(const std::string& name, PanelLink* panel) {
  constexpr std::string_view kPrefix = "NVRam:";
  if (name.size() <= kPrefix.size() || !tavik::SameText(std::string_view(name).substr(0, kPrefix.size()), kPrefix))
    return std::nullopt;
  const std::string key = name.substr(kPrefix.size());
  std::optional<std::string> text;
  if (!panel) return text;
  std::lock_guard lock(panel->textMutex);
  if (tavik::SameText(key, "Product")) text = panel->product;
  if (tavik::SameText(key, "Serial")) text = panel->serial;
  for (size_t k = 0; k < panel->memoryTexts.size(); ++k)
    if (tavik::SameText(key, "Str" + std::to_string(k + 1))) text = panel->memoryTexts[k];
  return text;
}

std::optional<std::string> GetInstrumentInfo(const std::string& name, InstrumentInfoSource source) {
  const InstrumentInfoModel& model = source.model;
  if (model.panelMemory)
    if (std::optional<std::string> text = GetPanelText(name, source.access.Panel())) return text;
  for (const std::string& absent : model.absentNames)
    if (tavik::SameText(absent, name)) return std::nullopt;
  for (const InfoRow& row : kInfoRows)
    if (tavik::SameText(row.name, name)) return row.read(source);
  return std::nullopt;
}

}  // namespace driver

// Creation of the calibration record: the folder search, the identification
// of the product and the order in which the tables are set up and read.
#include "driver/cal.h"

#include <cstdio>

#include "driver/cal_files.h"
#include "driver/calibration_folder.h"
#include "tavik/text_helpers.h"

namespace driver {
namespace {

// Text limits of the record's fields.
constexpr size_t kShortText = 31;
constexpr size_t kLongText = 255;

std::string Cut(std::string text, size_t limit) {
  if (text.size() > limit) text.resize(limit);
  return text;
}

// substr stops at the end of the text, so a text shorter than the head compares as unequal instead
// of throwing.
bool StartsWith(std::string_view text, std::string_view head) { return text.substr(0, head.size()) == head; }

std::string PanelText(PanelLink& panel, bool serial) {
  // The text is copied under the lock, so the caller can use it while the link's own string
  // changes.
  std::lock_guard lock(panel.textMutex);
  return serial ? panel.serial : panel.product;
}

}  // namespace

std::string HardwareVersionText(int32_t word) {
  char text[16];
  // Each byte is printed as a decimal number: 0x0203 gives "2.3" and 0x0110 gives "1.16".
  std::snprintf(text, sizeof text, "%d.%d", (word >> 8) & 0xFF, word & 0xFF);
  return text;
}

CalIdentity TCal::Identity() const {
  const CalRecord& r = *record_;
  return {.calibrationFolder = r.calibrationFolder,
          .hardware = r.hardware,
          .product = r.product,
          .copyright = r.copyright,
          .serial = r.serial,
          .options = r.options,
          .startupState = r.startupState,
          .basebandInput = r.basebandInput != 0,
          .iqInput = r.iqInput != 0,
          .longDataMemory = r.longDataMemory != 0,
          .extendedTrigger = r.extendedTrigger != 0,
          .digitalIqOutput = r.digitalIqOutput != 0,
          .removableHardDiskDrive = r.removableHardDiskDrive != 0,
          .lux = r.luxEnabled != 0,
          .luxFrontPanel = r.luxFrontPanelEnabled != 0};
}

TCal::TCal(CalHost host) : host_(std::move(host)), record_(std::make_unique<CalRecord>()) {
  CalRecord& r = *record_;
  FindFolder();
  r.hardware = "KTV5210";
  r.product = std::string("KTV5210A,") + kSpectrumAnalyzerFamily;
  r.copyright = kDefaultCopyright;
  r.startupState = 255;
  for (auto& slots : r.gains)
    for (GainTable& gain : slots) {
      gain.calDacText.clear();
      gain.calRiText.clear();
      gain.calDac = 0x8000;
      gain.calRi = -20.0;
      gain.gainDeviation = 0;
    }
  r.calStartTicks = host_.startTicks;
  r.boardTemperature = -273;
  r.gainCalTemperature.fill(-279);  // never calibrated
  r.calAutoCal = 1;
  r.calTrigDelayComp = 1;

  // Self-calibration results are valid only while the driver is loaded.
  DeleteCenterOffset();
  // The deletes run before the matching reads further down, so results of an earlier session
  // cannot replace these defaults.
  DefaultCenterOffset();
  DeleteDcOffset();
  DefaultDcOffset();
  DeleteIqOffset();
  DefaultIqOffset();
  DefaultGains();
  DefaultBbFlatness();
  DefaultIqFlatness();
  DefaultIfFlatness();
  DeleteIfUserFlatness();
  DefaultIfFineFlatness();
  DefaultRfFlatness();

  ReadSerial();
  // May replace r.hardware, which SingleRfModel and HighBandModel compare, so their answers are
  // final only after this call.
  ReadProductInfo();
  r.memoryFrameSlots = 65536;
  r.acqFrameSlots = 64000;  // the ten calibration frames follow in 64000 .. 64009
  r.maxBlockSize = 64000;
  ReadSyntheTables();
  ReadYtoYtf();
  ReadCenterOffset();
  ReadDcOffset();
  ReadIqOffset();
  ReadGains();
  ReadBbFlatness();
  ReadIqFlatness();
  ReadIfFlatness();
  ReadIfUserFlatness();
  ReadRfFlatness();
}

TCal::~TCal() = default;

// The name is appended directly, so the folder has to end with a separator.
std::string TCal::CalFilePath(const std::string& name) const { return record_->calibrationFolder + name; }

std::string TCal::SysFilePath(const std::string& name) const {
  // An empty path stands for no driver folder; CalFileExists and the line readers treat it as a
  // missing file.
  return host_.driverFolder.empty() ? std::string() : host_.driverFolder + "SYS/" + name;
}

std::string TCal::ProductTitle() const { return driver::ProductTitle(record_->product); }

// The comparison is exact, so a name with a suffix, such as "KTV410A", does not match.
bool TCal::SingleRfModel() const { return record_->hardware == "KTV410" || record_->hardware == "MZR410"; }

bool TCal::HighBandModel() const { return record_->hardware == "KTV460" || record_->hardware == "MZR460"; }

void TCal::FindFolder() {
  // With the instrument's front panel answering, a removable drive may carry
  // the calibration data and the search runs from Z: down.
  record_->calibrationFolder = Cut(host_.panel ? FindCalFolderFromZ(host_.drives) : FindCalFolderOnFixedDrives(host_.drives), kLongText);
}

void TCal::ResetStatus(CalGroup group) {
  CalStatus& status = record_->Status(group);
  status = CalStatus{};
  // Set after the reset, so the group counts as changed even if no file is found afterwards.
  status.changed = 1;
}

bool TCal::LookFor(CalGroup group, std::string_view marker, const std::string& hostPath) {
  CalStatus& status = record_->Status(group);
  const bool exists = CalFileExists(hostPath);
  // Every marker enters expected and then either found or missing. With "1" present and "2"
  // absent, the three read "12", "1" and "2".
  status.expected += marker;
  (exists ? status.found : status.missing) += marker;
  return exists;
}

void TCal::ReadSerial() {
  CalRecord& r = *record_;
  if (host_.panel) {
    const std::string serial = PanelText(*host_.panel, true);
    r.serial = Cut(serial.empty() ? "???????" : serial, kShortText);
    return;
  }
  auto lines = ReadCalLines(CalHostPath("Power.cal"));
  if (!lines) return;
  // Cleared only once the file has been read; without Power.cal the serial keeps its earlier
  // value.
  r.serial.clear();
  for (const std::string& line : *lines) {
    // Only the part before the first point counts, or the whole line if there is none: "75.20"
    // gives 75, the letter K.
    const std::optional<int32_t> code = tavik::TextToInt(std::string_view(line).substr(0, line.find('.')));
    // One Latin-1 character per line; other numbers are no character.
    if (code && *code >= 0 && *code <= 255 && r.serial.size() < kShortText) r.serial += static_cast<char>(*code);
  }
}

// Merges the product source with the front panel's own answer. The panel's product name takes
// precedence over the one from the source, and the flags and texts that depend on the product are
// set only after it is settled.
void TCal::ReadProductInfo() {
  CalRecord& r = *record_;
  const ProductInfo info = driver::ReadProductInfo(CalHostPath("Option.cal"), host_.programFolder,
                                                   host_.hardwareState, OptionList::SkipsEmptyNames);
  if (info.startupState == kNoProductSource) {
    r.startupState = 255;
    return;
  }
  r.startupState = static_cast<uint8_t>(info.startupState);
  const char* family = FamilyTitle(info.hardware);
  if (host_.panel) {
    const std::string product = PanelText(*host_.panel, false);
    // A product named by the panel counts as state 0, whatever the source reported.
    if (!product.empty()) r.startupState = 0;
    r.product = Cut((product.empty() ? std::string("KTV?????") : product) + "," + family, kLongText);
  } else {
    // Hardware is set before the product because the fallback name is built from it: "MZR410"
    // gives "MZR410A," and the family.
    if (info.hasHardware) r.hardware = Cut(info.hardware, kShortText);
    r.product = Cut(info.hasProduct ? ProductWithTitle(info.product, family) : r.hardware + "A," + family, kLongText);
  }
  r.luxEnabled = info.lux;
  r.luxFrontPanelEnabled = info.luxFrontPanel;
  // Replaces the lux flags and the hardware set above, so it must follow them. It tests
  // info.startupState because the panel branch may already have set the record's own state to 0.
  if (info.startupState == kProductFromVersionFile) {
    const std::string& p = r.product;
    const bool lux = StartsWith(p, "KTV5210B") || StartsWith(p, "KTV5110B") || StartsWith(p, "KTV5120B") ||
                     StartsWith(p, "Trevi");
    r.luxEnabled = r.luxFrontPanelEnabled = lux;
    r.hardware = HardwareOfProduct(p);
  }
  if (host_.panel) {
    // The front panel's keys go to the window titled with the product.
    std::lock_guard lock(host_.panel->textMutex);
    host_.panel->mainWindowCaption = driver::ProductTitle(r.product);
  }
  if (info.hasCopyright) r.copyright = Cut(info.copyright, kLongText);
  r.options = info.options;
  r.ifAttPositive = info.ifAttPositive;
  r.fpgaVp30 = info.fpgaVp30;
}

}  // namespace driver

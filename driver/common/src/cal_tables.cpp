// The calibration table groups: their defaults, readers and writers.
#include <algorithm>
#include <cstdio>
#include <limits>

#include "driver/cal.h"
#include "driver/cal_files.h"
#include "driver/cal_table_files.h"
#include "tavik/eng_format.h"
#include "tavik/text_helpers.h"

namespace driver {
namespace {

// Indexed by bandwidth class, so the order has to match kNarrow and kWide; the strings become
// parts of file names.
constexpr const char* kClassNames[kBandwidthClasses] = {"Narrow", "Wide"};
constexpr const char* kKindNames[kFlatnessKinds] = {"PhaseLinearity", "Flatness"};
// The old format's reader in ReadIfFlatness counts on this order: entries 0 to 3 share the file of
// the first IF, entry 4 takes IF2 and entry 5 takes IF3.
constexpr const char* kIfFilterNames[kIfFilters] = {"If1_400", "If1_1000", "If1_2000",
                                                     "If1_3000", "If2_5000", "If3_6000"};
constexpr int kWide = 1, kNarrow = 0, kFlatness = 1, kPhase = 0;

// The gain files: bandwidth class, path slot, file name and marker.
struct GainFile {
  int bandwidthClass;
  // Second index into record_->gains, after the bandwidth class.
  int slot;
  const char* name;
  const char* marker;
};
// The narrow class has no entry for slots 0 and 4, so those two tables keep their defaults after
// ReadGains.
constexpr GainFile kGainFiles[] = {
    {kWide, 0, "BBGain.cal", "B"},         {kWide, 1, "RF1GainWide.cal", "1"},
    {kWide, 2, "RF2GainWide.cal", "2"},    {kWide, 3, "RF3GainWide.cal", "3"},
    {kWide, 4, "IQGain.cal", "I"},         {kNarrow, 1, "RF1GainNarrow.cal", "1"},
    {kNarrow, 2, "RF2GainNarrow.cal", "2"}, {kNarrow, 3, "RF3GainNarrow.cal", "3"},
};

// The RF flatness files of the single attenuator sections.
struct RfSection {
  const char* suffix;
  // Bit mask of the sections switched in: suffix 5 is bit 1, 10 is bit 2, 20 is bit 4 and 40 is
  // bit 8. Combination 3 therefore means 5 and 10 together, and ReadRfFlatness works such tables
  // out itself.
  int combination;
  const char* marker;
};
constexpr RfSection kRfSections[] = {{"0", 0, "A"}, {"5", 1, "B"}, {"10", 2, "C"}, {"20", 4, "D"}, {"40", 8, "E"}};

// The centre offsets in the order of their file's keys.
constexpr double CalRecord::*kCenterOffsets[] = {
    &CalRecord::iOffset1M,   &CalRecord::qOffset1M,   &CalRecord::iOffset500k,   &CalRecord::qOffset500k,
    &CalRecord::iqIOffset1M, &CalRecord::iqQOffset1M, &CalRecord::iqIOffset500k, &CalRecord::iqQOffset500k,
};
// Checks the counts alone; that entry k of both tables means the same offset must be kept by hand.
static_assert(std::size(kCenterOffsets) == kCenterOffsetKeys.size());

// The number text of a gain key: 0, 5 ... for whole steps, "0.0", "0.5" ...
// for the IF attenuator.
std::string WholeKey(const char* prefix, int value) { return prefix + std::to_string(value); }
// A count of 3 with the prefix IFATT_ gives "IFATT_1.5".
std::string HalfKey(const char* prefix, int halves) {
  char text[32];
  std::snprintf(text, sizeof text, "%s%.1f", prefix, halves * 0.5);
  return text;
}

}  // namespace

// ---- Synthesizer tables ----

void TCal::ReadSyntheTables() {
  // The loop below only adds to the three counters, so the reset has to come first or a second
  // read would count on top of the first.
  ResetStatus(CalGroup::Synthe);
  CalStatus& status = record_->Status(CalGroup::Synthe);
  // A single RF model has table 1 alone; the others read tables 1 to 3.
  const int count = SingleRfModel() ? 1 : 3;
  for (int n = 1; n <= count; ++n) {
    // The two callbacks let the reader build a path in either the system or the calibration
    // folder. The flag before them is true just for table 1 of a high band model.
    const FileLetters letters =
        ReadSyntheTable(n, record_->synthe[size_t(n - 1)], n == 1 && HighBandModel(),
                        [this](const std::string& name) { return SysFilePath(name); },
                        [this](const std::string& name) { return CalHostPath(name); });
    status.expected += letters.expected;
    status.found += letters.loaded;
    status.missing += letters.missing;
  }
  // Set even when tables are missing; the counters tell how complete the group is.
  status.on = 1;
}

// ---- YTO, YTF and OCXO ----

void TCal::ReadYtoYtf() {
  CalRecord& r = *record_;
  // Three groups share the one file Dac.cal, so they are reset together and switched on together.
  for (CalGroup group : {CalGroup::Yto, CalGroup::Ytf, CalGroup::Ocxo}) ResetStatus(group);
  // Cleared before the read, so that a file that can't be read leaves zeros and not the values of
  // an earlier read.
  r.ytoGain = r.ytoOffset = r.ytfGain = r.ytfOffset = 0;
  r.ocxoDac = 0;
  const std::optional<DacFile> dac = ReadDacFile(CalHostPath("Dac.cal"));
  if (!dac) return;
  r.ytoGain = dac->ytoGain;
  r.ytoOffset = dac->ytoOffset;
  r.ytfGain = dac->ytfGain;
  r.ytfOffset = dac->ytfOffset;
  // The range test guards the cast to 16 bits, where 65536 would turn into 0. A missing or
  // out-of-range code leaves ocxoDac at 0, and the groups still go on.
  if (dac->ocxoDac && *dac->ocxoDac >= 0 && *dac->ocxoDac <= 0xFFFF) r.ocxoDac = static_cast<uint16_t>(*dac->ocxoDac);
  for (CalGroup group : {CalGroup::Yto, CalGroup::Ytf, CalGroup::Ocxo}) r.Status(group).on = 1;
}

// Hands over the OCXO code alone; the YTO and YTF values of the record are not passed to the
// writer.
void TCal::WriteOcxoDac() {
  WriteDacFileOcxoDac(CalHostPath("Dac.cal"), record_->ocxoDac, true);
}

// ---- Centre offsets ----

void TCal::DefaultCenterOffset() {
  ResetStatus(CalGroup::CenterOffset);
  for (double CalRecord::*field : kCenterOffsets) record_.get()->*field = 0;
}

// Unlike the DC and I/Q offsets, this group is not marked on when its file can't be loaded; the
// offsets are then 0.
void TCal::ReadCenterOffset() {
  DefaultCenterOffset();
  KeyedCalFile file;
  if (!file.Load(SysFilePath("CenterOffset.cal"))) return;
  // The fallback for a key the file lacks is the field's present value, which the defaults have
  // just set to 0.
  for (size_t k = 0; k < kCenterOffsetKeys.size(); ++k)
    record_.get()->*kCenterOffsets[k] = file.Real(kCenterOffsetKeys[k], record_.get()->*kCenterOffsets[k]);
  record_->Status(CalGroup::CenterOffset).on = 1;
}

void TCal::WriteCenterOffset() {
  // The loop indexes kCenterOffsets by this array's size, so the 8 must follow any change in the
  // number of offsets.
  std::array<double, 8> values{};
  for (size_t k = 0; k < values.size(); ++k) values[k] = record_.get()->*kCenterOffsets[k];
  WriteCalLines(SysFilePath("CenterOffset.cal"), CenterOffsetLines(values));
}

void TCal::DeleteCenterOffset() { DeleteCalFile(SysFilePath("CenterOffset.cal")); }

// ---- DC and I/Q offsets ----

void TCal::DefaultDcOffset() {
  ResetStatus(CalGroup::DcOffset);
  record_->dcOffset.fill(127);
}

// The group goes on with or without a file; when none is found, the defaults serve as the table.
void TCal::ReadDcOffset() {
  DefaultDcOffset();
  const std::string path = SysFilePath("DcOffset.cal");
  if (LookFor(CalGroup::DcOffset, "@", path)) ReadOffsetTable(path, kDcOffsetFirst, record_->dcOffset);
  record_->Status(CalGroup::DcOffset).on = 1;
}

void TCal::WriteDcOffset() {
  WriteCalLines(SysFilePath("DcOffset.cal"), OffsetTableLines(kDcOffsetFirst, record_->dcOffset));
}

void TCal::DeleteDcOffset() { DeleteCalFile(SysFilePath("DcOffset.cal")); }

void TCal::DefaultIqOffset() {
  ResetStatus(CalGroup::IqOffset);
  record_->iqOffsetI.fill(127);
  record_->iqOffsetQ.fill(127);
}

void TCal::ReadIqOffset() {
  DefaultIqOffset();
  const std::string path = SysFilePath("IqOffset.cal");
  if (LookFor(CalGroup::IqOffset, "@", path))
    ReadIqOffsetTables(path, kIqOffsetFirst, record_->iqOffsetI, record_->iqOffsetQ);
  record_->Status(CalGroup::IqOffset).on = 1;
}

void TCal::WriteIqOffset() {
  WriteCalLines(SysFilePath("IqOffset.cal"),
                IqOffsetTableLines(kIqOffsetFirst, record_->iqOffsetI, record_->iqOffsetQ));
}

void TCal::DeleteIqOffset() { DeleteCalFile(SysFilePath("IqOffset.cal")); }

// ---- Gains ----

void TCal::DefaultGains() {
  ResetStatus(CalGroup::GainNarrow);
  ResetStatus(CalGroup::GainWide);
  for (auto& slots : record_->gains)
    for (GainTable& gain : slots) {
      // The CALDAC and RI values, their texts and the gain deviation are deliberately not cleared
      // here: ReadGains compares the file with the texts of the previous read to decide whether
      // the deviation still holds.
      gain.r0 = 0;
      gain.iqAtt.fill(0);
      gain.bbStepAmp.fill(0);
      gain.rfAtt.fill(0);
      gain.ifStepAmp.fill(0);
      // The nominal attenuation is half a unit per entry, so entry 3 starts at 1.5.
      for (int m = 0; m < kIfAttEntries; ++m) gain.ifAtt[size_t(m)] = 0.5 * m;
    }
}

// Lays the files over the defaults one by one. A file that is not found or doesn't load leaves its
// table at the defaults and the loop goes on; a key missing from a file leaves that one entry
// alone. Both groups are marked on at the end whatever was found.
void TCal::ReadGains() {
  DefaultGains();
  for (const GainFile& entry : kGainFiles) {
    const CalGroup group = entry.bandwidthClass == kWide ? CalGroup::GainWide : CalGroup::GainNarrow;
    const std::string path = CalHostPath(entry.name);
    if (!LookFor(group, entry.marker, path)) continue;
    KeyedCalFile file;
    if (!file.Load(path)) continue;
    GainTable& gain = record_->gains[size_t(entry.bandwidthClass)][size_t(entry.slot)];
    // These keys are looked up just for BBGain.cal and the two RF1 files.
    if (entry.slot <= 1) {
      // A new DAC code or reference gain makes the self-calibrated deviation void.
      if (file.Has("CALDAC") && file.Text("CALDAC") != gain.calDacText) {
        // The comparison is by text, so the same code spelled differently also counts as new.
        gain.calDacText = file.Text("CALDAC");
        // When no hex code can be read from the text, the previous calDac stays.
        if (auto code = HexAfter0x(gain.calDacText)) gain.calDac = *code;
        gain.gainDeviation = 0;
      }
      if (file.Has("RI") && file.Text("RI") != gain.calRiText) {
        gain.calRiText = file.Text("RI");
        gain.calRi = static_cast<double>(tavik::EngToFloatDef(gain.calRiText, gain.calRi));
        gain.gainDeviation = 0;
      }
    }
    gain.r0 = file.Real("R0", gain.r0);
    // The key carries the attenuation, not the index: entry 2 reads IQATT_10.
    for (size_t i = 0; i < gain.iqAtt.size(); ++i) gain.iqAtt[i] = file.Real(WholeKey("IQATT_", int(i) * 5), gain.iqAtt[i]);
    for (size_t i = 0; i < gain.bbStepAmp.size(); ++i)
      gain.bbStepAmp[i] = file.Real(WholeKey("BBSTEPAMP_", int(i) * 10), gain.bbStepAmp[i]);
    for (size_t i = 0; i < gain.rfAtt.size(); ++i) gain.rfAtt[i] = file.Real(WholeKey("RFATT_", int(i) * 5), gain.rfAtt[i]);
    // These amplifier keys go up in steps of 12, so entry 2 reads IFSTEPAMP_24.
    for (size_t i = 0; i < gain.ifStepAmp.size(); ++i)
      gain.ifStepAmp[i] = file.Real(WholeKey("IFSTEPAMP_", int(i) * 12), gain.ifStepAmp[i]);
    // The file holds the departure from nominal, which is subtracted. With IFATT_1.5 at 0.2, entry
    // 3 becomes 1.5 - 0.2 = 1.3; without the key it stays at the nominal 1.5.
    for (int m = 0; m < kIfAttEntries; ++m) gain.ifAtt[size_t(m)] = 0.5 * m - file.Real(HalfKey("IFATT_", m), 0);
  }
  record_->Status(CalGroup::GainNarrow).on = 1;
  record_->Status(CalGroup::GainWide).on = 1;
}

// ---- Flatness tables ----

bool TCal::ReadFineTable(CalGroup group, std::string_view marker, const std::string& hostPath, FineTable& table) {
  // The table is not touched unless LookFor succeeds, so callers fill in the values they want to
  // fall back on beforehand.
  return LookFor(group, marker, hostPath) && ReadIndexedTable(hostPath, kFineFirst, table, true);
}

void TCal::DefaultBbFlatness() {
  ResetStatus(CalGroup::BbFlatness);
  record_->bbFlatness.fill(0);
}

void TCal::ReadBbFlatness() {
  DefaultBbFlatness();
  const std::string path = CalHostPath("BbFlatness.cal");
  if (LookFor(CalGroup::BbFlatness, "@", path)) ReadIndexedTable(path, 0, record_->bbFlatness, true);
  record_->Status(CalGroup::BbFlatness).on = 1;
}

void TCal::DefaultIqFlatness() {
  ResetStatus(CalGroup::IqFlatness);
  record_->iqPhaseLinearity.fill(0);
  record_->iqFlatness.fill(0);
}

void TCal::ReadIqFlatness() {
  DefaultIqFlatness();
  // Both results are ignored on purpose: a table without its file stays at zero and doesn't hold
  // up the other one.
  ReadFineTable(CalGroup::IqFlatness, "", CalHostPath("IqPhaseLinearity.cal"), record_->iqPhaseLinearity);
  ReadFineTable(CalGroup::IqFlatness, "@", CalHostPath("IqFlatness.cal"), record_->iqFlatness);
  record_->Status(CalGroup::IqFlatness).on = 1;
}

// The presence of this one file decides the format for the IF tables and also for the user tables,
// although those lie in the system folder.
bool TCal::NewIfFormat() const { return CalFileExists(CalHostPath("If1_400FlatnessWide.cal")); }

void TCal::DefaultIfFlatness() {
  ResetStatus(CalGroup::IfFlatness);
  for (auto& kinds : record_->ifFlatness)
    for (auto& filters : kinds)
      for (FineTable& table : filters) table.fill(0);
}

// Fills the tables, indexed by class, kind and filter, from one of two file sets. The new format
// has a fine table per filter; the old one has a coarse flatness table per IF, which is expanded,
// and no phase linearity, so that kind stays at zero.
void TCal::ReadIfFlatness() {
  DefaultIfFlatness();
  auto& tables = record_->ifFlatness;
  if (NewIfFormat()) {
    for (int c = 0; c < kBandwidthClasses; ++c)
      for (int k = 0; k < kFlatnessKinds; ++k) {
        // No file is read for narrow phase linearity; its tables stay at zero.
        if (c == kNarrow && k == kPhase) continue;
        auto& filters = tables[size_t(c)][size_t(k)];
        for (int f = 0; f < kIfFilters; ++f) {
          // Flatness markers run from A to F with the filter index, so filter 2 has C.
          const std::string marker = k == kFlatness ? std::string(1, char('A' + f)) : std::string();
          // Filter 4 with wide flatness gives If2_5000FlatnessWide.cal.
          const std::string name = std::string(kIfFilterNames[f]) + kKindNames[k] + kClassNames[c] + ".cal";
          ReadFineTable(CalGroup::IfFlatness, marker, CalHostPath(name), filters[size_t(f)]);
          // The other filters start from the first filter's values.
          if (f == 0) std::fill(filters.begin() + 1, filters.end(), filters[0]);
        }
      }
  } else {
    const int files = SingleRfModel() ? 1 : 3;
    for (int c = 0; c < kBandwidthClasses; ++c)
      for (int n = 0; n < files; ++n) {
        // Declared inside the loop so that a missing file expands zeros and not the values of the
        // previous IF.
        std::array<double, kCoarseEntries> old{};
        const std::string path = CalHostPath("IF" + std::to_string(n + 1) + "Flatness" + kClassNames[c] + ".cal");
        if (LookFor(CalGroup::IfFlatness, std::string(1, char('1' + n)), path))
          ReadIndexedTable(path, kCoarseFirst, old, true);
        // IF1 serves the four filters of the first IF, IF2 and IF3 one each.
        const int firstFilter = n == 0 ? 0 : n + 3;
        // File index 0 covers filters 0 to 3, index 1 covers filter 4 alone and index 2 covers
        // filter 5 alone.
        const int lastFilter = n == 0 ? 3 : n + 3;
        for (int f = firstFilter; f <= lastFilter; ++f)
          ExpandQuarterSteps(old, kCoarseFirst, tables[size_t(c)][kFlatness][size_t(f)], kFineFirst);
      }
  }
  record_->Status(CalGroup::IfFlatness).on = 1;
}

void TCal::DefaultIfFineFlatness() {
  ResetStatus(CalGroup::IfUserFlatness);
  for (auto& kinds : record_->ifUserFlatness)
    for (FineTable& table : kinds) table.fill(0);
}

// Works like ReadIfFlatness but with one table per class and kind, shared by the filters, and with
// files from the system folder.
void TCal::ReadIfUserFlatness() {
  DefaultIfFineFlatness();
  // Asked once before the loop, so both bandwidth classes are read in the same format.
  const bool newFormat = NewIfFormat();
  for (int c = 0; c < kBandwidthClasses; ++c) {
    auto& kinds = record_->ifUserFlatness[size_t(c)];
    if (newFormat) {
      ReadFineTable(CalGroup::IfUserFlatness, "", SysFilePath(std::string("IfUserPhaseLinearity") + kClassNames[c] + ".cal"),
                    kinds[kPhase]);
      ReadFineTable(CalGroup::IfUserFlatness, "A", SysFilePath(std::string("IfUserFlatness") + kClassNames[c] + ".cal"),
                    kinds[kFlatness]);
    } else {
      // Both arrays are indexed by kind, so their order must match kPhase and kFlatness.
      const char* names[kFlatnessKinds] = {"IfPhaseLinearity", "IfFineFlatness"};
      const char* markers[kFlatnessKinds] = {"", "1"};
      for (int k = 0; k < kFlatnessKinds; ++k) {
        std::array<double, kCoarseEntries> old{};
        const std::string path = SysFilePath(std::string(names[k]) + kClassNames[c] + ".cal");
        if (LookFor(CalGroup::IfUserFlatness, markers[k], path)) ReadIndexedTable(path, kCoarseFirst, old, true);
        ExpandQuarterSteps(old, kCoarseFirst, kinds[size_t(k)], kFineFirst);
      }
    }
  }
  record_->Status(CalGroup::IfUserFlatness).on = 1;
}

// Removes the names of both formats for both classes, eight files in all, so that no table of the
// other format is left to be picked up if NewIfFormat later answers differently.
void TCal::DeleteIfUserFlatness() {
  for (const char* name : {"IfUserPhaseLinearity", "IfUserFlatness", "IfPhaseLinearity", "IfFineFlatness"})
    for (const char* bandwidthClass : kClassNames) DeleteCalFile(SysFilePath(std::string(name) + bandwidthClass + ".cal"));
}

void TCal::DefaultRfFlatness() {
  ResetStatus(CalGroup::RfFlatness);
  for (auto& combinations : record_->rfFlatness)
    for (auto& table : combinations) table.fill(0);
}

void TCal::ReadRfFlatness() {
  DefaultRfFlatness();
  auto& bands = record_->rfFlatness;
  // Bands count from 1 here; index 0 of the array gets no file and stays at zero.
  const int lastBand = SingleRfModel() ? 1 : 3;
  for (int b = 1; b <= lastBand; ++b)
    for (const RfSection& section : kRfSections) {
      // Band 2 with the section of suffix 10 reads RF2Flatness10.cal into bands[2][2].
      const std::string path = CalHostPath("RF" + std::to_string(b) + "Flatness" + section.suffix + ".cal");
      if (LookFor(CalGroup::RfFlatness, section.marker, path))
        ReadIndexedTable(path, 0, bands[size_t(b)][size_t(section.combination)], false);
    }
  // Combinations of several sections add the single sections' departures
  // from the table without attenuation.
  for (auto& tables : bands)
    for (int c = 0; c < kAttenuatorCombinations; ++c) {
      // Clearing the lowest set bit gives 0 for 0, 1, 2, 4 and 8, the tables that come from files.
      // Combination 3 gives 2 and is worked out below.
      if ((c & (c - 1)) == 0) continue;  // none or a single section
      for (int i = 0; i < kRfFlatnessEntries; ++i) {
        const double t0 = tables[0][size_t(i)];
        // For combination 3 with 1.0 in table 0, 1.5 in table 1 and 0.8 in table 2, the sum is 1.0
        // + 0.5 - 0.2 = 1.3. Starting from t0 and adding differences counts the unattenuated path
        // once.
        double sum = t0;
        for (int bit = 1; bit < kAttenuatorCombinations; bit <<= 1)
          if (c & bit) sum += tables[size_t(bit)][size_t(i)] - t0;
        tables[size_t(c)][size_t(i)] = sum;
      }
    }
  record_->Status(CalGroup::RfFlatness).on = 1;
}

}  // namespace driver

// The calibration table groups: their defaults, readers and writers.
#include <algorithm>
#include <cstdio>
#include <limits>

#include "driver/cal.h"
#include "driver/cal_files.h"
#include "tavik/eng_format.h"
#include "tavik/text_helpers.h"

namespace driver {
namespace {

constexpr const char* kClassNames[kBandwidthClasses] = {"Narrow", "Wide"};
constexpr const char* kKindNames[kFlatnessKinds] = {"PhaseLinearity", "Flatness"};
constexpr const char* kIfFilterNames[kIfFilters] = {"If1_400", "If1_1000", "If1_2000",
                                                     "If1_3000", "If2_5000", "If3_6000"};
constexpr int kWide = 1, kNarrow = 0, kFlatness = 1, kPhase = 0;

// The synthesizer tables: file name and frequency of entry 0 in MHz.
struct SyntheTableFile {
  const char* name;
  int32_t baseMHz;
};
constexpr SyntheTableFile kSyntheTables[3] = {{"SyntheTable1", 4231}, {"SyntheTable2", 3921}, {"SyntheTable3", 4079}};

// The gain files: bandwidth class, path slot, file name and marker.
struct GainFile {
  int bandwidthClass;
  int slot;
  const char* name;
  const char* marker;
};
constexpr GainFile kGainFiles[] = {
    {kWide, 0, "BBGain.cal", "B"},         {kWide, 1, "RF1GainWide.cal", "1"},
    {kWide, 2, "RF2GainWide.cal", "2"},    {kWide, 3, "RF3GainWide.cal", "3"},
    {kWide, 4, "IQGain.cal", "I"},         {kNarrow, 1, "RF1GainNarrow.cal", "1"},
    {kNarrow, 2, "RF2GainNarrow.cal", "2"}, {kNarrow, 3, "RF3GainNarrow.cal", "3"},
};

// The RF flatness files of the single attenuator sections.
struct RfSection {
  const char* suffix;
  int combination;
  const char* marker;
};
constexpr RfSection kRfSections[] = {{"0", 0, "A"}, {"5", 1, "B"}, {"10", 2, "C"}, {"20", 4, "D"}, {"40", 8, "E"}};

// The centre offsets in file order.
struct CenterOffsetKey {
  const char* key;
  double CalRecord::*field;
};
constexpr CenterOffsetKey kCenterOffsets[] = {
    {"IOffset1M", &CalRecord::iOffset1M},         {"QOffset1M", &CalRecord::qOffset1M},
    {"IOffset500k", &CalRecord::iOffset500k},     {"QOffset500k", &CalRecord::qOffset500k},
    {"IqIOffset1M", &CalRecord::iqIOffset1M},     {"IqQOffset1M", &CalRecord::iqQOffset1M},
    {"IqIOffset500k", &CalRecord::iqIOffset500k}, {"IqQOffset500k", &CalRecord::iqQOffset500k},
};

// An integer that fits a 16-bit entry; anything else leaves the entry.
bool ReadInt16(std::string_view text, int16_t& entry) {
  const std::optional<int32_t> value = tavik::TextToInt(text);
  if (!value || *value < std::numeric_limits<int16_t>::min() || *value > std::numeric_limits<int16_t>::max())
    return false;
  entry = static_cast<int16_t>(*value);
  return true;
}

// The hexadecimal number after the first "0x"; none without "0x", without
// digits or beyond 32 bits.
std::optional<int32_t> HexAfter0x(std::string_view text) {
  const size_t at = text.find("0x");
  if (at == std::string_view::npos) return std::nullopt;
  uint64_t value = 0;
  size_t digits = 0;
  for (size_t i = at + 2; i < text.size(); ++i, ++digits) {
    const char c = text[i];
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      break;
    value = value * 16 + static_cast<uint64_t>(digit);
    if (value > 0xFFFFFFFFu) return std::nullopt;
  }
  if (digits == 0) return std::nullopt;
  return static_cast<int32_t>(static_cast<uint32_t>(value));
}

std::string FixedTwo(const char* key, double value) {
  char text[96];
  std::snprintf(text, sizeof text, "%s=%.2f", key, value);
  return text;
}

// The number text of a gain key: 0, 5 ... for whole steps, "0.0", "0.5" ...
// for the IF attenuator.
std::string WholeKey(const char* prefix, int value) { return prefix + std::to_string(value); }
std::string HalfKey(const char* prefix, int halves) {
  char text[32];
  std::snprintf(text, sizeof text, "%s%.1f", prefix, halves * 0.5);
  return text;
}

}  // namespace

// ---- Synthesizer tables ----

bool TCal::ReadSyntheTableFile(std::array<std::array<uint8_t, 4>, kSyntheEntries>& table, int32_t baseMHz,
                               const std::string& hostPath) {
  auto lines = ReadCalLines(hostPath);
  if (!lines) return false;
  bool last = false;
  for (const std::string& line : *lines) {
    std::string rest = line;
    std::string frequency;
    tavik::SplitFirst(rest, "=", frequency);
    const std::optional<int32_t> mhz = tavik::TextToInt(tavik::Trim(frequency));
    if (!mhz || rest.empty()) continue;
    std::array<int32_t, 4> values{};
    bool complete = true;
    for (size_t i = 0; i < values.size() && complete; ++i) {
      std::string number;
      if (rest.empty()) {
        complete = false;
        break;
      }
      tavik::SplitFirst(rest, ",", number);
      const std::optional<int32_t> value = tavik::TextToInt(tavik::Trim(number));
      complete = value.has_value();
      if (value) values[i] = *value;
    }
    // A line that is not a frequency with four integers is skipped.
    if (!complete || !rest.empty()) continue;
    const int64_t entry = int64_t(*mhz) - baseMHz;
    if (entry < 0 || entry >= kSyntheEntries) continue;
    for (size_t i = 0; i < values.size(); ++i) table[size_t(entry)][i] = static_cast<uint8_t>(values[i] & 0xFF);
    if (entry == kSyntheEntries - 1) last = true;
  }
  return last;
}

void TCal::ReadSyntheTables() {
  ResetStatus(CalGroup::Synthe);
  const int count = SingleRfModel() ? 1 : 3;
  for (int t = 0; t < count; ++t) {
    const std::string name = kSyntheTables[t].name;
    const int32_t base = kSyntheTables[t].baseMHz;
    auto& table = record_->synthe[size_t(t)];
    const std::string marker(1, char('1' + t));
    const bool highBand = t == 0 && HighBandModel();
    CalStatus& status = record_->Status(CalGroup::Synthe);
    ReadSyntheTableFile(table, base, SysFilePath(name + ".def"));
    status.expected += marker;
    if (highBand) status.expected += "H";
    const std::string upper = CalHostPath(name + "H.cal");
    if (CalFileExists(CalHostPath(name + ".cal"))) {
      status.found += marker;
      bool last = ReadSyntheTableFile(table, base, CalHostPath(name + ".cal"));
      if (t == 0) last = ReadSyntheTableFile(table, base, CalHostPath(name + "L.cal")) || last;
      if (highBand) {
        if (last) {
          status.found += "h";
        } else if (CalFileExists(upper)) {
          ReadSyntheTableFile(table, base, upper);
          status.found += "H";
        } else {
          status.missing += "H";
        }
      }
    } else {
      status.missing += marker;
      if (highBand && !CalFileExists(upper)) status.missing += "H";
    }
  }
  record_->Status(CalGroup::Synthe).on = 1;
}

// ---- YTO, YTF and OCXO ----

void TCal::ReadYtoYtf() {
  CalRecord& r = *record_;
  for (CalGroup group : {CalGroup::Yto, CalGroup::Ytf, CalGroup::Ocxo}) ResetStatus(group);
  r.ytoGain = r.ytoOffset = r.ytfGain = r.ytfOffset = 0;
  r.ocxoDac = 0;
  KeyedCalFile file;
  if (!file.Load(CalHostPath("Dac.cal"))) return;
  r.ytoGain = file.Real("YtoGain", r.ytoGain);
  r.ytoOffset = file.Real("YtoOffset", r.ytoOffset);
  r.ytfGain = file.Real("YtfGain", r.ytfGain);
  r.ytfOffset = file.Real("YtfOffset", r.ytfOffset);
  const int32_t dac = file.Integer("OcxoDac", r.ocxoDac);
  if (dac >= 0 && dac <= 0xFFFF) r.ocxoDac = static_cast<uint16_t>(dac);
  for (CalGroup group : {CalGroup::Yto, CalGroup::Ytf, CalGroup::Ocxo}) r.Status(group).on = 1;
}

void TCal::WriteOcxoDac() {
  const std::string path = CalHostPath("Dac.cal");
  tavik::TMyStringList lines;
  // An existing file that cannot be read is left alone rather than replaced.
  if (CalFileExists(path) && !lines.LoadFromFile(path)) return;
  lines.SetValue("OcxoDac", std::to_string(record_->ocxoDac));
  lines.SaveToFile(path);
}

// ---- Centre offsets ----

void TCal::DefaultCenterOffset() {
  ResetStatus(CalGroup::CenterOffset);
  for (const CenterOffsetKey& key : kCenterOffsets) record_.get()->*key.field = 0;
}

void TCal::ReadCenterOffset() {
  DefaultCenterOffset();
  KeyedCalFile file;
  if (!file.Load(SysFilePath("CenterOffset.cal"))) return;
  for (const CenterOffsetKey& key : kCenterOffsets)
    record_.get()->*key.field = file.Real(key.key, record_.get()->*key.field);
  record_->Status(CalGroup::CenterOffset).on = 1;
}

void TCal::WriteCenterOffset() {
  std::vector<std::string> lines;
  for (const CenterOffsetKey& key : kCenterOffsets) lines.push_back(FixedTwo(key.key, record_.get()->*key.field));
  WriteCalLines(SysFilePath("CenterOffset.cal"), lines);
}

void TCal::DeleteCenterOffset() { DeleteCalFile(SysFilePath("CenterOffset.cal")); }

// ---- DC and I/Q offsets ----

void TCal::DefaultDcOffset() {
  ResetStatus(CalGroup::DcOffset);
  record_->dcOffset.fill(127);
}

void TCal::ReadDcOffset() {
  DefaultDcOffset();
  const std::string path = SysFilePath("DcOffset.cal");
  if (LookFor(CalGroup::DcOffset, "@", path))
    ReadIndexedLines(path, kDcOffsetFirst, kDcOffsetLast, [&](int32_t step, std::string_view value) {
      return ReadInt16(value, record_->dcOffset[size_t(step - kDcOffsetFirst)]);
    });
  record_->Status(CalGroup::DcOffset).on = 1;
}

void TCal::WriteDcOffset() {
  std::vector<std::string> lines;
  for (int step = kDcOffsetFirst; step <= kDcOffsetLast; ++step)
    lines.push_back(std::to_string(step) + "=" + std::to_string(record_->dcOffset[size_t(step - kDcOffsetFirst)]));
  WriteCalLines(SysFilePath("DcOffset.cal"), lines);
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
    ReadIndexedLines(path, kIqOffsetFirst, kIqOffsetLast, [&](int32_t step, std::string_view value) {
      const size_t comma = value.find(',');
      int16_t i = 0, q = 0;
      if (comma == std::string_view::npos || !ReadInt16(value.substr(0, comma), i) ||
          !ReadInt16(value.substr(comma + 1), q))
        return false;
      record_->iqOffsetI[size_t(step - kIqOffsetFirst)] = i;
      record_->iqOffsetQ[size_t(step - kIqOffsetFirst)] = q;
      return true;
    });
  record_->Status(CalGroup::IqOffset).on = 1;
}

void TCal::WriteIqOffset() {
  std::vector<std::string> lines;
  for (int step = kIqOffsetFirst; step <= kIqOffsetLast; ++step) {
    const size_t k = size_t(step - kIqOffsetFirst);
    lines.push_back(std::to_string(step) + "=" + std::to_string(record_->iqOffsetI[k]) + "," +
                    std::to_string(record_->iqOffsetQ[k]));
  }
  WriteCalLines(SysFilePath("IqOffset.cal"), lines);
}

void TCal::DeleteIqOffset() { DeleteCalFile(SysFilePath("IqOffset.cal")); }

// ---- Gains ----

void TCal::DefaultGains() {
  ResetStatus(CalGroup::GainNarrow);
  ResetStatus(CalGroup::GainWide);
  for (auto& slots : record_->gains)
    for (GainTable& gain : slots) {
      gain.r0 = 0;
      gain.iqAtt.fill(0);
      gain.bbStepAmp.fill(0);
      gain.rfAtt.fill(0);
      gain.ifStepAmp.fill(0);
      for (int m = 0; m < kIfAttEntries; ++m) gain.ifAtt[size_t(m)] = 0.5 * m;
    }
}

void TCal::ReadGains() {
  DefaultGains();
  for (const GainFile& entry : kGainFiles) {
    const CalGroup group = entry.bandwidthClass == kWide ? CalGroup::GainWide : CalGroup::GainNarrow;
    const std::string path = CalHostPath(entry.name);
    if (!LookFor(group, entry.marker, path)) continue;
    KeyedCalFile file;
    if (!file.Load(path)) continue;
    GainTable& gain = record_->gains[size_t(entry.bandwidthClass)][size_t(entry.slot)];
    if (entry.slot <= 1) {
      // A new DAC code or reference gain makes the self-calibrated deviation void.
      if (file.Has("CALDAC") && file.Text("CALDAC") != gain.calDacText) {
        gain.calDacText = file.Text("CALDAC");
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
    for (size_t i = 0; i < gain.iqAtt.size(); ++i) gain.iqAtt[i] = file.Real(WholeKey("IQATT_", int(i) * 5), gain.iqAtt[i]);
    for (size_t i = 0; i < gain.bbStepAmp.size(); ++i)
      gain.bbStepAmp[i] = file.Real(WholeKey("BBSTEPAMP_", int(i) * 10), gain.bbStepAmp[i]);
    for (size_t i = 0; i < gain.rfAtt.size(); ++i) gain.rfAtt[i] = file.Real(WholeKey("RFATT_", int(i) * 5), gain.rfAtt[i]);
    for (size_t i = 0; i < gain.ifStepAmp.size(); ++i)
      gain.ifStepAmp[i] = file.Real(WholeKey("IFSTEPAMP_", int(i) * 12), gain.ifStepAmp[i]);
    for (int m = 0; m < kIfAttEntries; ++m) gain.ifAtt[size_t(m)] = 0.5 * m - file.Real(HalfKey("IFATT_", m), 0);
  }
  record_->Status(CalGroup::GainNarrow).on = 1;
  record_->Status(CalGroup::GainWide).on = 1;
}

// ---- Flatness tables ----

bool TCal::ReadFineTable(CalGroup group, std::string_view marker, const std::string& hostPath, FineTable& table) {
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
  ReadFineTable(CalGroup::IqFlatness, "", CalHostPath("IqPhaseLinearity.cal"), record_->iqPhaseLinearity);
  ReadFineTable(CalGroup::IqFlatness, "@", CalHostPath("IqFlatness.cal"), record_->iqFlatness);
  record_->Status(CalGroup::IqFlatness).on = 1;
}

bool TCal::NewIfFormat() const { return CalFileExists(CalHostPath("If1_400FlatnessWide.cal")); }

void TCal::DefaultIfFlatness() {
  ResetStatus(CalGroup::IfFlatness);
  for (auto& kinds : record_->ifFlatness)
    for (auto& filters : kinds)
      for (FineTable& table : filters) table.fill(0);
}

void TCal::ReadIfFlatness() {
  DefaultIfFlatness();
  auto& tables = record_->ifFlatness;
  if (NewIfFormat()) {
    for (int c = 0; c < kBandwidthClasses; ++c)
      for (int k = 0; k < kFlatnessKinds; ++k) {
        if (c == kNarrow && k == kPhase) continue;
        auto& filters = tables[size_t(c)][size_t(k)];
        for (int f = 0; f < kIfFilters; ++f) {
          const std::string marker = k == kFlatness ? std::string(1, char('A' + f)) : std::string();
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
        std::array<double, kCoarseEntries> old{};
        const std::string path = CalHostPath("IF" + std::to_string(n + 1) + "Flatness" + kClassNames[c] + ".cal");
        if (LookFor(CalGroup::IfFlatness, std::string(1, char('1' + n)), path))
          ReadIndexedTable(path, kCoarseFirst, old, true);
        // IF1 serves the four filters of the first IF, IF2 and IF3 one each.
        const int firstFilter = n == 0 ? 0 : n + 3;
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

void TCal::ReadIfUserFlatness() {
  DefaultIfFineFlatness();
  const bool newFormat = NewIfFormat();
  for (int c = 0; c < kBandwidthClasses; ++c) {
    auto& kinds = record_->ifUserFlatness[size_t(c)];
    if (newFormat) {
      ReadFineTable(CalGroup::IfUserFlatness, "", SysFilePath(std::string("IfUserPhaseLinearity") + kClassNames[c] + ".cal"),
                    kinds[kPhase]);
      ReadFineTable(CalGroup::IfUserFlatness, "A", SysFilePath(std::string("IfUserFlatness") + kClassNames[c] + ".cal"),
                    kinds[kFlatness]);
    } else {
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
  const int lastBand = SingleRfModel() ? 1 : 3;
  for (int b = 1; b <= lastBand; ++b)
    for (const RfSection& section : kRfSections) {
      const std::string path = CalHostPath("RF" + std::to_string(b) + "Flatness" + section.suffix + ".cal");
      if (LookFor(CalGroup::RfFlatness, section.marker, path))
        ReadIndexedTable(path, 0, bands[size_t(b)][size_t(section.combination)], false);
    }
  // Combinations of several sections add the single sections' departures
  // from the table without attenuation.
  for (auto& tables : bands)
    for (int c = 0; c < kAttenuatorCombinations; ++c) {
      if ((c & (c - 1)) == 0) continue;  // none or a single section
      for (int i = 0; i < kRfFlatnessEntries; ++i) {
        const double t0 = tables[0][size_t(i)];
        double sum = t0;
        for (int bit = 1; bit < kAttenuatorCombinations; bit <<= 1)
          if (c & bit) sum += tables[size_t(bit)][size_t(i)] - t0;
        tables[size_t(c)][size_t(i)] = sum;
      }
    }
  record_->Status(CalGroup::RfFlatness).on = 1;
}

}  // namespace driver

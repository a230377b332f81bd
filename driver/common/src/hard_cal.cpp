// The calibration values and commands of the family-A board model by name.
#include "driver/hard_cal.h"

#include <cmath>
#include <optional>
#include <vector>

#include "driver/cal_commands.h"
#include "driver/named_settings.h"
#include "tavik/eng_format.h"
#include "tavik/number_format.h"
#include "tavik/text_helpers.h"

namespace driver {
namespace {

constexpr const char* kOffOn = "Off,On";

std::string OnOff(bool on) { return on ? "On" : "Off"; }
bool IsOn(const std::string& value) { return tavik::SameText(value, "On"); }

// A table group's switch: its reader when switched "On", else its defaults
// (none: other values do nothing).
struct GroupSwitch {
  const char* name;
  CalGroup group;
  void (TCal::*read)();
  void (TCal::*fallback)();
  bool hasMarkers;
};

const GroupSwitch kSwitches[] = {
    {"SyntheTable", CalGroup::Synthe, &TCal::ReadSyntheTables, nullptr, true},
    {"DcOffset", CalGroup::DcOffset, &TCal::ReadDcOffset, &TCal::DefaultDcOffset, true},
    {"IqOffset", CalGroup::IqOffset, &TCal::ReadIqOffset, &TCal::DefaultIqOffset, true},
    {"GainOffset", CalGroup::GainWide, &TCal::ReadGains, &TCal::DefaultGains, true},
    {"BbFlatness", CalGroup::BbFlatness, &TCal::ReadBbFlatness, &TCal::DefaultBbFlatness, true},
    {"IqFlatness", CalGroup::IqFlatness, &TCal::ReadIqFlatness, &TCal::DefaultIqFlatness, true},
    {"IfFactoryFlatness", CalGroup::IfFlatness, &TCal::ReadIfFlatness, &TCal::DefaultIfFlatness, true},
    {"IfFlatness", CalGroup::IfFlatness, &TCal::ReadIfFlatness, &TCal::DefaultIfFlatness, true},
    {"IfUserFlatness", CalGroup::IfUserFlatness, &TCal::ReadIfUserFlatness, &TCal::DefaultIfFineFlatness, true},
    {"IfPhaseLinearity", CalGroup::IfUserFlatness, &TCal::ReadIfUserFlatness, &TCal::DefaultIfFineFlatness, true},
    {"RfFlatness", CalGroup::RfFlatness, &TCal::ReadRfFlatness, &TCal::DefaultRfFlatness, false},
};

// Names that only answer their marker texts. The calibration record keeps
// one set of markers per group, so the Narrow and per-band names answer
// those of their group.
struct MarkerName {
  const char* name;
  CalGroup group;
};
const MarkerName kMarkerNames[] = {
    {"GainOffsetNarrow", CalGroup::GainNarrow},       {"IfFactoryFlatnessNarrow", CalGroup::IfFlatness},
    {"IfFlatnessNarrow", CalGroup::IfFlatness},       {"IfUserFlatnessNarrow", CalGroup::IfUserFlatness},
    {"IfPhaseLinearityNarrow", CalGroup::IfUserFlatness}, {"Rf1Flatness", CalGroup::RfFlatness},
    {"Rf2Flatness", CalGroup::RfFlatness},            {"Rf3Flatness", CalGroup::RfFlatness},
};

// The centre offsets set by "Cal" + their name.
struct CenterOffsetName {
  const char* name;
  double CalRecord::*value;
};
const CenterOffsetName kCenterOffsets[] = {
    {"CalIOffset1M", &CalRecord::iOffset1M},         {"CalQOffset1M", &CalRecord::qOffset1M},
    {"CalIOffset500k", &CalRecord::iOffset500k},     {"CalQOffset500k", &CalRecord::qOffset500k},
    {"CalIqIOffset1M", &CalRecord::iqIOffset1M},     {"CalIqQOffset1M", &CalRecord::iqQOffset1M},
    {"CalIqIOffset500k", &CalRecord::iqIOffset500k}, {"CalIqQOffset500k", &CalRecord::iqQOffset500k},
};

}  // namespace

THardCal::THardCal(THard& hard, TCal& cal, SetupRecords& records)
    : hard_(hard), cal_(cal), records_(records), values_(BuildValues()) {}

bool THardCal::GetValue(const std::string& name, std::string& value) { return values_.Get(name, value); }

bool THardCal::SetValue(const std::string& name, const std::string& value, int32_t& status) {
  return values_.Set(name, value, status);
}

RegisterValues THardCal::BuildValues() {
  std::vector<RegisterValueRow> rows;
  auto markers = [this](CalGroup group) {
    return RegisterMeta{kUnitSuffix, {}, [this, group] {
                          const CalStatus& s = Status(group);
                          return s.expected + "," + s.found + "," + s.missing;
                        }};
  };
  rows.push_back({"Temperature", [this] { return tavik::FormatFloat("0.#", Record().boardTemperature); }});
  for (const GroupSwitch& sw : kSwitches) {
    RegisterValueRow row{sw.name, [this, group = sw.group] { return OnOff(Status(group).on != 0); },
                         [this, sw](const std::string& v) {
                           if (IsOn(v))
                             (cal_.*sw.read)();
                           else if (sw.fallback)
                             (cal_.*sw.fallback)();
                           return kValueWritten;
                         },
                         {{kItemsSuffix, kOffOn}}};
    if (sw.hasMarkers) row.meta.push_back(markers(sw.group));
    rows.push_back(std::move(row));
  }
  for (const MarkerName& m : kMarkerNames) rows.push_back({m.name, {}, {}, {markers(m.group)}});
  for (uint8_t CalRecord::*flag : {&CalRecord::calAutoCal, &CalRecord::calTrigDelayComp}) {
    const char* name = flag == &CalRecord::calAutoCal ? "CalAutoCal" : "CalTrigDelayComp";
    rows.push_back({name, [this, flag] { return OnOff(Record().*flag != 0); },
                    [this, flag](const std::string& v) {
                      Record().*flag = IsOn(v) ? 1 : 0;
                      return kValueWritten;
                    },
                    {{kItemsSuffix, kOffOn}}});
  }
  rows.push_back({"CalIfBoost", {}, [this](const std::string& v) {
                    const std::optional<long double> dB = tavik::TextToFloat(tavik::Trim(v));
                    if (!dB || !std::isfinite(static_cast<double>(*dB))) return kValueRefused;
                    SetIfBoost(static_cast<double>(*dB));
                    return kValueWritten;
                  }});
  for (const CenterOffsetName& c : kCenterOffsets) {
    rows.push_back({c.name, {}, [this, c](const std::string& v) {
                      Record().*c.value = static_cast<double>(tavik::EngToFloatDef(v, 0));
                      Status(CalGroup::CenterOffset).changed = 1;
                      cal_.WriteCenterOffset();
                      return kValueWritten;
                    }});
  }
  rows.push_back({"CalDcOffsetTable", {}, [this](const std::string& v) {
                    SetDcOffsetEntries(v);
                    return kValueWritten;
                  }});
  rows.push_back({"CalIqOffsetTable", {}, [this](const std::string& v) {
                    SetIqOffsetEntries(v);
                    return kValueWritten;
                  }});
  rows.push_back({"CalDefault", {}, [this](const std::string&) {
                    RestoreDefaults();
                    return kValueWritten;
                  }});
  rows.push_back({"SaveOcxoDac", {}, [this](const std::string&) {
                    Record().ocxoDac = static_cast<uint16_t>(hard_.Image().ocxoDac & 0xFFFF);
                    cal_.WriteOcxoDac();
                    return kValueWritten;
                  }});
  return RegisterValues(std::move(rows));
}

// The level picks the baseband step group whose entries all get the value.
void THardCal::SetDcOffsetEntries(const std::string& text) {
  const std::vector<std::string> fields = CommaFields(text);
  const int32_t level = tavik::StrToIntDef(fields[0], -31);
  const std::optional<int16_t> value = OffsetEntryOf(fields, 1);
  if (level >= kDcOffsetFirst && level <= kDcOffsetLast && value) {
    const StepGroup group = DcOffsetGroup(level);
    for (int step = group.first; step <= group.last; ++step)
      Record().dcOffset[static_cast<size_t>(step - kDcOffsetFirst)] = *value;
  }
  Status(CalGroup::DcOffset).changed = 1;
  cal_.WriteDcOffset();
}

void THardCal::SetIqOffsetEntries(const std::string& text) {
  const std::vector<std::string> fields = CommaFields(text);
  const std::optional<int16_t> i = OffsetEntryOf(fields, 1);
  const std::optional<int16_t> q = OffsetEntryOf(fields, 2);
  CalRecord& r = Record();
  for (size_t k = 0; k < r.iqOffsetI.size(); ++k) {
    if (i) r.iqOffsetI[k] = *i;
    if (q) r.iqOffsetQ[k] = *q;
  }
  Status(CalGroup::IqOffset).changed = 1;
  cal_.WriteIqOffset();
}

void THardCal::RestoreDefaults() {
  for (auto& byClass : Record().gains)
    for (GainTable& g : byClass) g.gainDeviation = 0;
  Status(CalGroup::GainNarrow).changed = 1;
  Status(CalGroup::GainWide).changed = 1;
  cal_.DeleteCenterOffset();
  cal_.ReadCenterOffset();
  cal_.DeleteDcOffset();
  cal_.ReadDcOffset();
  cal_.DeleteIqOffset();
  cal_.ReadIqOffset();
  cal_.DeleteIfUserFlatness();
  cal_.ReadIfUserFlatness();
}

}  // namespace driver

// The calibration values and commands of the family-B board model by name.
#include "familyb/hard_cal.h"

#include <cmath>
#include <exception>
#include <optional>
#include <vector>

#include "driver/cal_commands.h"
#include "driver/cal_table_files.h"
#include "driver/named_settings.h"
#include "familyb/hard.h"
#include "tavik/eng_format.h"
#include "tavik/number_format.h"
#include "tavik/text_helpers.h"

namespace driver::familyb {
namespace {

constexpr const char* kOffOn = "Off,On";

std::string OnOff(bool on) { return on ? "On" : "Off"; }
bool IsOn(const std::string& value) { return tavik::SameText(value, "On"); }
std::string Letters(const CalFileStatus& s) {
  return TextOf(s.Expected) + "," + TextOf(s.Loaded) + "," + TextOf(s.Missing);
}
std::string BandLetters(const CalBandFileStatus& s, int band) {
  return TextOf(s.Expected[band]) + "," + TextOf(s.Loaded[band]) + "," + TextOf(s.Missing[band]);
}

// A table's switch: its reader when switched "On", else its defaults (none:
// other texts do nothing).
struct TableSwitch {
  const char* name;
  CalSwitch CalRecord::*flags;
  CalFileStatus CalRecord::*files;
  void (TCal::*read)();
  void (TCal::*fallback)();
};

const TableSwitch kSwitches[] = {
    {"SyntheTable", &CalRecord::SyntheTableSwitch, &CalRecord::SyntheTableFiles, &TCal::ReadSyntheTables, nullptr},
    {"DcOffset", &CalRecord::DcOffsetSwitch, &CalRecord::DcOffsetFiles, &TCal::ReadDcOffset, &TCal::DefaultDcOffset},
    {"IqOffset", &CalRecord::IqOffsetSwitch, &CalRecord::IqOffsetFiles, &TCal::ReadIqOffset, &TCal::DefaultIqOffset},
    {"GainOffset", &CalRecord::GainOffsetSwitch, &CalRecord::GainOffsetFiles, &TCal::ReadGains, &TCal::DefaultGains},
    {"BbFlatness", &CalRecord::BbFlatnessSwitch, &CalRecord::BbFlatnessFiles, &TCal::ReadBbFlatness,
     &TCal::DefaultBbFlatness},
    {"IfFlatness", &CalRecord::IfFlatnessSwitch, &CalRecord::IfFlatnessFiles, &TCal::ReadIfFlatness,
     &TCal::DefaultIfFlatness},
    {"IfPhaseLinearity", &CalRecord::IfPhaseLinearitySwitch, &CalRecord::IfPhaseLinearityFiles,
     &TCal::ReadIfPhaseLinearity, &TCal::DefaultIfPhaseLinearity},
    {"RfFlatness", &CalRecord::RfFlatnessSwitch, &CalRecord::RfFlatnessFiles, &TCal::ReadRfFlatness,
     &TCal::DefaultRfFlatness},
};

}  // namespace

THardCal::THardCal(THard& hard, TCal& cal, TSetupRecord& current, TSetupRecord& hardware)
    : hard_(hard), cal_(cal), current_(current), hardware_(hardware), values_(BuildValues()) {}

HardState& THardCal::State() { return hard_.State(); }

bool THardCal::GetValue(const std::string& name, std::string& value) { return values_.Get(name, value); }

bool THardCal::SetValue(const std::string& name, const std::string& value, int32_t& status) {
  return values_.Set(name, value, status);
}

RegisterValues THardCal::BuildValues() {
  std::vector<RegisterValueRow> rows;
  rows.push_back({"Temperature", [this] { return tavik::FormatFloat("0.#", Record().Temperature); }});
  for (const TableSwitch& sw : kSwitches) {
    rows.push_back({sw.name, [this, sw] { return OnOff((Record().*sw.flags).On != 0); },
                    [this, sw](const std::string& v) {
                      if (IsOn(v))
                        (cal_.*sw.read)();
                      else if (sw.fallback)
                        (cal_.*sw.fallback)();
                      return kValueWritten;
                    },
                    {{kItemsSuffix, kOffOn}, {kUnitSuffix, {}, [this, sw] { return Letters(Record().*sw.files); }}}});
  }
  rows.push_back({"TavikGainOffset", {}, {}, {{kUnitSuffix, {}, [this] {
                                                return Letters(Record().GainOffsetAFiles);
                                              }}}});
  for (int n = 1; n <= 3; ++n) {
    const int band = kBandRf1 + n - 1;
    const std::string name = "TavikRf" + std::to_string(n) + "Flatness";
    rows.push_back({name, {}, {}, {{kUnitSuffix, {}, [this, band] { return BandLetters(Record().RfAttFiles, band); }}}});
    rows.push_back({name + "Fine", {}, {}, {{kUnitSuffix, {}, [this, band] {
                                               return BandLetters(Record().RfFineFiles, band);
                                             }}}});
  }
  rows.push_back({"CalAutoCal", [this] { return OnOff(Record().CalAutoCal != 0); },
                  [this](const std::string& v) {
                    Record().CalAutoCal = IsOn(v) ? 1 : 0;
                    return kValueWritten;
                  },
                  {{kItemsSuffix, kOffOn}}});
  rows.push_back({"CalIfBoost", {}, [this](const std::string& v) {
                    try {
                      const double dB = static_cast<double>(tavik::EngToFloatDef(v, 0));
                      if (!std::isfinite(dB)) return kConversionFailed;
                      SetIfBoost(dB);
                      return kValueWritten;
                    } catch (const std::exception&) {
                      return kConversionFailed;
                    }
                  }});
  for (size_t k = 0; k < kCenterOffsetKeys.size(); ++k) {
    rows.push_back({std::string("Cal") + kCenterOffsetKeys[k], {}, [this, k](const std::string& v) {
                      Record().CenterOffsetTable[k] = static_cast<double>(tavik::EngToFloatDef(v, 0));
                      Record().CenterOffsetChanged = 1;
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
  return RegisterValues(std::move(rows));
}

// The step picks the baseband step group whose entries all get the value;
// an entry without a value keeps its own.
void THardCal::SetDcOffsetEntries(const std::string& text) {
  const std::vector<std::string> fields = CommaFields(text);
  const int32_t step = tavik::StrToIntDef(fields[0], -31);
  const std::optional<int16_t> value = OffsetEntryOf(fields, 1);
  if (step >= kDcOffsetFirst && step < kDcOffsetFirst + kDcOffsetEntries && value) {
    const StepGroup group = DcOffsetGroup(step);
    for (int s = group.first; s <= group.last; ++s) Record().DcOffsetTable[s - kDcOffsetFirst] = *value;
  }
  Record().DcOffsetSwitch.Changed = 1;
  cal_.WriteDcOffset();
}

void THardCal::SetIqOffsetEntries(const std::string& text) {
  const std::vector<std::string> fields = CommaFields(text);
  const std::optional<int16_t> i = OffsetEntryOf(fields, 1);
  const std::optional<int16_t> q = OffsetEntryOf(fields, 2);
  CalRecord& r = Record();
  for (int k = 0; k < kIqOffsetEntries; ++k) {
    if (i) r.IqOffsetTableI[k] = *i;
    if (q) r.IqOffsetTableQ[k] = *q;
  }
  r.IqOffsetSwitch.Changed = 1;
  cal_.WriteIqOffset();
}

void THardCal::RestoreDefaults() {
  Record().GainCorrection = 0;
  Record().GainOffsetSwitch.Changed = 1;
  cal_.DefaultCenterOffset();
  cal_.WriteCenterOffset();
  cal_.ReadCenterOffset();
  cal_.DefaultDcOffset();
  cal_.WriteDcOffset();
  cal_.ReadDcOffset();
  cal_.DefaultIqOffset();
  cal_.WriteIqOffset();
  cal_.ReadIqOffset();
}

}  // namespace driver::familyb

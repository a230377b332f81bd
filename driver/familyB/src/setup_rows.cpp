// The settings of family B, one row each, in the order in which they are
// added to the setting table.
#include <algorithm>

#include "driver/setting_lines.h"
#include "driver/value_helpers.h"
#include "familyb/setup.h"
#include "tavik/eng_format.h"
#include "tavik/rounding.h"
#include "tavik/text_helpers.h"

namespace driver::familyb {
namespace {

using Row = SettingRow<TSetup>;
using Field = uint8_t& (*)(TSetup&);

double Number(const std::string& text) { return static_cast<double>(tavik::EngToFloatDef(text, 0)); }
int32_t Integer(const std::string& text) { return tavik::StrToIntDef(text, 0); }

}  // namespace

// The record field of each row is reached through the setup's record.
#define FIELD(f) [](TSetup& s) -> uint8_t& { return s.R().f; }
#define STORE_NUMBER(f) [](TSetup& s, const std::string& t) { s.R().f = Number(t); }
#define STORE_INTEGER(f) [](TSetup& s, const std::string& t) { s.R().f = Integer(t); }

std::vector<SettingRow<TSetup>> TSetup::BuildRows() const {
  const SetupProfile& p = host_.profile;
  const bool single = p.hardware == "KTV410" || p.hardware == "MZR410";
  std::vector<Row> rows;

  rows.push_back({.name = "Band",
                  .lines = {{kItemsSuffix, single ? "Cal,IQ,RF,Baseband" : "Cal,IQ,RF3,RF2,RF1,Baseband"}},
                  .defaultValue = single ? "RF" : "RF1",
                  .alsoAccepted = {"RF", "RF1"},
                  .codes = {{"Baseband", kBandBaseband}, {"RF1", kBandRf1}, {"RF2", kBandRf2}, {"RF3", kBandRf3},
                            {"IQ", kBandIq}, {"Cal", kBandCal}},
                  .codeField = FIELD(Band),
                  .grant = [](TSetup&, const std::string& t) {
                    return tavik::SameText(t, "RF") ? std::string("RF1") : t;
                  },
                  .followUp = [](TSetup& s) { s.BandChanged(); }});
  rows.push_back({.name = "InputCoupling",
                  .lines = {{kFullItemsSuffix, "AC,DC"}},
                  .defaultValue = "AC",
                  .codes = setting_lines::InputCouplingCodes(),
                  .codeField = FIELD(InputCoupling)});
  rows.push_back({.name = "FFTPoints",
                  .lines = {{kRangeSuffix, "INT,1024,1024"}, {kItemsSuffix, "1024"}},
                  .defaultValue = "1024",
                  .store = [](TSetup& s, const std::string&) { s.R().FFTPoints = 1024; }});
  rows.push_back({.name = "CenterFrequency",
                  .lines = {{kRangeSuffix, "ENG,0,3.5e9"},
                            {kStepRangeSuffix, "ENG,0.1,100.0e6"},
                            {kStepSuffix, "100.0e3"},
                            {kUnitSuffix, "Hz"}},
                  .defaultValue = "1.5G",
                  .grant = [](TSetup& s, const std::string& t) { return s.GrantCenterFrequency(t); },
                  .store = STORE_NUMBER(CenterFrequency)});
  rows.push_back({.name = "FrequencyOffset",
                  .lines = setting_lines::FrequencyOffset(),
                  .defaultValue = "0",
                  .accept = Acceptance::EngNumber,
                  .store = STORE_NUMBER(FrequencyOffset)});
  rows.push_back({.name = "Span",
                  .lines = {{kRangeSuffix, p.receiver.rfSpanRange}, {kItemsSuffix, p.receiver.rfSpanItems}, {kUnitSuffix, "Hz"}},
                  .defaultValue = p.receiver.rfSpanItems.substr(0, p.receiver.rfSpanItems.find(',')),
                  .accept = Acceptance::Anything,
                  .grant = [](TSetup& s, const std::string& t) { return s.GrantSpan(t); },
                  .store =
                      [](TSetup& s, const std::string& t) {
                        s.R().Span = Number(t);
                        s.R().BBSpan = s.R().Span;
                      },
                  .followUp = [](TSetup& s) { s.SpanChanged(); }});
  rows.push_back({.name = "ReferenceLevel",
                  .lines = {{kRangeSuffix, "INT,-51,30"}, {kStepRangeSuffix, "INT,1,1"}, {kStepSuffix, "1"}, {kUnitSuffix, "dBm"}},
                  .defaultValue = "0",
                  .accept = Acceptance::Anything,
                  .grant = [](TSetup& s, const std::string& t) { return s.GrantReferenceLevel(t); },
                  .store = STORE_INTEGER(ReferenceLevel),
                  .followUp =
                      [](TSetup& s) {
                        if (s.MixerMode() && s.R().Band >= kBandRf1 && s.R().Band != kBandIq) s.settings_.Reapply("RFAtt");
                      }});
  rows.push_back({.name = "LevelOffset",
                  .lines = setting_lines::LevelOffset(),
                  .defaultValue = "0",
                  .accept = Acceptance::EngNumber,
                  .store = STORE_NUMBER(LevelOffset)});
  rows.push_back({.name = "ReferenceOsc",
                  .lines = {{kItemsSuffix, "Int,Ext"}},
                  .defaultValue = "Int",
                  .codes = setting_lines::ReferenceOscCodes(),
                  .codeField = FIELD(ReferenceOsc)});
  rows.push_back({.name = "FrameUpdate",
                  .lines = {{kItemsSuffix, "Max,Min"}},
                  .defaultValue = "Max",
                  .codes = setting_lines::FrameUpdateCodes(),
                  .codeField = FIELD(FrameUpdate),
                  .followUp =
                      [](TSetup& s) {
                        UpdateDerived(s.R());
                        s.WriteTimingLines();
                      }});
  rows.push_back({.name = "BlockSize",
                  .lines = setting_lines::BlockSize(p.maxBlockSize),
                  .defaultValue = "1",
                  .accept = Acceptance::Anything,
                  .grant = [](TSetup& s, const std::string& t) { return s.GrantBlockSize(t); },
                  .store = STORE_INTEGER(BlockSize),
                  .followUp = [](TSetup& s) { s.settings_.Reapply("TriggerTimes"); }});
  rows.push_back({.name = "TriggerSource",
                  .lines = {{kFullItemsSuffix, p.iqTrigger ? "Ext,IF,IQ" : "Ext,IF"}},
                  .defaultValue = "IF",
                  .codes = setting_lines::TriggerSourceCodes(),
                  .codeField = FIELD(TriggerSource),
                  .followUp =
                      [](TSetup& s) {
                        s.settings_.Reapply("TriggerDomain");
                        s.settings_.Reapply("TriggerSlope");
                        s.UpdateTriggerItems();
                      }});
  rows.push_back({.name = "Trigger",
                  .lines = {{kItemsSuffix, "Auto,Normal,Never"}},
                  .defaultValue = "Auto",
                  .codes = {{"Auto", 0}, {"Normal", 1}, {"Quick", 2}, {"Delayed", 3}, {"QuickDelayed", 4},
                            {"Timeout", 5}, {"Interval", 6}, {"QuickInterval", 7}, {"Never", 8}},
                  .codeField = FIELD(Trigger),
                  .followUp =
                      [](TSetup& s) {
                        s.settings_.Reapply("BlockSize");
                        s.UpdateTriggerItems();
                      }});
  rows.push_back({.name = "TriggerCount",
                  .lines = {{kItemsSuffix, "Off,On"}},
                  .defaultValue = "On",
                  .codes = setting_lines::OffOnCodes(),
                  .codeField = FIELD(TriggerCount),
                  .followUp = [](TSetup& s) { s.UpdateTriggerTimesRange(); }});
  rows.push_back({.name = "TriggerTimes",
                  .lines = setting_lines::TriggerTimes(),
                  .defaultValue = "1",
                  .accept = Acceptance::Anything,
                  .grant = [](TSetup& s, const std::string& t) { return s.GrantTriggerTimes(t); },
                  .store = STORE_INTEGER(TriggerTimes)});
  rows.push_back({.name = "TriggerInterval",
                  .lines = setting_lines::TenSteps("INT", "s"),
                  .defaultValue = "60",
                  .accept = Acceptance::Anything,
                  .grant =
                      [](TSetup&, const std::string& t) {
                        const int32_t v = tavik::StrToIntDef(t, 60);
                        return std::to_string(v <= 0 ? 1 : std::min(v, 3600));
                      },
                  .store = STORE_INTEGER(TriggerInterval)});
  rows.push_back({.name = "TriggerDomain",
                  .lines = {{kFullItemsSuffix, "Freq,Time"}},
                  .defaultValue = "Freq",
                  .codes = setting_lines::TriggerDomainCodes(),
                  .codeField = FIELD(TriggerDomain),
                  .grant =
                      [](TSetup& s, const std::string& t) {
                        return s.R().TriggerSource == 2 ? t : std::string("Time");
                      },
                  .followUp = [](TSetup& s) { s.UpdateTriggerItems(); }});
  rows.push_back({.name = "TriggerSlope",
                  .lines = {{kFullItemsSuffix, setting_lines::kSlopeItems}},
                  .defaultValue = "Rise",
                  .codes = setting_lines::TriggerSlopeCodes(),
                  .codeField = FIELD(TriggerSlope)});
  rows.push_back({.name = "TriggerPosition",
                  .lines = setting_lines::TenSteps("FLT", "%"),
                  .defaultValue = "50",
                  .accept = Acceptance::Anything,
                  .grant =
                      [](TSetup&, const std::string& t) {
                        return tavik::FloatToEng(std::clamp<long double>(tavik::EngToFloatDef(t, 0), 0, 100));
                      },
                  .store = STORE_NUMBER(TriggerPosition)});
  rows.push_back({.name = "TriggerDelayed",
                  .lines = {{kStepRangeSuffix, "ENG,80u,80u"}, {kStepSuffix, "80u"}, {kUnitSuffix, "s"}},
                  .defaultValue = "0",
                  .accept = Acceptance::Anything,
                  .grant =
                      [](TSetup& s, const std::string& t) {
                        return s.GrantQuantisedTime("TriggerDelayed", s.R().FramePeriod, t);
                      },
                  .store = STORE_NUMBER(TriggerDelayed)});
  rows.push_back({.name = "TriggerTimeout",
                  .lines = {{kStepRangeSuffix, "ENG,80u,80u"}, {kStepSuffix, "80u"}, {kUnitSuffix, "s"}},
                  .defaultValue = "0",
                  .accept = Acceptance::Anything,
                  .grant =
                      [](TSetup& s, const std::string& t) {
                        return s.GrantQuantisedTime("TriggerTimeout", s.R().UnitPeriod, t);
                      },
                  .store = STORE_NUMBER(TriggerTimeout)});
  const std::pair<const char*, Field> switches[] = {
      {"ADOEnable", FIELD(ADOEnable)}, {"IQOEnable", FIELD(IQOEnable)}, {"FrequencyReverse", FIELD(FrequencyReverse)}};
  for (const auto& [name, field] : switches)
    rows.push_back({.name = name,
                    .lines = {{kItemsSuffix, "Off,On"}},
                    .defaultValue = std::string(name) == "FrequencyReverse" ? "Off" : "On",
                    .codes = setting_lines::OffOnCodes(),
                    .codeField = field});
  rows.push_back({.name = "Manual",
                  .lines = {{kFullItemsSuffix, "Mixer,RFAtt"}},
                  .defaultValue = "Mixer",
                  .codes = setting_lines::ManualCodes(),
                  .codeField = FIELD(Manual),
                  .followUp =
                      [](TSetup& s) {
                        if (s.MixerMode()) {
                          setting_lines::ReapplyLevels(s.settings_, true);
                        } else {
                          // The attenuation Mixer mode derived is kept.
                          s.settings_.Apply("RFAtt", std::to_string(s.R().RFAtt));
                          s.settings_.Reapply("ReferenceLevel");
                        }
                        s.UpdateRanges();
                      }});
  rows.push_back({.name = "RFAtt",
                  .lines = {{kUnitSuffix, "dB"}},
                  .defaultValue = "20",
                  .accept = Acceptance::Anything,
                  .grant = [](TSetup& s, const std::string& t) { return s.GrantRfAtt(t); },
                  .store = STORE_INTEGER(RFAtt),
                  .followUp =
                      [](TSetup& s) {
                        if (!s.MixerMode()) s.settings_.Reapply("ReferenceLevel");
                        s.UpdateRanges();
                      }});
  rows.push_back({.name = "MixerLevel",
                  .lines = {{kRangeSuffix, "INT,-25,-5"},
                            {kItemsSuffix, p.receiver.coarseRfEverywhere ? "-5,-15,-25" : "-5,-10,-15,-20,-25"},
                            {kUnitSuffix, "dBm Nominal"}},
                  .defaultValue = "-25",
                  .accept = Acceptance::Anything,
                  .grant = [](TSetup& s, const std::string& t) { return s.GrantMixerLevel(t); },
                  .store = STORE_INTEGER(MixerLevel),
                  .followUp =
                      [](TSetup& s) {
                        if (s.MixerMode()) {
                          s.settings_.Reapply("ReferenceLevel");
                          s.settings_.Reapply("RFAtt");
                        }
                        s.UpdateRanges();
                      }});
  rows.push_back({.name = "SyntheShift",
                  .lines = {{kItemsSuffix, "Off,On"}},
                  .defaultValue = "Off",
                  .codes = setting_lines::OffOnCodes(),
                  .codeField = FIELD(SyntheShift),
                  .followUp = [](TSetup& s) { s.settings_.Reapply("CenterFrequency"); }});
  rows.push_back({.name = "IFTriggerLevel",
                  .lines = setting_lines::TenSteps("INT", "%"),
                  .defaultValue = "10",
                  .accept = Acceptance::Anything,
                  .grant = [](TSetup&, const std::string& t) { return std::to_string(RoundedWithin(tavik::EngToFloatDef(t, 0), 1, 100)); },
                  .store = STORE_INTEGER(IFTriggerLevel)});
  rows.push_back({.name = "InternalTriggerLevel",
                  .lines = setting_lines::TenSteps("INT", "dBfs"),
                  .defaultValue = "-40",
                  .accept = Acceptance::Anything,
                  .grant = [](TSetup&, const std::string& t) { return std::to_string(RoundedWithin(tavik::EngToFloatDef(t, 0), -40, 0)); },
                  .store = STORE_INTEGER(InternalTriggerLevel)});
  return rows;
}

#undef FIELD
#undef STORE_NUMBER
#undef STORE_INTEGER

}  // namespace driver::familyb

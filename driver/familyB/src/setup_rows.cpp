// The settings of family B, one row each, in the order in which they are
// added to the setting table.
#include <algorithm>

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

const std::vector<SettingCode> kOffOn = {{"Off", 0}, {"On", 1}};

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
                  .grant = [](TSetup&, const std::string& t) { return t == "RF" ? std::string("RF1") : t; },
                  .followUp = [](TSetup& s) { s.BandChanged(); }});
  rows.push_back({.name = "InputCoupling",
                  .lines = {{kFullItemsSuffix, "AC,DC"}},
                  .defaultValue = "AC",
                  .codes = {{"AC", 0}, {"DC", 1}},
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
                  .lines = {{kRangeSuffix, "ENG,-100G,100G"},
                            {kStepRangeSuffix, "ENG,0.1,1G"},
                            {kStepSuffix, "1G"},
                            {kUnitSuffix, "Hz"}},
                  .defaultValue = "0",
                  .accept = Acceptance::EngNumber,
                  .store = STORE_NUMBER(FrequencyOffset)});
  rows.push_back({.name = "Span",
                  .lines = {{kRangeSuffix, p.rfSpanRange}, {kItemsSuffix, p.rfSpanItems}, {kUnitSuffix, "Hz"}},
                  .defaultValue = p.rfSpanItems.substr(0, p.rfSpanItems.find(',')),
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
                  .lines = {{kRangeSuffix, "FLT,-200,200"},
                            {kStepRangeSuffix, "FLT,1,1"},
                            {kStepSuffix, "1"},
                            {kScrollSuffix, "0.1"},
                            {kUnitSuffix, "dB"}},
                  .defaultValue = "0",
                  .accept = Acceptance::EngNumber,
                  .store = STORE_NUMBER(LevelOffset)});
  rows.push_back({.name = "ReferenceOsc",
                  .lines = {{kItemsSuffix, "Int,Ext"}},
                  .defaultValue = "Int",
                  .codes = {{"Int", 0}, {"Ext", 1}},
                  .codeField = FIELD(ReferenceOsc)});
  rows.push_back({.name = "FrameUpdate",
                  .lines = {{kItemsSuffix, "Max,Min"}},
                  .defaultValue = "Max",
                  .codes = {{"Max", 1}, {"Min", 0}},
                  .codeField = FIELD(FrameUpdate),
                  .followUp =
                      [](TSetup& s) {
                        UpdateDerived(s.R());
                        s.WriteTimingLines();
                      }});
  rows.push_back({.name = "BlockSize",
                  .lines = {{kRangeSuffix, "INT,1," + std::to_string(p.maxBlockSize)},
                            {kStepRangeSuffix, "INT,10,10"},
                            {kStepSuffix, "10"},
                            {kScrollSuffix, "1"},
                            {kUnitSuffix, "frame"}},
                  .defaultValue = "1",
                  .accept = Acceptance::Anything,
                  .grant = [](TSetup& s, const std::string& t) { return s.GrantBlockSize(t); },
                  .store = STORE_INTEGER(BlockSize),
                  .followUp = [](TSetup& s) { s.settings_.Reapply("TriggerTimes"); }});
  rows.push_back({.name = "TriggerSource",
                  .lines = {{kFullItemsSuffix, p.iqTrigger ? "Ext,IF,IQ" : "Ext,IF"}},
                  .defaultValue = "IF",
                  .codes = {{"IF", 0}, {"Ext", 1}, {"IQ", 2}},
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
                  .codes = kOffOn,
                  .codeField = FIELD(TriggerCount),
                  .followUp = [](TSetup& s) { s.UpdateTriggerTimesRange(); }});
  rows.push_back({.name = "TriggerTimes",
                  .lines = {{kRangeSuffix, "INT,1,500"}, {kStepRangeSuffix, "INT,10,10"}, {kStepSuffix, "10"},
                            {kScrollSuffix, "1"}},
                  .defaultValue = "1",
                  .accept = Acceptance::Anything,
                  .grant = [](TSetup& s, const std::string& t) { return s.GrantTriggerTimes(t); },
                  .store = STORE_INTEGER(TriggerTimes)});
  rows.push_back({.name = "TriggerInterval",
                  .lines = {{kStepRangeSuffix, "INT,10,10"}, {kStepSuffix, "10"}, {kScrollSuffix, "1"},
                            {kUnitSuffix, "s"}},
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
                  .codes = {{"Freq", 0}, {"Time", 1}},
                  .codeField = FIELD(TriggerDomain),
                  .grant =
                      [](TSetup& s, const std::string& t) {
                        return s.R().TriggerSource == 2 ? t : std::string("Time");
                      },
                  .followUp = [](TSetup& s) { s.UpdateTriggerItems(); }});
  rows.push_back({.name = "TriggerSlope",
                  .lines = {{kFullItemsSuffix, "Rise,Fall,Rise/Fall,Fall/Rise"}},
                  .defaultValue = "Rise",
                  .codes = {{"Rise", 0}, {"Fall", 1}, {"Rise/Fall", 2}, {"Fall/Rise", 3}},
                  .codeField = FIELD(TriggerSlope)});
  rows.push_back({.name = "TriggerPosition",
                  .lines = {{kStepRangeSuffix, "FLT,10,10"}, {kStepSuffix, "10"}, {kScrollSuffix, "1"},
                            {kUnitSuffix, "%"}},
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
                    .codes = kOffOn,
                    .codeField = field});
  rows.push_back({.name = "Manual",
                  .lines = {{kFullItemsSuffix, "Mixer,RFAtt"}},
                  .defaultValue = "Mixer",
                  .codes = {{"Mixer", 1}, {"RFAtt", 0}},
                  .codeField = FIELD(Manual),
                  .followUp =
                      [](TSetup& s) {
                        if (s.MixerMode()) {
                          s.LevelsChanged();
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
                            {kItemsSuffix, p.coarseRfEverywhere ? "-5,-15,-25" : "-5,-10,-15,-20,-25"},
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
                  .codes = kOffOn,
                  .codeField = FIELD(SyntheShift),
                  .followUp = [](TSetup& s) { s.settings_.Reapply("CenterFrequency"); }});
  rows.push_back({.name = "IFTriggerLevel",
                  .lines = {{kStepRangeSuffix, "INT,10,10"}, {kStepSuffix, "10"}, {kScrollSuffix, "1"},
                            {kUnitSuffix, "%"}},
                  .defaultValue = "10",
                  .accept = Acceptance::Anything,
                  .grant = [](TSetup&, const std::string& t) { return std::to_string(RoundedWithin(t, 1, 100)); },
                  .store = STORE_INTEGER(IFTriggerLevel)});
  rows.push_back({.name = "InternalTriggerLevel",
                  .lines = {{kStepRangeSuffix, "INT,10,10"}, {kStepSuffix, "10"}, {kScrollSuffix, "1"},
                            {kUnitSuffix, "dBfs"}},
                  .defaultValue = "-40",
                  .accept = Acceptance::Anything,
                  .grant = [](TSetup&, const std::string& t) { return std::to_string(RoundedWithin(t, -40, 0)); },
                  .store = STORE_INTEGER(InternalTriggerLevel)});
  return rows;
}

#undef FIELD
#undef STORE_NUMBER
#undef STORE_INTEGER

}  // namespace driver::familyb

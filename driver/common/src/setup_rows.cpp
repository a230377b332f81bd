// The settings of the family-A drivers, one row each, in the order in which
// they are added to the setting table.
#include <algorithm>

#include "driver/setting_lines.h"
#include "driver/setup.h"
#include "driver/value_helpers.h"
#include "tavik/eng_format.h"
#include "tavik/rounding.h"
#include "tavik/text_helpers.h"

namespace driver {
namespace {

using Row = SettingRow<TSetup>;
using Lines = std::vector<std::pair<std::string, std::string>>;

// Unreadable text becomes 0 in both helpers. Number understands engineering notation such as
// "1.5G".
double Number(const std::string& text) { return static_cast<double>(tavik::EngToFloatDef(text, 0)); }
// Integer doesn't go through the engineering reader, so a store that uses it relies on its grant
// having produced a plain whole number.
int32_t Integer(const std::string& text) { return tavik::StrToIntDef(text, 0); }

// A whole number: rounded, ties to even, then limited.
std::string RoundedText(const std::string& requested, int32_t low, int32_t high) {
  // With limits 1 and 100, "2.5" gives "2", "3.5" gives "4" and "150" gives "100". Unreadable text
  // starts as 0 and is then limited, here to "1".
  return std::to_string(RoundedWithin(tavik::EngToFloatDef(requested, 0), low, high));
}

}  // namespace

// A row's functions build on each other: grant turns the request into the text to use, store or
// codeField puts it into the record, and followUp brings dependent settings up to date from that
// record. The lambdas capture nothing and reach the object through their TSetup argument, so a new
// row must do the same with whatever state it needs.
std::vector<SettingRow<TSetup>> TSetup::BuildRows() const {
  const bool single = SingleRfModel();
  const std::string rf = single ? "RF" : "RF1";
  std::vector<Row> rows;

  // The first RF band is called "RF" on single-RF models and "RF1" on the others, and the default
  // and the code list must use the same name. alsoAccepted lets both spellings in; the grant then
  // turns the foreign one into the name the code list knows.
  Row band{.name = "Band",
           .lines = {{kItemsSuffix, std::string("Cal100M,Cal25M,IQ,") + (single ? "RF," : "RF3,RF2,RF1,") + "Baseband"}},
           .defaultValue = rf,
           .alsoAccepted = {"RF", "RF1"},
           .codes = {{"Baseband", kBandBaseband}, {rf, kBandRf1}, {"RF2", kBandRf2}, {"RF3", kBandRf3},
                     {"IQ", kBandIq}, {"Cal25M", kBandCal25M}, {"Cal100M", kBandCal100M}},
           .codeField = [](TSetup& s) -> uint8_t& { return s.records_.setup.band; },
           .followUp = [](TSetup& s) { s.BandChanged(); }};
  // "RF" and "RF1" both name the first RF band, whatever the model calls it.
  band.grant = single ? +[](TSetup&, const std::string& t) { return tavik::SameText(t, "RF1") ? std::string("RF") : t; }
                      : +[](TSetup&, const std::string& t) { return tavik::SameText(t, "RF") ? std::string("RF1") : t; };
  // Band is built as a named object because its grant depends on the model. The unary plus in
  // front of each lambda turns it into a plain function pointer; without it the two branches would
  // have different types and the choice between them would not compile. On a single-RF model "RF1"
  // becomes "RF", on the others "RF" becomes "RF1", and either way the code is kBandRf1.
  rows.push_back(std::move(band));

  // Rows with codes have no store of their own: codeField returns a reference to the byte of the
  // record that takes the code.
  rows.push_back({.name = "InputCoupling",
                  .lines = {{kFullItemsSuffix, "AC,DC"}},
                  .defaultValue = "AC",
                  .codes = setting_lines::InputCouplingCodes(),
                  .codeField = [](TSetup& s) -> uint8_t& { return s.records_.setup.inputCoupling; }});

  // The size is fixed. The grant answers "1024" to every request and the store writes the same
  // constant, so the text and the record can't drift apart.
  rows.push_back({.name = "FFTPoints",
                  .lines = {{kRangeSuffix, "INT,1024,1024"}, {kItemsSuffix, "1024"}},
                  .defaultValue = "1024",
                  .grant = [](TSetup&, const std::string&) { return std::string("1024"); },
                  .store = [](TSetup& s, const std::string&) { s.records_.setup.fftPoints = 1024; }});

  // No range line is given here, since the limits depend on other settings; GrantCenterFrequency
  // applies them to each request.
  rows.push_back({.name = "CenterFrequency",
                  .lines = {{kStepSuffix, "100.0e3"}, {kUnitSuffix, "Hz"}},
                  .defaultValue = "1.5G",
                  .grant = [](TSetup& s, const std::string& t) { return s.GrantCenterFrequency(t); },
                  .store = [](TSetup& s, const std::string& t) { s.records_.setup.centerFrequency = Number(t); },
                  .followUp =
                      [](TSetup& s) {
                        // Only RF bands have their derived frequencies worked out here, and only
                        // after the store, because the derivation starts from the centre frequency
                        // in the record. On other bands the step does nothing.
                        if (IsRfBand(s.records_.setup.band)) s.DeriveCenterFrequencies(s.records_.setup, true);
                      }});

  // There is no grant, so a readable number is not limited by this row. LevelOffset works the same
  // way.
  rows.push_back({.name = "FrequencyOffset",
                  .lines = setting_lines::FrequencyOffset(),
                  .defaultValue = "0",
                  .accept = Acceptance::EngNumber,
                  .store = [](TSetup& s, const std::string& t) { s.records_.setup.frequencyOffset = Number(t); }});

  // Anything is accepted, so a span that is not in the list still reaches GrantSpan, which settles
  // the value to use. On models with a receiver profile the lines and the default are replaced,
  // but these functions stay.
  rows.push_back({.name = "Span",
                  .lines = {{kRangeSuffix, "ENG,100,36e6"},
                            {kItemsSuffix, "36M,20M,10M,5M,2M,1M,500k,200k,100k,50k,20k,10k,5k,2k,1k,500,200,100"},
                            {kUnitSuffix, "Hz"}},
                  .defaultValue = "36M",
                  .accept = Acceptance::Anything,
                  .grant =
                      [](TSetup& s, const std::string& t) {
                        // The old span has to be saved here, because the store overwrites it
                        // before SpanChanged runs. Going from 36M to 10M leaves 36e6 in
                        // spanBefore_ and 10e6 in the record, the pair that ReceiverSpanRaised
                        // compares. Asking for the same span again makes the two equal.
                        s.spanBefore_ = s.records_.setup.span;
                        return s.GrantSpan(t);
                      },
                  .store = [](TSetup& s, const std::string& t) { s.records_.setup.span = Number(t); },
                  .followUp = [](TSetup& s) { s.SpanChanged(); }});

  rows.push_back({.name = "ReferenceLevel",
                  .lines = {{kUnitSuffix, "dBm"}},
                  .defaultValue = "0",
                  .grant = [](TSetup& s, const std::string& t) { return s.GrantReferenceLevel(t); },
                  .store = [](TSetup& s, const std::string& t) { s.records_.setup.referenceLevel = Integer(t); },
                  .followUp =
                      [](TSetup& s) {
                        // In mixer mode the attenuation has to fit the reference level, so RFAtt
                        // goes through its rule again with the new level. Outside mixer mode the
                        // attenuation is left as it was set.
                        if (s.MixerMode()) s.settings_.Reapply("RFAtt");
                      }});

  rows.push_back({.name = "LevelOffset",
                  .lines = setting_lines::LevelOffset(),
                  .defaultValue = "0",
                  .accept = Acceptance::EngNumber,
                  .store = [](TSetup& s, const std::string& t) { s.records_.setup.levelOffset = Number(t); }});

  rows.push_back({.name = "ReferenceOsc",
                  .lines = {{kItemsSuffix, "Int,Ext"}},
                  .defaultValue = "Int",
                  .codes = setting_lines::ReferenceOscCodes(),
                  .codeField = [](TSetup& s) -> uint8_t& { return s.records_.setup.referenceOsc; }});

  // The frame period is derived from the record, so it is worked out again once the new
  // frameUpdate code is stored.
  rows.push_back({.name = "FrameUpdate",
                  .lines = {{kItemsSuffix, "Max,Min"}},
                  .defaultValue = "Max",
                  .codes = setting_lines::FrameUpdateCodes(),
                  .codeField = [](TSetup& s) -> uint8_t& { return s.records_.setup.frameUpdate; },
                  .followUp = [](TSetup& s) { s.DeriveFramePeriod(s.records_.setup, true); }});

  // The largest block size comes from the model and goes into the row's lines when the table is
  // built.
  rows.push_back({.name = "BlockSize",
                  .lines = setting_lines::BlockSize(model_.maxBlockSize),
                  .defaultValue = "1",
                  .grant = [](TSetup& s, const std::string& t) { return s.GrantBlockSize(t); },
                  .store = [](TSetup& s, const std::string& t) { s.records_.setup.blockSize = Integer(t); },
                  .followUp =
                      [](TSetup& s) {
                        // The block count is derived first, so that the rule for TriggerTimes, run
                        // next, finds both the new block size and the figures that follow from it.
                        s.DeriveBlockNum(s.records_.setup, true);
                        s.settings_.Reapply("TriggerTimes");
                      }});

  rows.push_back({.name = "TriggerSource",
                  .lines = {{kFullItemsSuffix, "Ext,IQ"}},
                  .defaultValue = "IQ",
                  .codes = setting_lines::TriggerSourceCodes(),
                  .codeField = [](TSetup& s) -> uint8_t& { return s.records_.setup.triggerSource; },
                  .followUp =
                      [](TSetup& s) {
                        // The lists and ranges are written for the new source before any dependent
                        // value is applied again.
                        s.WriteTriggerDomainItems();
                        s.WriteTriggerSlopeItems();
                        s.WriteIfTriggerLevelRange();
                        s.WriteInternalTriggerLevelRange();
                        s.WriteExternalTriggerLevelRange();
                        // The domain may no longer be allowed: if it was "Freq" and the source
                        // changes from IQ to Ext, its grant now answers "Time". Without this step
                        // the record would keep a domain that the new source can't use.
                        s.settings_.Reapply("TriggerDomain");
                        s.settings_.Reapply("TriggerSlope");
                      }});

  rows.push_back({.name = "Trigger",
                  .lines = {{kItemsSuffix, "Auto,Normal,Never"}},
                  .defaultValue = "Auto",
                  .codes = {{"Auto", 0}, {"Normal", 1}, {"Never", 2}},
                  .codeField = [](TSetup& s) -> uint8_t& { return s.records_.setup.triggerMode; },
                  .followUp =
                      [](TSetup& s) {
                        // The trigger mode affects more than the source does, so the source items
                        // and the position range are written again too, along with the lists and
                        // ranges that a change of source refreshes.
                        s.WriteTriggerSourceItems();
                        s.WriteTriggerDomainItems();
                        s.WriteTriggerSlopeItems();
                        s.WriteTriggerPositionRange();
                        s.WriteIfTriggerLevelRange();
                        s.WriteInternalTriggerLevelRange();
                        s.WriteExternalTriggerLevelRange();
                        // BlockSize goes last, so that its rule runs with the new mode stored and
                        // the trigger lines already up to date.
                        s.settings_.Reapply("BlockSize");
                      }});

  // Switching the count on or off only rewrites the range offered for TriggerTimes; the stored
  // number of times is not touched here.
  rows.push_back({.name = "TriggerCount",
                  .lines = {{kItemsSuffix, "Off,On"}},
                  .defaultValue = "On",
                  .codes = setting_lines::OffOnCodes(),
                  .codeField = [](TSetup& s) -> uint8_t& { return s.records_.setup.triggerCount; },
                  .followUp = [](TSetup& s) { s.WriteTriggerTimesRange(); }});

  // GrantTriggerTimes decides the value on each request, and a change of BlockSize sends the
  // present one through it again.
  rows.push_back({.name = "TriggerTimes",
                  .lines = setting_lines::TriggerTimes(),
                  .defaultValue = "1",
                  .grant = [](TSetup& s, const std::string& t) { return s.GrantTriggerTimes(t); },
                  .store = [](TSetup& s, const std::string& t) { s.records_.setup.triggerTimes = Integer(t); }});

  rows.push_back({.name = "TriggerDomain",
                  .lines = {{kFullItemsSuffix, "Freq,Time"}},
                  .defaultValue = "Time",
                  .codes = setting_lines::TriggerDomainCodes(),
                  .codeField = [](TSetup& s) -> uint8_t& { return s.records_.setup.triggerDomain; },
                  // Only the I/Q trigger looks at the spectrum.
                  .grant = [](TSetup& s, const std::string& t) {
                    // A "Freq" request with another source is turned into "Time" rather than
                    // refused. The result depends on triggerSource in the record, so the source
                    // must be stored before the domain is granted.
                    return s.records_.setup.triggerSource == 2 ? t : std::string("Time");
                  },
                  .followUp = [](TSetup& s) { s.WriteInternalTriggerLevelRange(); }});

  rows.push_back({.name = "TriggerSlope",
                  .lines = {{kFullItemsSuffix, setting_lines::kSlopeItems}},
                  .defaultValue = "Rise",
                  .codes = setting_lines::TriggerSlopeCodes(),
                  .codeField = [](TSetup& s) -> uint8_t& { return s.records_.setup.triggerSlope; }});

  // Limited but not rounded: "33.3" is kept, "120" becomes 100, and unreadable text becomes 0, not
  // the default of 50.
  rows.push_back({.name = "TriggerPosition",
                  .lines = setting_lines::TenSteps("FLT", "%"),
                  .defaultValue = "50",
                  .grant = [](TSetup&, const std::string& t) { return tavik::FloatToEng(std::clamp(Number(t), 0.0, 100.0)); },
                  .store = [](TSetup& s, const std::string& t) { s.records_.setup.triggerPosition = Number(t); }});

  rows.push_back({.name = "FrequencyReverse",
                  .lines = {{kItemsSuffix, "Off,On"}},
                  .defaultValue = "Off",
                  .codes = setting_lines::OffOnCodes(),
                  .codeField = [](TSetup& s) -> uint8_t& { return s.records_.setup.frequencyReverse; }});

  // ManualChanged runs after codeField has taken the new code, so it works from the new
  // manualMode.
  rows.push_back({.name = "Manual",
                  .lines = {{kFullItemsSuffix, "Mixer,RFAtt"}},
                  .defaultValue = "Mixer",
                  .codes = setting_lines::ManualCodes(),
                  .codeField = [](TSetup& s) -> uint8_t& { return s.records_.setup.manualMode; },
                  .followUp = [](TSetup& s) { s.ManualChanged(); }});

  // The list and the default of 25 apply to models without a receiver profile; the others get
  // their own list and a default of 20. GrantRfAtt serves both, and since anything is accepted it
  // must cope with values outside the list.
  rows.push_back({.name = "RFAtt",
                  .lines = {{kFullItemsSuffix, "50,45,40,35,30,25,20,15,10,5,0"}, {kUnitSuffix, "dB"}},
                  .defaultValue = "25",
                  .accept = Acceptance::Anything,
                  .grant = [](TSetup& s, const std::string& t) { return s.GrantRfAtt(t); },
                  .store = [](TSetup& s, const std::string& t) { s.records_.setup.rfAtt = Integer(t); },
                  .followUp = [](TSetup& s) { s.RfAttChanged(); }});

  // As with RFAtt, the accepted text is unchecked until the grant. A receiver profile replaces the
  // lines, so a change to this range doesn't reach those models.
  rows.push_back({.name = "MixerLevel",
                  .lines = {{kRangeSuffix, "INT,-25,0"}, {kItemsSuffix, "0,-5,-10,-15,-20,-25"}, {kUnitSuffix, "dBm Nominal"}},
                  .defaultValue = "-25",
                  .accept = Acceptance::Anything,
                  .grant = [](TSetup& s, const std::string& t) { return s.GrantMixerLevel(t); },
                  .store = [](TSetup& s, const std::string& t) { s.records_.setup.mixerLevel = Integer(t); },
                  .followUp = [](TSetup& s) { s.MixerLevelChanged(); }});

  // The lowest value is 1, so a request for "0" is stored as 1.
  rows.push_back({.name = "IFTriggerLevel",
                  .lines = setting_lines::TenSteps("INT", "%"),
                  .defaultValue = "10",
                  .grant = [](TSetup&, const std::string& t) { return RoundedText(t, 1, 100); },
                  .store = [](TSetup& s, const std::string& t) { s.records_.setup.ifTriggerLevel = Integer(t); }});

  // The limits are negative, so unreadable text, read as 0, lands at the top of the range and not
  // at the default of -40. "-12.5" becomes -12, the even neighbour.
  rows.push_back({.name = "InternalTriggerLevel",
                  .lines = setting_lines::TenSteps("INT", "dBfs"),
                  .defaultValue = "-40",
                  .grant = [](TSetup&, const std::string& t) { return RoundedText(t, -40, 0); },
                  .store = [](TSetup& s, const std::string& t) { s.records_.setup.internalTriggerLevel = Integer(t); }});

  rows.push_back({.name = "ExternalTriggerLevel",
                  .lines = {{kStepRangeSuffix, "FLT,0.1,0.1"}, {kStepSuffix, "0.1"}, {kScrollSuffix, "0.1"}, {kUnitSuffix, "V"}},
                  .defaultValue = "1.4",
                  .grant =
                      [](TSetup&, const std::string& t) {
                        // Limiting before rounding can't lead outside the range, because both
                        // limits are whole tenths: "2" becomes 1.5 and stays there.
                        const double volts = std::clamp(Number(t), -1.5, 1.5);
                        // Rounds to tenths of a volt by way of whole numbers: 1.27 becomes 12.7,
                        // then 13, then 1.3. A tie goes to the even tenth, so 0.25 gives 0.2.
                        // Dividing by 10.0 keeps the fraction even if the rounded value is an
                        // integer.
                        return tavik::FloatToEng(tavik::RoundHalfEven(volts * 10) / 10.0);
                      },
                  .store = [](TSetup& s, const std::string& t) { s.records_.setup.externalTriggerLevel = Number(t); }});

  // This row exists only on models without a receiver profile; AdaptRowsToReceiver takes it out
  // for the rest.
  rows.push_back({.name = "IFBandWidth",
                  .lines = {{kItemsSuffix, "Auto,Narrow,Wide"}},
                  .defaultValue = "Auto",
                  .codes = {{"Auto", 0}, {"Narrow", 1}, {"Wide", 2}},
                  .codeField = [](TSetup& s) -> uint8_t& { return s.records_.setup.ifBandWidth; }});
  // Has to come after the last row is added, because the adaptation looks rows up by name and
  // expects to find them. Models without a profile keep the table as built above.
  if (model_.receiver) AdaptRowsToReceiver(rows);
  return rows;
}

}  // namespace driver

// The settings of the family-A models with the newer board set: family A's
// setting table and record with the receiver of family B (its bands, spans,
// centre-frequency split, reference level, RF attenuation and mixer level).
#include <algorithm>
#include <cstdio>

#include "driver/setup.h"
#include "driver/value_helpers.h"
#include "tavik/eng_format.h"

namespace driver {
namespace {

using Row = SettingRow<TSetup>;

constexpr double kSpanRaisingCounter = 15e6;

// Text that can't be read as a number counts as 0, so a bad request goes into the receiver's
// limiting functions as 0 instead of being refused here.
long double Number(const std::string& text) { return tavik::EngToFloatDef(text, 0); }

// Range(-30, 20) gives "INT,-30,20". The longest result, with two 11-character numbers, needs 28
// bytes with its terminator, so the buffer never cuts it short.
std::string Range(int32_t low, int32_t high) {
  char text[48];
  std::snprintf(text, sizeof text, "INT,%d,%d", low, high);
  return text;
}

// The name must belong to a row already in the table, because the search result is dereferenced at
// once. The reference lasts only until the vector is changed.
Row& RowNamed(std::vector<Row>& rows, const char* name) {
  return *std::find_if(rows.begin(), rows.end(), [name](const Row& row) { return row.name == name; });
}

}  // namespace

// Needs a model with a receiver profile. Assigning lines or codes replaces the whole list of a
// row, while its accept, grant, store and followUp stay as BuildRows set them.
void TSetup::AdaptRowsToReceiver(std::vector<Row>& rows) const {
  const receiver::Profile& p = *model_.receiver;
  const bool single = SingleRfModel();
  Row& band = RowNamed(rows, "Band");
  band.lines = {{kItemsSuffix, std::string("Cal,IQ,") + (single ? "RF," : "RF3,RF2,RF1,") + "Baseband"}};
  band.codes = {{"Baseband", kBandBaseband}, {single ? "RF" : "RF1", kBandRf1}, {"RF2", kBandRf2},
                {"RF3", kBandRf3},           {"IQ", kBandIq},                   {"Cal", kBandCal}};

  Row& span = RowNamed(rows, "Span");
  span.lines = {{kRangeSuffix, p.rfSpanRange}, {kItemsSuffix, p.rfSpanItems}, {kUnitSuffix, "Hz"}};
  // The first item offered is the default: a list starting "36M,20M" gives "36M". With a single
  // item find returns npos, and substr then takes the whole text.
  span.defaultValue = p.rfSpanItems.substr(0, p.rfSpanItems.find(','));

  Row& rfAtt = RowNamed(rows, "RFAtt");
  // Only the starting list; WriteReceiverRfAttRange writes the items again to suit the band and
  // the mode.
  rfAtt.lines = {{kFullItemsSuffix, receiver::kFineRfAttItems}, {kUnitSuffix, "dB"}};
  rfAtt.defaultValue = "20";

  // The top is -5 here, not the 0 of the common row. The default of -25 is left alone, as it lies
  // within both ranges.
  RowNamed(rows, "MixerLevel").lines = {
      {kRangeSuffix, "INT,-25,-5"}, {kItemsSuffix, receiver::kFineMixerLevelItems}, {kUnitSuffix, "dBm Nominal"}};

  // Kept to the end because erasing a row invalidates references to the rows from that place on,
  // and the steps above work through such references.
  std::erase_if(rows, [](const Row& row) { return row.name == "IFBandWidth"; });
}

// Code 5 has no band of its own here; it goes with the baseband.
receiver::Band TSetup::ReceiverBand(uint8_t band) const {
  switch (band) {
    case kBandBaseband:
    case kBandCal25M: return receiver::Band::Baseband;
    case kBandRf1: return receiver::Band::Rf1;
    case kBandRf2: return receiver::Band::Rf2;
    case kBandRf3: return receiver::Band::Rf3;
    case kBandIq: return receiver::Band::Iq;
    case kBandCal: return receiver::Band::Cal;
    // An unknown code becomes None rather than an error, so callers need no check before they pass
    // the band on.
    default: return receiver::Band::None;
  }
}

// A copy of the levels at the moment of the call, so the record must be up to date first. The
// values are matched by position, not by name.
receiver::Levels TSetup::ReceiverLevels() const {
  const TSetupRecord& r = records_.setup;
  return {MixerMode(), r.referenceLevel, r.mixerLevel, r.rfAtt};
}

// ---- Rules ----

std::string TSetup::ReceiverCenterFrequency(const std::string& requested) const {
  // The limits depend on the band and span in the record, so both must be stored before a centre
  // frequency is granted.
  const TSetupRecord& r = records_.setup;
  return tavik::FloatToEng(receiver::CenterFrequencyWithin(*model_.receiver, ReceiverBand(r.band), r.span, Number(requested)));
}

std::string TSetup::ReceiverReferenceLevel(const std::string& requested) const {
  const receiver::Band band = ReceiverBand(records_.setup.band);
  return std::to_string(receiver::ReferenceLevelWithin(*model_.receiver, band, ReceiverLevels(), Number(requested)));
}

std::string TSetup::ReceiverRfAtt(const std::string& requested) const {
  const receiver::Band band = ReceiverBand(records_.setup.band);
  // Without an RF path the request is ignored and the present text is handed back, so the setting
  // keeps its value.
  if (receiver::NoRfPath(band)) return settings_.Value("RFAtt");
  return std::to_string(receiver::RfAttFor(*model_.receiver, band, ReceiverLevels(), Number(requested)));
}

std::string TSetup::ReceiverMixerLevel(const std::string& requested) const {
  const receiver::Band band = ReceiverBand(records_.setup.band);
  if (receiver::NoRfPath(band)) return settings_.Value("MixerLevel");
  return std::to_string(receiver::MixerLevelWithin(*model_.receiver, band, Number(requested)));
}

// Works on the record passed in, which need not be the object's own. Both parts come from one
// split and are written together so that they stay in step with centerFrequency.
void TSetup::ReceiverSplit(TSetupRecord& r) const {
  const receiver::Tuning t = receiver::SplitCenterFrequency(*model_.receiver, ReceiverBand(r.band), r.centerFrequency, false);
  r.dcCenterFrequency = t.dc;
  r.bbCenterFrequency = t.bb;
}

// A span that rises to the widest spans counts as a change of the trigger
// geometry: the digital IF board takes its part of the setup again.
void TSetup::ReceiverSpanRaised() {
  TSetupRecord& r = records_.setup;
  if (CompareCoarse(spanBefore_, kSpanRaisingCounter) > 0 && CompareCoarse(r.span, kSpanRaisingCounter) <= 0)
    r.changeCounter = NextChangeCount(r.changeCounter);
}

// ---- Meta lines ----

void TSetup::WriteReceiverReferenceLevelRange() {
  const TSetupRecord& r = records_.setup;
  const receiver::Band band = ReceiverBand(r.band);
  // These limits hold for each band that is neither I/Q nor RF; the branches below replace only
  // what differs, so I/Q keeps the upper limit of 20.
  int32_t low = -30, high = 20, step = model_.receiver->basebandLevelStep;
  if (band == receiver::Band::Iq) {
    low = -10, step = 10;
  } else if (receiver::IsRf(band)) {
    step = 1;
    // Outside mixer mode the window follows the attenuation: 20 dB gives -30 to 15, and 0 dB gives
    // -50 to -5. At 50 dB the upper limit would be 45 and is cut to 30.
    low = MixerMode() ? receiver::MixerModeLevelFloor(*model_.receiver, band, r.mixerLevel)
                      : std::max(r.rfAtt - 50, -50);
    high = MixerMode() ? 30 : std::min(r.rfAtt - 5, 30);
  }
  settings_.Write("ReferenceLevel:_Range_", Range(low, high));
  // Equal bounds pin the step to one value, such as "INT,10,10" for I/Q.
  settings_.Write("ReferenceLevel:_Step_:_Range_", Range(step, step));
  settings_.Write("ReferenceLevel:_Step_", std::to_string(step));
}

void TSetup::WriteReceiverRfAttRange() {
  const TSetupRecord& r = records_.setup;
  const receiver::Band band = ReceiverBand(r.band);
  if (!receiver::IsRf(band)) {
    settings_.Write("RFAtt:_Range_", "INT");
    settings_.Write("RFAtt:_Items_", kNothingOffered);
  } else if (MixerMode()) {
    // In mixer mode the range shrinks to the present attenuation, for example "INT,20,20" with the
    // single item "20". It has to be written again whenever rfAtt changes.
    settings_.Write("RFAtt:_Range_", Range(r.rfAtt, r.rfAtt));
    settings_.Write("RFAtt:_Items_", std::to_string(r.rfAtt));
  } else {
    settings_.Write("RFAtt:_Range_", "INT,0,50");
    settings_.Write("RFAtt:_Items_", receiver::Coarse(*model_.receiver, band) ? receiver::kCoarseRfAttItems
                                                                              : receiver::kFineRfAttItems);
  }
}

void TSetup::WriteReceiverMixerLevelRange() {
  const receiver::Band band = ReceiverBand(records_.setup.band);
  const bool offered = receiver::IsRf(band) && MixerMode();
  // Worked out for every band, but it only decides the list when the mixer level is offered, that
  // is on an RF band in mixer mode.
  const bool coarse = receiver::Coarse(*model_.receiver, band);
  settings_.Write("MixerLevel:_Range_", offered ? "INT,-25,-5" : "INT");
  settings_.Write("MixerLevel:_Items_", !offered ? kNothingOffered
                                        : coarse ? receiver::kCoarseMixerLevelItems
                                                 : receiver::kFineMixerLevelItems);
}

}  // namespace driver

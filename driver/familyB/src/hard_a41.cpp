// The digital down-converter A41 of the KTV410/KTV460: registers by name,
// the initial values, the span flatness tables and the A41 part of a setup.
#include "familyb/hard_a41.h"

#include "familyb/hard.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "driver/cal_files.h"
#include "driver/value_helpers.h"
#include "hard_fields.h"
#include "tavik/eng_format.h"
#include "tavik/text_helpers.h"

namespace driver::familyb {

using driver::hard::FieldChoice;
using driver::hard::Integer;
using driver::hard::Real;

namespace {

enum Dt { kFreq1, kFreq2, kFreq3, kFreq4, kSync, kDecReg, kGf, kShiftReg, kOutm, kOuts };
constexpr const char* kDtNames[] = {"A41DtFreq1", "A41DtFreq2", "A41DtFreq3",    "A41DtFreq4", "A41DtSync",
                                    "A41DtDecReg", "A41DtGf",   "A41DtShiftReg", "A41DtOutm",  "A41DtOuts"};
constexpr int32_t kDtAddresses[] = {0xF30000, 0xF30002, 0xF30004, 0xF30006, 0xF30008,
                                    0xF3000A, 0xF3000C, 0xF3000E, 0xF30010, 0xF30012};
static_assert(std::size(kDtNames) == std::size(A41State{}.Dt) && std::size(kDtAddresses) == std::size(kDtNames));
constexpr int32_t kTrigLevelAddress = 0xF50000;
constexpr int32_t kMiscAddress = 0xF60000;
constexpr int32_t kBoardControlAddress = 0xFF0000;
constexpr uint32_t kBoardSettleMs = 100;

constexpr uint16_t kMiscInitial = 0xFC60;
constexpr uint16_t kOutputDdfBit = 1u << 0;
constexpr uint16_t kFilterBandShift = 7, kFilterBandMask = 7u << kFilterBandShift;
constexpr uint16_t kSysSyncBit = 1u << 10, kDdfStartBit = 1u << 13, kDdfResetBit = 1u << 14;
constexpr uint8_t kFrameUpdateMax = 1;

constexpr double kMixerClock = 51.2e6;
constexpr double kWordScale = 268435456.0;  // 2^28
constexpr double kIfOffset = 13.2e6;

// The low-byte codes of the decimation and shift registers by span text.
struct SpanCodeText {
  const char* text;
  uint16_t decimation, shift;
};
constexpr SpanCodeText kSpanCodes[] = {{"15M", 2, 5}, {"10M", 3, 4}, {"5M", 4, 3}, {"2M", 5, 2}};
constexpr SpanCodeText kOtherSpanCode = {"1M", 6, 1};

// The decimation and shift codes, and the filter band, of a baseband span.
struct SpanFilter {
  double span;
  uint16_t decimation, shift, band;
};
constexpr SpanFilter kSpanFilters[] = {{20e6, 2, 5, 6}, {15e6, 2, 5, 6}, {10e6, 3, 4, 5}, {5e6, 4, 3, 4},
                                       {2e6, 5, 2, 3},  {1e6, 6, 1, 2},  {500e3, 6, 1, 1}};
constexpr SpanFilter kOtherSpanFilter = {0, 6, 1, 0};

// The span flatness table of each span that has one.
constexpr double kFlatnessSpans[] = {20e6, 10e6, 5e6};

bool Same(double a, double b) { return CompareCoarse(a, b) == 0; }

const SpanFilter& FilterOf(double bbSpan) {
  for (const SpanFilter& f : kSpanFilters)
    if (Same(bbSpan, f.span)) return f;
  return kOtherSpanFilter;
}

uint16_t WithLowByte(uint16_t word, uint16_t low) { return static_cast<uint16_t>((word & 0xFF00) | (low & 0xFF)); }

const std::vector<FieldChoice>& MiscChoices() {
  static const std::vector<FieldChoice> choices = {
    {"A41MiscOutputSel", 0, 1, {"DT", "DDF"}, {{"DT", 0}}, 1, "DT,DDF"},
    {"A41MiscAdInputEna", 6, 1, {"Disable", "Enable"}, {{"Enable", 1}}, 0, "Enable,Disable"},
    {"A41MiscDtSysSync", 10, 1, {"Sync", "Normal"}, {{"Normal", 1}}, 0, "Normal,Sync"},
    {"A41MiscDtAccSync", 11, 1, {"Sync", "Normal"}, {{"Normal", 1}}, 0, "Normal,Sync"},
    {"A41MiscDtGainSync", 12, 1, {"Sync", "Normal"}, {{"Normal", 1}}, 0, "Normal,Sync"},
    {"A41MiscDdfStart", 13, 1, {"Start", "Normal"}, {{"Start", 0}}, 1, "Normal,Start"},
    {"A41MiscDdfReset", 14, 1, {"Reset", "Normal"}, {{"Reset", 0}}, 1, "Normal,Reset"},
  };
  return choices;
}

// A step read as engineering text and written as an integer (default 1).
RegisterValueRow StepRow(const std::string& name, uint16_t& step) {
  return {name + kStepSuffix, [&step] { return tavik::FloatToEng(step); },
          [&step](const std::string& v) {
            step = static_cast<uint16_t>(tavik::StrToIntDef(v, 1));
            return kValueWritten;
          }};
}

// A coefficient register of the filter chain by table selector.
int32_t CoefficientAddress(uint32_t selector) {
  switch (selector) {
    case 177: return 0xF20000;
    case 179: return 0xF20002;
    case 181: return 0xF20004;
    case 183: return 0xF20006;
    default: return static_cast<int32_t>(selector);
  }
}

static_assert(alignof(A41State) <= kDigitalSideAlignment);

std::unique_ptr<THardBoard> MakeA41(BoardHost host, void* state) {
  return std::make_unique<TA41Board>(host, *static_cast<A41State*>(state));
}

}  // namespace

const BoardSet kKtv460Boards{kDigitalSideOffset + sizeof(A41State), MakeA41, kKtv460HardCal};

TA41Board::TA41Board(BoardHost host, A41State& state) : host_(host), st_(state), values_(BuildValues()) {}

bool TA41Board::GetValue(const std::string& name, std::string& value) { return values_.Get(name, value); }

bool TA41Board::SetValue(const std::string& name, const std::string& value, int32_t& status) {
  return values_.Set(name, value, status);
}

bool TA41Board::MixerWord(double hz, int32_t& word) {
  const double w = std::floor(hz * kWordScale / kMixerClock);
  if (!(w >= -2147483648.0 && w <= 2147483647.0)) return false;
  word = static_cast<int32_t>(w);
  return true;
}

bool TA41Board::MixerWrites(double hz, std::vector<IoWrite>& writes) {
  int32_t word = 0;
  if (!MixerWord(hz, word)) {
    if (host_.log) host_.log->Log("TA41Board: the mixer word of " + tavik::FloatToEng(hz) + " Hz leaves 32 bits");
    return false;
  }
  const auto w = static_cast<uint32_t>(word);
  SetDt(kFreq1, static_cast<uint16_t>(w & 0xFF), writes);
  SetDt(kFreq2, static_cast<uint16_t>((w >> 8) & 0xFF), writes);
  SetDt(kFreq3, static_cast<uint16_t>((w >> 16) & 0xFF), writes);
  SetDt(kFreq4, static_cast<uint16_t>((w >> 24) & 0x0F), writes);
  return true;
}

void TA41Board::SetDt(int index, uint16_t value, std::vector<IoWrite>& writes) {
  st_.Dt[index].Value = value;
  writes.push_back({kDtAddresses[index], value});
}

RegisterValues TA41Board::BuildValues() {
  std::vector<RegisterValueRow> rows;
  A41State* st = &st_;
  rows.push_back({"A41MixerFreq", [st] { return tavik::FloatToEng(st->MixerFreq); },
                  [this](const std::string& v) {
                    st_.MixerFreq = Real(v);
                    std::vector<IoWrite> writes;
                    if (!MixerWrites(st_.MixerFreq, writes)) return kMixerFailed;
                    Send(writes);
                    return kValueWritten;
                  },
                  hard::FixedMeta({{kRangeSuffix, "ENG,-25.6M,25.5M"}, {kStepRangeSuffix, "ENG,0.1,1M"},
                                   {kUnitSuffix, "Hz"}})});
  rows.push_back(hard::RealStepRow("A41MixerFreq", st->MixerFreqStep));
  rows.push_back({"A41TrigLevel", [st] { return std::to_string(st->TrigLevel); },
                  [this](const std::string& v) {
                    st_.TrigLevel = static_cast<uint16_t>(Integer(v));
                    Send({{kTrigLevelAddress, static_cast<uint16_t>(st_.TrigLevel & 0x3FFF)}});
                    return kValueWritten;
                  },
                  hard::FixedMeta({{kRangeSuffix, "HEX,0,16383"}, {kStepRangeSuffix, "HEX,1,256"}})});
  rows.push_back(StepRow("A41TrigLevel", st->TrigLevelStep));

  // The decimation and shift codes as span texts.
  struct CodeRow {
    const char* name;
    int reg;
    uint16_t SpanCodeText::*code;
  };
  for (const CodeRow& c : {CodeRow{"A41DtDec", kDecReg, &SpanCodeText::decimation},
                           CodeRow{"A41DtShift", kShiftReg, &SpanCodeText::shift}}) {
    rows.push_back({c.name,
                    [st, c] {
                      const uint16_t low = st->Dt[c.reg].Value & 0xFF;
                      for (const SpanCodeText& t : kSpanCodes)
                        if (low == t.*c.code) return std::string(t.text);
                      return std::string(kOtherSpanCode.text);
                    },
                    [this, c](const std::string& v) {
                      uint16_t code = kOtherSpanCode.*c.code;
                      for (const SpanCodeText& t : kSpanCodes)
                        if (tavik::SameText(v, t.text)) code = t.*c.code;
                      std::vector<IoWrite> writes;
                      SetDt(c.reg, WithLowByte(st_.Dt[c.reg].Value, code), writes);
                      Send(writes);
                      return kValueWritten;
                    },
                    hard::FixedMeta({{kItemsSuffix, "15M,10M,5M,2M,1M"}})});
  }
  for (const FieldChoice& field : MiscChoices())
    rows.push_back(hard::ChoiceRow(field, [st] { return uint32_t{st->Misc}; }, [this](uint32_t w) {
      st_.Misc = static_cast<uint16_t>(w);
      Send({{kMiscAddress, st_.Misc}});
    }));
  for (int r = 0; r < static_cast<int>(std::size(kDtNames)); ++r) {
    A41State::Register& reg = st->Dt[r];
    rows.push_back({kDtNames[r], [&reg] { return std::to_string(reg.Value); },
                    [this, r](const std::string& v) {
                      std::vector<IoWrite> writes;
                      SetDt(r, static_cast<uint16_t>(Integer(v)), writes);
                      Send(writes);
                      return kValueWritten;
                    },
                    hard::FixedMeta({{kRangeSuffix, "HEX,0,255"}, {kStepRangeSuffix, "HEX,1,1"}})});
    rows.push_back(StepRow(kDtNames[r], reg.Step));
  }
  rows.push_back({"A41Misc", [st] { return std::to_string(st->Misc); },
                  [this](const std::string& v) {
                    st_.Misc = static_cast<uint16_t>(Integer(v));
                    Send({{kMiscAddress, st_.Misc}});
                    return kValueWritten;
                  },
                  hard::FixedMeta({{kRangeSuffix, "HEX,0,65535"}, {kStepRangeSuffix, "HEX,1,256"}})});
  rows.push_back(StepRow("A41Misc", st->MiscStep));
  return RegisterValues(std::move(rows));
}

// ---- Initial values ----

void TA41Board::InitBoards() {
  InitA41Board();
  LoadFlatnessTables();
}

void TA41Board::InitA41Board() {
  Send({{kBoardControlAddress, 0}, {kBoardControlAddress, 16}});
  if (host_.clock) host_.clock->SleepMs(kBoardSettleMs);
  LoadCoefficientTables([this](const std::string& name) { return host_.cal.SysFilePath(name); },
                        st_.CoefficientStore, st_.TableStarts, host_.log);
  st_.Misc = kMiscInitial;
  st_.MiscStep = 1;
  st_.Dt[kOuts] = {66, 1};
  st_.TrigLevel = 304;
  st_.TrigLevelStep = 1;
  Send({{kMiscAddress, st_.Misc}, {kDtAddresses[kOuts], st_.Dt[kOuts].Value}, {kTrigLevelAddress, st_.TrigLevel}});
  st_.MixerFreqStep = 100e3;
  int32_t status = 0;
  values_.Set("A41MixerFreq", "0", status);
  std::vector<IoWrite> writes;
  for (const auto& [reg, value] : {std::pair{kSync, 8}, {kDecReg, 3}, {kGf, 0}, {kShiftReg, 4}, {kOutm, 4}}) {
    st_.Dt[reg].Step = 1;
    SetDt(reg, static_cast<uint16_t>(value), writes);
  }
  Send(writes);
}

// Lines "bin=value"; a negative bin counts from the top. Below the lowest
// and above the highest bin written each table takes that bin's value.
void TA41Board::LoadFlatnessTables() {
  for (auto& table : st_.Flatness) std::fill(std::begin(table), std::end(table), 0.0);
  for (size_t t = 0; t < std::size(kFlatnessFiles); ++t) {
    const std::string path = host_.cal.SysFilePath(kFlatnessFiles[t]);
    const auto lines = ReadTextLines(path);
    if (!lines) FailBoardLoad(host_.log, "cannot read " + path);
    double* table = st_.Flatness[t];
    int lowest = kFlatnessBins - 1, highest = 0;
    for (const std::string& line : *lines) {
      if (!line.empty() && (line[0] == ';' || line[0] == '#')) continue;
      const size_t equals = line.find('=');
      if (equals == std::string::npos) continue;
      int32_t bin = tavik::StrToIntDef(tavik::Trim(std::string_view(line).substr(0, equals)), kFlatnessBins);
      if (bin < -static_cast<int32_t>(kFlatnessBins / 2) || bin >= static_cast<int32_t>(kFlatnessBins)) continue;
      if (bin < 0) bin += kFlatnessBins;
      table[bin] = static_cast<double>(tavik::EngToFloatDef(tavik::Trim(std::string_view(line).substr(equals + 1)),
                                                            table[bin]));
      lowest = std::min(lowest, bin);
      highest = std::max(highest, bin);
    }
    std::fill(table, table + lowest, table[lowest]);
    std::fill(table + highest + 1, table + kFlatnessBins, table[highest]);
  }
}

void TA41Board::AddSpanFlatness(const TSetupRecord& setup, std::span<double> amplitude) const {
  for (size_t t = 0; t < std::size(kFlatnessSpans); ++t) {
    if (!Same(setup.BBSpan, kFlatnessSpans[t])) continue;
    const size_t n = std::min({amplitude.size(), kFlatnessBins, static_cast<size_t>(std::max(setup.FFTPoints, 0))});
    for (size_t i = 0; i < n; ++i) amplitude[i] += st_.Flatness[t][i];
  }
}

// ---- A setup ----

bool TA41Board::ApplySetup(bool force, const TSetupRecord& setup) {
  ApplySpanCode(force, setup);
  const bool mixed = ApplyMixer(force, setup);
  ApplyFilter(force, setup);
  ApplyTriggerLevel(force, setup);
  return mixed;
}

void TA41Board::ApplySpanCode(bool force, const TSetupRecord& setup) {
  if (!force && HardwareValid() && Same(setup.BBSpan, host_.hardware.BBSpan)) return;
  const int32_t start = CoefficientTableStart(st_.TableStarts, CoefficientSpanCode(setup.BBSpan));
  if (start < 0 || CoefficientTableStart(st_.TableStarts, "SPN500K") < 0) return;
  const SpanFilter& filter = FilterOf(setup.BBSpan);
  std::vector<IoWrite> writes;
  SetDt(kDecReg, WithLowByte(st_.Dt[kDecReg].Value, filter.decimation), writes);
  SetDt(kShiftReg, WithLowByte(st_.Dt[kShiftReg].Value, filter.shift), writes);
  const auto pulse = [&](uint16_t bit) {
    writes.push_back({kMiscAddress, static_cast<uint16_t>(st_.Misc & ~bit)});
    st_.Misc |= bit;
    writes.push_back({kMiscAddress, st_.Misc});
  };
  pulse(kSysSyncBit);
  Send(writes);
  writes.clear();
  pulse(kDdfResetBit);
  Send(writes);
  Send(CoefficientWrites(st_.CoefficientStore, start, CoefficientAddress));
  writes.clear();
  pulse(kDdfStartBit);
  Send(writes);
}

bool TA41Board::ApplyMixer(bool force, const TSetupRecord& setup) {
  const TSetupRecord& hw = host_.hardware;
  if (!force && HardwareValid() && setup.Band == hw.Band && Same(setup.BBSpan, hw.BBSpan) &&
      Same(setup.BBCenterFrequency, hw.BBCenterFrequency) && Same(setup.CenterFrequency, hw.CenterFrequency))
    return true;
  const bool rf = setup.Band == kBandRf1 || setup.Band == kBandRf2 || setup.Band == kBandRf3 || setup.Band == kBandCal;
  st_.MixerFreq = rf ? setup.BBCenterFrequency + kIfOffset : setup.CenterFrequency;
  std::vector<IoWrite> writes;
  if (!MixerWrites(st_.MixerFreq, writes)) return false;
  Send(writes);
  return true;
}

void TA41Board::ApplyFilter(bool force, const TSetupRecord& setup) {
  const TSetupRecord& hw = host_.hardware;
  if (!force && HardwareValid() && setup.FrameUpdate == hw.FrameUpdate && Same(setup.BBSpan, hw.BBSpan)) return;
  const uint16_t band = setup.FrameUpdate == kFrameUpdateMax ? 6 : FilterOf(setup.BBSpan).band;
  // CompareCoarse(a, b) is positive when a lies below b.
  const uint16_t ddf = CompareCoarse(setup.BBSpan, 1e6) > 0 ? kOutputDdfBit : 0;
  st_.Misc = static_cast<uint16_t>((st_.Misc & ~(kFilterBandMask | kOutputDdfBit)) | (band << kFilterBandShift) | ddf);
  Send({{kMiscAddress, st_.Misc}});
}

void TA41Board::ApplyTriggerLevel(bool force, const TSetupRecord& setup) {
  if (!force && HardwareValid() && setup.IFTriggerLevel == host_.hardware.IFTriggerLevel) return;
  st_.TrigLevel = static_cast<uint16_t>(int64_t{setup.IFTriggerLevel} * 8192 / 100);
  Send({{kTrigLevelAddress, st_.TrigLevel}});
}

}  // namespace driver::familyb

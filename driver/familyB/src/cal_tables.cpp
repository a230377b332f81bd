// The family-B calibration tables read from files: synthesizer tables, gains
// with their supplements, baseband, IF and RF flatness and IF phase
// linearity.
#include <algorithm>
#include <cstdio>
#include <limits>

#include "cal_status.h"
#include "driver/cal_files.h"
#include "familyb/cal.h"
#include "tavik/eng_format.h"

namespace driver::familyb {
namespace {

// The gain files of the bands that have them, with the letter that stands
// for them; only the first two have supplements.
struct GainFiles {
  int CalBandRows::*row;
  const char* file;
  const char* supplement;
  const char* letter;
};
constexpr GainFiles kGainFiles[] = {
    {&CalBandRows::baseband, "BBGain.cal", "BBGainA.cal", "B"},
    {&CalBandRows::rf1, "RF1Gain.cal", "RF1GainA.cal", "1"},
    {&CalBandRows::rf2, "RF2Gain.cal", nullptr, "2"},
    {&CalBandRows::rf3, "RF3Gain.cal", nullptr, "3"},
    {&CalBandRows::iq, "IQGain.cal", nullptr, "I"},
};

// The three RF bands: row, letter (also the number in the file names).
struct RfBand {
  int CalBandRows::*row;
  char letter;
};
constexpr RfBand kRfBands[] = {{&CalBandRows::rf1, '1'}, {&CalBandRows::rf2, '2'}, {&CalBandRows::rf3, '3'}};

std::string Key(const char* prefix, int value) { return prefix + std::to_string(value); }

std::string HalfDbKey(int halves) {
  char text[32];
  std::snprintf(text, sizeof text, "IFATT_%.1f", halves * 0.5);
  return text;
}

template <typename T, size_t N>
void Fill(T (&table)[N], T value) {
  std::fill(std::begin(table), std::end(table), value);
}

template <typename T, size_t N, size_t M>
void Fill(T (&table)[N][M], T value) {
  for (auto& row : table) Fill(row, value);
}

// An RF flatness file read into a row of kRfPoints entries, indexes moved up
// by shift. The index span read, none when the file cannot be read.
std::optional<IndexSpan> ReadRfFile(const std::string& path, int shift, double (&row)[kRfPoints]) {
  return ReadIndexedLines(path, -shift, kRfPoints - 1 - shift, [&](int32_t index, std::string_view value) {
    double& entry = row[index + shift];
    entry = static_cast<double>(tavik::EngToFloatDef(value, entry));
    return true;
  });
}

// RF3 files written for the band from 500 on give indexes up to 3000 only.
int Rf3Shift(const std::string& path) {
  const auto above =
      ReadIndexedLines(path, 3001, std::numeric_limits<int32_t>::max(), [](int32_t, std::string_view) { return true; });
  return above && above->any ? 0 : 500;
}

// A table of one file with edge filling: the file's letter is "@", and the
// table is in use whether or not the file exists.
void ReadFilledTableFile(const std::string& path, int32_t first, std::span<double> table, CalFileStatus& files,
                         CalSwitch& tableSwitch) {
  files = {};
  if (LookFor(files, "@", path)) ReadIndexedTable(path, first, table, true);
  tableSwitch.On = 1;
}

}  // namespace

// ---- Synthesizer tables ----

void TCal::ReadSyntheTables() {
  CalRecord& r = *record_;
  r.SyntheTableSwitch = {0, 1};
  r.SyntheTableFiles = {};
  SyntheEntry* tables[3] = {r.SyntheTable1, r.SyntheTable2, r.SyntheTable3};
  const int count = SingleRfModel() ? 1 : 3;
  for (int n = 1; n <= count; ++n) {
    const FileLetters letters = ReadSyntheTable(
        n, std::span<SyntheEntry>(tables[n - 1], kSynthePoints), n == 1 && HighBandModel(),
        [this](const std::string& name) { return SysFilePath(name); },
        [this](const std::string& name) { return CalHostPath(name); });
    AppendText(r.SyntheTableFiles.Expected, letters.expected);
    AppendText(r.SyntheTableFiles.Loaded, letters.loaded);
    AppendText(r.SyntheTableFiles.Missing, letters.missing);
  }
  r.SyntheTableSwitch.On = 1;
}

// ---- Gains ----

void TCal::DefaultGains() {
  CalRecord& r = *record_;
  ResetSwitch(r.GainOffsetSwitch);
  if (model_.ocxoDac) r.CalDacChanged = 1;
  Fill(r.GainR0, 0.0);
  Fill(r.GainIqAtt, 0.0);
  Fill(r.GainBbStepAmp, 0.0);
  for (auto& band : r.GainRfAtt) Fill(band, 0.0);
  Fill(r.GainIfStepAmp, 0.0);
  for (auto& band : r.GainIfAtt)
    for (int k = 0; k < kIfAttEntries; ++k) band[k] = 0.5 * k;  // nominal attenuation
}

void TCal::ReadGainFile(int row, const std::string& path) {
  CalRecord& r = *record_;
  KeyedCalFile file;
  file.Load(path);
  if (row == model_.rows.rf1) {
    // A new calibrator DAC text or reference level voids the self-calibrated correction.
    std::string text = file.Text("CALDAC").substr(0, kValueText - 1);
    if (text != TextOf(r.CalDacText)) {
      SetText(r.CalDacText, text);
      if (auto value = HexAfter0x(text)) r.CalDacValue = *value;
      r.GainCorrection = 0;
    }
    text = file.Text("RI").substr(0, kValueText - 1);
    if (text != TextOf(r.CalRefLevelText)) {
      SetText(r.CalRefLevelText, text);
      r.CalRefLevel = static_cast<double>(tavik::EngToFloatDef(text, r.CalRefLevel));
      r.GainCorrection = 0;
    }
  }
  r.GainR0[row] = file.Real("R0", r.GainR0[row]);
  for (int i = 0; i < 4; ++i) r.GainIqAtt[row][i] = file.Real(Key("IQATT_", 10 * i), r.GainIqAtt[row][i]);
  for (int i = 0; i < 3; ++i) r.GainBbStepAmp[row][i] = file.Real(Key("BBSTEPAMP_", 10 * i), r.GainBbStepAmp[row][i]);
  auto& rf = r.GainRfAtt[row];
  for (int q = 0; q < kRfAttRows; ++q) rf[q][0] = file.Real(Key("RFATT_", 10 * q), rf[q][0]);
  for (int i = 0; i < kRfFineRows; ++i) rf[0][i] = file.Real(Key("RFFINEATT_", 2 * i), rf[0][i]);
  for (int k = 0; k < 6; ++k) r.GainIfStepAmp[row][k] = file.Real(Key("IFSTEPAMP_", 10 * k), r.GainIfStepAmp[row][k]);
  for (int k = 0; k < kIfAttEntries; ++k) r.GainIfAtt[row][k] = 0.5 * k - file.Real(HalfDbKey(k), 0);
  // Combined settings: the attenuator's step plus the fine attenuator's.
  for (int q = 1; q < kRfAttRows; ++q)
    for (int i = 1; i < kRfFineRows; ++i) rf[q][i] = rf[q][0] + rf[0][i];
}

void TCal::ReadGainSupplement(int row, const std::string& path) {
  KeyedCalFile file;
  file.Load(path);
  auto& rf = record_->GainRfAtt[row];
  for (int q = 0; q < kRfAttRows; ++q)
    for (int i = 0; i < kRfFineRows; ++i) rf[q][i] = file.Real(Key("RFATT_", 10 * q + 2 * i), rf[q][i]);
}

void TCal::ReadGains() {
  CalRecord& r = *record_;
  DefaultGains();
  r.GainOffsetFiles = {};
  r.GainOffsetAFiles = {};
  const auto counts = [&](const GainFiles& files) {
    const int row = model_.rows.*files.row;
    if (SingleRfModel() && (row == model_.rows.rf2 || row == model_.rows.rf3)) return false;
    if (row == model_.rows.baseband) return r.BasebandInput != 0;
    if (row == model_.rows.iq) return r.IQInput != 0;
    return true;
  };
  for (const GainFiles& files : kGainFiles) {
    if (!counts(files)) continue;
    const std::string path = CalHostPath(files.file);
    if (LookFor(r.GainOffsetFiles, files.letter, path)) ReadGainFile(model_.rows.*files.row, path);
  }
  for (const GainFiles& files : kGainFiles) {
    if (!files.supplement || !counts(files)) continue;
    const std::string path = CalHostPath(files.supplement);
    if (LookFor(r.GainOffsetAFiles, files.letter, path)) ReadGainSupplement(model_.rows.*files.row, path);
  }
  if (model_.rows.cal >= 0) {
    const int from = model_.rows.rf1, to = model_.rows.cal;
    r.GainR0[to] = r.GainR0[from];
    std::copy(std::begin(r.GainIqAtt[from]), std::end(r.GainIqAtt[from]), r.GainIqAtt[to]);
    std::copy(std::begin(r.GainBbStepAmp[from]), std::end(r.GainBbStepAmp[from]), r.GainBbStepAmp[to]);
    std::copy(&r.GainRfAtt[from][0][0], &r.GainRfAtt[from][0][0] + kRfAttRows * kRfFineRows, &r.GainRfAtt[to][0][0]);
    std::copy(std::begin(r.GainIfStepAmp[from]), std::end(r.GainIfStepAmp[from]), r.GainIfStepAmp[to]);
    std::copy(std::begin(r.GainIfAtt[from]), std::end(r.GainIfAtt[from]), r.GainIfAtt[to]);
  }
  r.GainOffsetSwitch.On = 1;
}

// ---- Baseband and IF flatness, IF phase linearity ----

std::span<double> TCal::IfRange(double (&row)[kIfTableEntries]) const {
  return std::span<double>(row + (model_.ifFirst - kIfTableFirst), size_t(model_.ifLast - model_.ifFirst + 1));
}

void TCal::DefaultBbFlatness() {
  ResetSwitch(record_->BbFlatnessSwitch);
  Fill(record_->BbFlatnessTable, 0.0);
}

void TCal::ReadBbFlatness() {
  CalRecord& r = *record_;
  DefaultBbFlatness();
  ReadFilledTableFile(CalHostPath("BbFlatness.cal"), 0, r.BbFlatnessTable, r.BbFlatnessFiles, r.BbFlatnessSwitch);
}

void TCal::DefaultIfFlatness() {
  ResetSwitch(record_->IfFlatnessSwitch);
  Fill(record_->IfFlatnessTable, 0.0);
}

void TCal::ReadIfFlatness() {
  CalRecord& r = *record_;
  DefaultIfFlatness();
  r.IfFlatnessFiles = {};
  for (const RfBand& band : kRfBands) {
    const int row = model_.rows.*band.row;
    if (SingleRfModel() && band.letter != '1') continue;
    const std::string path = CalHostPath(std::string("IF") + band.letter + "Flatness.cal");
    if (LookFor(r.IfFlatnessFiles, std::string(1, band.letter), path))
      ReadIndexedTable(path, model_.ifFirst, IfRange(r.IfFlatnessTable[row]), true);
  }
  if (model_.rows.cal >= 0)
    std::copy(std::begin(r.IfFlatnessTable[model_.rows.rf1]), std::end(r.IfFlatnessTable[model_.rows.rf1]),
              r.IfFlatnessTable[model_.rows.cal]);
  r.IfFlatnessSwitch.On = 1;
}

void TCal::DefaultIfPhaseLinearity() {
  ResetSwitch(record_->IfPhaseLinearitySwitch);
  Fill(record_->IfPhaseLinearityTable, 0.0);
}

void TCal::ReadIfPhaseLinearity() {
  CalRecord& r = *record_;
  DefaultIfPhaseLinearity();
  ReadFilledTableFile(CalHostPath("IfPhaseLinearity.cal"), model_.ifFirst, IfRange(r.IfPhaseLinearityTable),
                      r.IfPhaseLinearityFiles, r.IfPhaseLinearitySwitch);
}

// ---- RF flatness ----

void TCal::DefaultRfFlatness() {
  ResetSwitch(record_->RfFlatnessSwitch);
  for (auto& band : record_->RfFlatnessTable) Fill(band, 0.0);
  for (auto& band : record_->RfFineFlatnessTable) Fill(band, 0.0);
}

void TCal::ReadRfFlatness() {
  CalRecord& r = *record_;
  DefaultRfFlatness();
  r.RfFlatnessFiles = {};
  r.RfAttFiles = {};
  r.RfFineFiles = {};
  const auto shiftOf = [&](const RfBand& band, const std::string& path) {
    return model_.rows.*band.row == model_.rows.rf3 ? Rf3Shift(path) : 0;
  };
  const auto bands = std::span(kRfBands).first(SingleRfModel() ? 1 : 3);

  // Attenuation 0 dB, with the high part of RF1 on the models that have it;
  // its values start every other attenuation row of the band.
  for (const RfBand& band : bands) {
    const int row = model_.rows.*band.row;
    const std::string letter(1, band.letter);
    const bool highPart = band.letter == '1' && HighBandModel();
    const std::string path = CalHostPath("RF" + letter + "Flatness.cal");
    const std::string upper = CalHostPath("RF1HFlatness.cal");
    AppendText(r.RfFlatnessFiles.Expected, highPart ? letter + "H" : letter);
    if (!CalFileExists(path)) {
      AppendText(r.RfFlatnessFiles.Missing, letter);
      if (highPart && !CalFileExists(upper)) AppendText(r.RfFlatnessFiles.Missing, "H");
      continue;
    }
    AppendText(r.RfFlatnessFiles.Loaded, letter);
    const auto span = ReadRfFile(path, shiftOf(band, path), r.RfFlatnessTable[row][0]);
    if (highPart) {
      if (span && span->any && span->high == kRfPoints - 1) {
        AppendText(r.RfFlatnessFiles.Loaded, "h");
      } else if (CalFileExists(upper)) {
        AppendText(r.RfFlatnessFiles.Loaded, "H");
        ReadRfFile(upper, 0, r.RfFlatnessTable[row][0]);
      } else {
        AppendText(r.RfFlatnessFiles.Missing, "H");
        continue;
      }
    }
    const auto& base = r.RfFlatnessTable[row][0];
    for (int q = 1; q < kRfAttRows; ++q) std::copy(std::begin(base), std::end(base), r.RfFlatnessTable[row][q]);
    for (auto& fine : r.RfFineFlatnessTable[row]) std::copy(std::begin(base), std::end(base), fine);
  }

  // The other attenuations; the fine attenuations of RF1.
  for (const RfBand& band : bands) {
    const int row = model_.rows.*band.row;
    const std::string n(1, band.letter);
    for (int q = 1; q < kRfAttRows; ++q) {
      const std::string path = CalHostPath("RF" + n + "Flatness" + std::to_string(10 * q) + ".cal");
      if (LookFor(r.RfAttFiles, row, std::string(1, char('A' + q - 1)), path))
        ReadRfFile(path, shiftOf(band, path), r.RfFlatnessTable[row][q]);
    }
    if (band.letter != '1') continue;
    for (int f = 1; f < kRfFineRows; ++f) {
      const std::string step = std::to_string(2 * f);
      const std::string path = CalHostPath("RF1Flatness" + step + ".cal");
      if (LookFor(r.RfFineFiles, row, step, path)) ReadRfFile(path, 0, r.RfFineFlatnessTable[row][f]);
    }
  }

  if (model_.rows.cal >= 0) {
    const int from = model_.rows.rf1, to = model_.rows.cal;
    std::copy(&r.RfFlatnessTable[from][0][0], &r.RfFlatnessTable[from][0][0] + kRfAttRows * kRfPoints,
              &r.RfFlatnessTable[to][0][0]);
    std::copy(&r.RfFineFlatnessTable[from][0][0], &r.RfFineFlatnessTable[from][0][0] + kRfFineRows * kRfPoints,
              &r.RfFineFlatnessTable[to][0][0]);
  }
  r.RfFlatnessSwitch.On = 1;
}

}  // namespace driver::familyb

#pragma once

// Helpers of the board model's register values: a bit field whose codes read
// as texts and are written from texts, and the parsing of written values.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "driver/named_settings.h"
#include "driver/register_values.h"
#include "tavik/eng_format.h"
#include "tavik/number_format.h"
#include "tavik/text_helpers.h"

namespace driver::hard {

// A field of `width` bits at `shift`: texts[code] is what each code reads
// as; a written text takes the code of its entry in writes (compared without
// regard to case), any other text the code `otherwise`.
struct FieldChoice {
  const char* name;
  uint32_t shift;
  uint32_t width;
  std::vector<const char*> texts;
  std::vector<std::pair<const char*, uint32_t>> writes;
  uint32_t otherwise;
  const char* items;
  const char* unit = nullptr;
  const char* range = nullptr;

  uint32_t Mask() const { return ((1u << width) - 1) << shift; }
  std::string Read(uint32_t word) const { return texts[(word & Mask()) >> shift]; }
  uint32_t CodeOf(const std::string& text) const {
    for (const auto& [word, code] : writes)
      if (tavik::SameText(word, text)) return code;
    return otherwise;
  }
  uint32_t Apply(uint32_t word, const std::string& text) const {
    return (word & ~Mask()) | ((CodeOf(text) << shift) & Mask());
  }
  std::vector<RegisterMeta> Meta() const {
    std::vector<RegisterMeta> meta{{kItemsSuffix, items}};
    if (unit) meta.push_back({kUnitSuffix, unit});
    if (range) meta.push_back({kRangeSuffix, range});
    return meta;
  }
};

// The fields of the RF control word (register 2) and the divider word's L
// step that both RF boards encode alike. Built on first use: a driver builds
// its units from the library's load hook, which may run before static
// initialisers.
inline const std::vector<FieldChoice>& CommonRf2Choices() {
  static const std::vector<FieldChoice> choices = {
    {"Rf2RefSw", 18, 1, {"Int", "Ext"}, {{"Int", 0}}, 1, "Int,Ext"},
    {"Rf2LocalPower", 17, 1, {"Off", "On"}, {{"On", 1}}, 0, "Off,On"},
    {"Rf2LocalAmpPower", 16, 1, {"Off", "On"}, {{"On", 1}}, 0, "Off,On"},
    {"Rf2Cal", 9, 1, {"Normal", "Cal"}, {{"Cal", 1}}, 0, "Normal,Cal"},
    {"Rf2BandSelect", 7, 2, {"Band1", "Band0", "Band23", "Band23"}, {{"Band0", 1}, {"Band1", 0}}, 3,
     "Band23,Band1,Band0"},
    {"Rf2YtoNoiseFilter", 6, 1, {"Off", "On"}, {{"On", 1}}, 0, "Off,On"},
    {"Rf2PllGain", 4, 2, {"2", "2", "1", "2"}, {{"1", 2}}, 1, "2,1"},
    {"Rf2YtoPllPol", 2, 2, {"Normal", "FreeRun", "FreeRun", "Inverse"}, {{"Normal", 0}, {"Inverse", 3}}, 2,
     "FreeRun,Inverse,Normal"},
    {"Rf2SyntheCounterReset", 0, 1, {"Normal", "Reset"}, {{"Normal", 0}}, 1, "Normal,Reset"},
  };
  return choices;
}
inline FieldChoice LStepChoice() {
  return {"Rf1LStep", 14, 2, {"16", "25", "20", "12"}, {{"16", 0}, {"25", 1}, {"20", 2}}, 3, "25,20,16,12"};
}

// The 63 IF attenuator items from "31.0" down to "0.0" in 0.5 dB steps.
inline std::string HalfDbItems() {
  std::string items;
  for (int half = 62; half >= 0; --half) {
    if (!items.empty()) items += ',';
    items += tavik::FormatFloat("0.0", half * 0.5);
  }
  return items;
}

// Fixed meta answers of a row.
inline std::vector<RegisterMeta> FixedMeta(std::initializer_list<std::pair<const char*, const char*>> lines) {
  std::vector<RegisterMeta> meta;
  for (const auto& [suffix, text] : lines) meta.push_back({suffix, text});
  return meta;
}

// A row for a field of a word that `load` reads and `store` writes.
inline RegisterValueRow ChoiceRow(const FieldChoice& field, std::function<uint32_t()> load,
                                  std::function<void(uint32_t)> store) {
  return RegisterValueRow{field.name, [field, load] { return field.Read(load()); },
                          [field, load, store](const std::string& v) {
                            store(field.Apply(load(), v));
                            return kValueWritten;
                          },
                          field.Meta()};
}

// A stored step, written as an engineering number kept as the nearest integer.
template <typename Step>
RegisterValueRow StepRow(const std::string& name, Step& step) {
  return RegisterValueRow{name + kStepSuffix, [&step] { return std::to_string(step); },
                          [&step](const std::string& v) {
                            const long double x = tavik::EngToFloatDef(v, 0);
                            step = static_cast<Step>(static_cast<int64_t>(x < 0 ? x - 0.5L : x + 0.5L));
                            return kValueWritten;
                          }};
}

// The same for a frequency step kept as a double.
inline RegisterValueRow RealStepRow(const std::string& name, double& step) {
  return RegisterValueRow{name + kStepSuffix, [&step] { return tavik::FloatToEng(step); },
                          [&step](const std::string& v) {
                            step = static_cast<double>(tavik::EngToFloatDef(v, 0));
                            return kValueWritten;
                          }};
}

inline int32_t Integer(const std::string& text) { return tavik::StrToIntDef(text, 0); }
inline double Real(const std::string& text) { return static_cast<double>(tavik::EngToFloatDef(text, 0)); }

// A number in its text as the value reads.
inline std::string Decimal(int64_t value) { return std::to_string(value); }

}  // namespace driver::hard

#pragma once

// Helpers of the board model's register values: a bit field whose codes read
// as texts and are written from texts, and the parsing of written values.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "driver/named_settings.h"
#include "driver/register_values.h"
#include "tavik/eng_format.h"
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
    return meta;
  }
};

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
inline RegisterValueRow StepRow(const std::string& name, uint32_t& step) {
  return RegisterValueRow{name + kStepSuffix, [&step] { return std::to_string(step); },
                          [&step](const std::string& v) {
                            const long double x = tavik::EngToFloatDef(v, 0);
                            step = static_cast<uint32_t>(static_cast<int64_t>(x < 0 ? x - 0.5L : x + 0.5L));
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

#include "driver/a40_model.h"

#include <algorithm>
#include <limits>

#include "driver/value_helpers.h"
#include "tavik/text_helpers.h"

namespace driver {

const A40Model& TwoClockA40() {
  static const A40Model model{
      .narrow = {51.2e6, 13.2e6,
                 {{"40M", 40e6, 2},        {nullptr, 36e6, 2},      {"20M", 20e6, 2},       {"10M", 10e6, 4},
                  {"5M", 5e6, 8},          {"2M", 2e6, 16},         {"1M", 1e6, 40},        {"500k", 500e3, 80},
                  {"200k", 200e3, 200},    {"100k", 100e3, 400},    {"50k", 50e3, 800},     {"20k", 20e3, 2000},
                  {"10k", 10e3, 4000},     {"5k", 5e3, 8000},       {"2k", 2e3, 20000},     {"1k", 1e3, 40000},
                  {"500", 500, 80000},     {"200", 200, 200000},    {"100", 100, 400000}},
                 {2, 4, 8, 16}},
      .wide = A40Rate{102.4e6, 26.4e6,
                      {{"40M", 40e6, 2},        {nullptr, 36e6, 2},        {"20M", 20e6, 4},      {"10M", 10e6, 8},
                       {"5M", 5e6, 16},         {"2M", 2e6, 40},           {"1M", 1e6, 80},       {"500k", 500e3, 160},
                       {"200k", 200e3, 400},    {"100k", 100e3, 800},      {"50k", 50e3, 1600},   {"20k", 20e3, 4000},
                       {"10k", 10e3, 8000},     {"5k", 5e3, 16000},        {"2k", 2e3, 40000},    {"1k", 1e3, 80000},
                       {"500", 500, 160000},    {"200", 200, 400000},      {"100", 100, 800000}}},
      .decimationItems =
          "800000,400000,200000,160000,80000,40000,20000,16000,8000,4000,2000,1600,800,400,200,160,80,40,16,8,4,2",
      .phaseIncrementRange = "ENG,-51.2M,51.2M",
      .lowestIncrement = std::numeric_limits<int32_t>::min(),
      .highestIncrement = std::numeric_limits<int32_t>::max(),
      .digitalIqOutput = true,
      .ecr30645 = false,
      .withoutDoneAnyCase = true,
  };
  return model;
}

const A40Model& SingleClockA40() {
  constexpr int64_t kTwo32 = int64_t{1} << 32;
  static const A40Model model{
      .narrow = {51.2e6, 13.2e6,
                 {{"20M", 20e6, 2},         {"15M", 15e6, 2, false}, {"10M", 10e6, 4},       {"5M", 5e6, 8},
                  {"2M", 2e6, 16},          {"1M", 1e6, 32},         {"500k", 500e3, 64},    {"200k", 200e3, 160},
                  {"100k", 100e3, 320},     {"50k", 50e3, 640},      {"20k", 20e3, 1600},    {"10k", 10e3, 3200},
                  {"5k", 5e3, 6400},        {"2k", 2e3, 16000},      {"1k", 1e3, 32000},     {"500", 500, 64000},
                  {"200", 200, 160000},     {"100", 100, 320000}}},
      .wide = std::nullopt,
      .decimationItems = "320000,160000,64000,32000,16000,6400,3200,1600,640,320,160,64,32,16,8,4,2",
      .phaseIncrementRange = "ENG,-25.6M,25.6M",
      .lowestIncrement = -kTwo32,
      .highestIncrement = kTwo32 - 1,
      .digitalIqOutput = false,
      .ecr30645 = true,
      .withoutDoneAnyCase = false,
  };
  return model;
}

std::string SpanTextOf(const A40Rate& rate, uint32_t decimation) {
  if (std::find(rate.unnamed.begin(), rate.unnamed.end(), decimation) != rate.unnamed.end()) return "";
  for (const A40SpanRow& row : rate.spans)
    if (row.text && row.listed && row.decimation == decimation) return row.text;
  return rate.spans.back().text;
}

uint32_t DecimationOfText(const A40Rate& rate, const std::string& text) {
  for (const A40SpanRow& row : rate.spans)
    if (row.text && tavik::SameText(row.text, text)) return row.decimation;
  return rate.spans.back().decimation;
}

uint32_t DecimationOfSpan(const A40Rate& rate, double span) {
  for (const A40SpanRow& row : rate.spans)
    if (CompareCoarse(span, row.span) == 0) return row.decimation;
  return rate.spans.back().decimation;
}

std::string SpanItems(const A40Rate& rate) {
  std::string items;
  for (const A40SpanRow& row : rate.spans) {
    if (!row.text || !row.listed) continue;
    if (!items.empty()) items += ',';
    items += row.text;
  }
  return items;
}

}  // namespace driver

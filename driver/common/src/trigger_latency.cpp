// The delays between the trigger and the acquisition's frame counter, by span
// and trigger source, measured on each board set.
#include "driver/mem_control.h"
#include "driver/value_helpers.h"

namespace driver {

// Rows: span, then {D, L} of the IF and I/Q triggers, of the external
// trigger, and of the external trigger through the persistence engine.
const TriggerDelayTable& FamilyATriggerDelays() {
  static const TriggerDelayTable table{
      {{40e6, {74, 68}, {5, 65}, {5, 67}},   {36e6, {74, 68}, {5, 65}, {5, 67}},  {20e6, {84, 80}, {2, 79}, {2, 80}},
       {10e6, {69, 67}, {1, 66}, {1, 67}},   {5e6, {61, 60}, {1, 58}, {1, 61}},   {2e6, {57, 57}, {0, 55}, {0, 57}},
       {1e6, {56, 55}, {0, 54}, {0, 56}},    {500e3, {51, 50}, {0, 50}, {0, 51}}, {200e3, {39, 38}, {0, 36}, {0, 39}},
       {100e3, {35, 34}, {0, 34}, {0, 35}},  {50e3, {33, 32}, {0, 30}, {0, 33}},  {20e3, {34, 33}, {0, 33}, {0, 35}},
       {10e3, {34, 33}, {0, 33}, {0, 35}},   {5e3, {33, 32}, {0, 31}, {0, 33}},   {2e3, {32, 31}, {0, 29}, {0, 32}},
       {1e3, {32, 33}, {0, 30}, {0, 32}},    {500, {34, 35}, {0, 33}, {0, 34}},   {200, {34, 33}, {0, 33}, {0, 34}}},
      {0, {32, 32}, {0, 31}, {0, 33}}};
  return table;
}

const TriggerDelayTable& NewBoardTriggerDelays() {
  static const TriggerDelayTable table{
      {{20e6, {74, 66}, {5, 65}, {5, 66}},  {15e6, {74, 66}, {5, 65}, {5, 66}},  {10e6, {83, 79}, {2, 78}, {2, 80}},
       {5e6, {69, 67}, {1, 66}, {1, 68}},   {2e6, {61, 60}, {1, 60}, {1, 61}},   {1e6, {58, 57}, {0, 55}, {0, 57}},
       {500e3, {56, 55}, {0, 55}, {0, 56}}, {200e3, {51, 51}, {0, 49}, {0, 51}}, {100e3, {39, 39}, {0, 37}, {0, 39}},
       {50e3, {35, 34}, {0, 35}, {0, 35}},  {20e3, {33, 32}, {0, 32}, {0, 33}},  {10e3, {34, 34}, {0, 33}, {0, 35}},
       {5e3, {34, 33}, {0, 33}, {0, 35}},   {2e3, {32, 31}, {0, 32}, {0, 33}},   {1e3, {32, 31}, {0, 30}, {0, 32}},
       {500, {32, 31}, {0, 32}, {0, 32}},   {200, {34, 33}, {0, 33}, {0, 35}},   {100, {34, 34}, {0, 32}, {0, 34}}},
      {0, {34, 34}, {0, 32}, {0, 34}}};
  return table;
}

TriggerLatency TriggerLatencyOf(const TriggerDelayTable& table, double span, bool externalSource, bool engine) {
  const TriggerDelayRow* row = &table.other;
  for (const TriggerDelayRow& r : table.rows)
    if (CompareCoarse(span, r.span) == 0) {
      row = &r;
      break;
    }
  if (!externalSource) return row->internal;
  return engine ? row->externalThroughEngine : row->external;
}

}  // namespace driver

#pragma once

// Coefficient tables of the IS-95 filters, written by
// tools/is95_filters/generate.py into IS95FilterTables.cpp.
namespace Sorrel {
namespace IS95Tables {

// Measurement filters at 16 samples a chip, centred on their middle tap 321;
// the table of ratio r takes every (16 / r)-th value around the same centre
// (from the second value on), times 16 / r.
extern const float kTXMeasurementBase[643];
extern const float kTXEQMeasurementBase[643];

// Reference filters, one design for each ratio.
extern const float kReference2[103];
extern const float kReference4[207];
extern const float kReference8[415];
extern const float kReference16[829];

}  // namespace IS95Tables
}  // namespace Sorrel

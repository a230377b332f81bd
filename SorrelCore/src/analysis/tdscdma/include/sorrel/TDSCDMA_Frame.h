#pragma once

// The chip layout of the 1.28 Mcps TDD subframe, the code count of a
// timeslot and the value of a result that was not measured, shared by every
// stage of the analysis and by its records.

namespace Sorrel::tds {

inline constexpr float kChipRate = 1280000.0f;
inline constexpr int kSubframeChips = 6400;
// A traffic timeslot: two data fields around the midamble (the burst), then
// the 16-chip guard period.
inline constexpr int kDataFieldChips = 352;
inline constexpr int kMidambleChips = 144;
inline constexpr int kMidambleFirstChip = kDataFieldChips;                  // 352
inline constexpr int kSecondField = kDataFieldChips + kMidambleChips;       // 496
inline constexpr int kDataChips = 2 * kDataFieldChips;                      // 704
inline constexpr int kBurstChips = kDataChips + kMidambleChips;             // 848
inline constexpr int kTimeslotChips = kBurstChips + 16;                     // 864

// The largest spreading factor; its code positions are the codes of a
// timeslot, and so the most channels a timeslot carries.
inline constexpr int kMaxSpreadingFactor = 16;
inline constexpr int kCodes = kMaxSpreadingFactor;

// A result, or a phase rotation, that was not measured.
inline constexpr float kNotMeasured = -1000.0f;

}  // namespace Sorrel::tds

#pragma once

// The angle constants of the demodulation engine's sources.

#include <numbers>

namespace Sorrel {

inline constexpr double kPi = std::numbers::pi;
inline constexpr double kTwoPi = 2.0 * std::numbers::pi;

}  // namespace Sorrel

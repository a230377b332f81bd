#pragma once

// The two fixed filters of the chip-timing estimate at 9 samples a chip: a
// band-pass at the band edge of the signal, and a narrow band-pass at the
// chip-rate line of its envelope.

namespace Sorrel::tds {

inline constexpr int kSpectralLineTaps = 145;
extern const float kSpectralLinePrefilter[kSpectralLineTaps];
extern const float kSpectralLineFilter[kSpectralLineTaps];

}  // namespace Sorrel::tds

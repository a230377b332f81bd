#pragma once

namespace Sorrel {

// The frequency bands of the calibration data: the low band and the four
// high bands.
enum FreqBandNo {
  FREQ_BAND_LOW = 0,
  FREQ_BAND_HIGH1 = 1,
  FREQ_BAND_HIGH2 = 2,
  FREQ_BAND_HIGH3 = 3,
  FREQ_BAND_HIGH4 = 4,
};

}  // namespace Sorrel

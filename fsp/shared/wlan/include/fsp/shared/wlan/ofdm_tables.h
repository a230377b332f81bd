#pragma once

// The reference tables of the OFDM receiver, built once per loaded library:
// per packet mode the long- and short-training sequences of IEEE 802.11a/n
// with their spectra and time signals, the three subcarrier maps, the pilot
// bins; the pilot value tables and the pilot polarity sequence; the
// FFT-position phase ramp and the six cyclic-shift ramps.
//
// Packet modes: 0 legacy 20 MHz, 1 legacy duplicate, 2 legacy upper,
// 3 legacy lower, 4 HT 20 MHz, 5 HT 40 MHz, 6 HT duplicate, 7 HT upper,
// 8 HT lower. All spectra live on the 128-point grid of 40 MHz working
// samples (subcarrier k at natural index k mod 128, shifted index k + 64);
// the short training on the 32-point grid of every fourth subcarrier.

#include <array>
#include <complex>
#include <cstdint>

namespace fsp::wlan {

class OfdmTables {
 public:
  static constexpr int32_t kModes = 9;
  static constexpr int32_t kFft = 128;
  static constexpr int32_t kShortFft = 32;
  static constexpr int32_t kLongTimeLength = 320;
  static constexpr int32_t kShortTimeLength = 160;

  // Carrier-kind map values.
  static constexpr int8_t kNull = 0, kData = 1, kPilot = 2;

  struct Mode {
    std::array<int8_t, kFft> longSequence{};        // natural order, +1/-1/0
    std::array<int8_t, kShortFft> shortSequence{};  // natural order, entry e = subcarrier 4e
    std::array<double, kFft> longI{}, longQ{};      // long-training spectrum, natural order
    std::array<double, kShortFft> shortI{}, shortQ{};
    std::array<double, kLongTimeLength> longTimeI{}, longTimeQ{};    // 64 guard + two periods
    std::array<double, kShortTimeLength> shortTimeI{}, shortTimeQ{};  // five periods
    // Maps in shifted order and the same in natural order.
    std::array<int8_t, kFft> shortMap{}, usedMap{}, kindMap{};
    std::array<int8_t, kFft> shortMapNatural{}, usedMapNatural{}, kindMapNatural{};
    std::array<int32_t, 8> pilotBins{};  // natural order, in pilot numbering; unused entries 0
    int32_t pilotCount = 0;
  };

  // Builds every table with the FFT position p (0..16). False when the
  // library's transforms cannot do 32 or 128 points.
  bool Build(int32_t fftPosition);
  // The FFT-position ramp again: false (nothing changed) for p outside 0..16.
  bool SetFftPosition(int32_t p);

  // The tables of a mode (a mode outside 0..8 reads mode 0's).
  const Mode& ModeTables(int32_t mode) const { return modes_[size_t(mode >= 0 && mode < kModes ? mode : 0)]; }
  // exp(+j 2 pi p k / 128) in natural order, entry 64 set apart (-1 even p, +1 odd p).
  const std::array<std::complex<double>, kFft>& FftPositionRamp() const { return fftRamp_; }
  int32_t FftPosition() const { return fftPosition_; }
  // Ramp r (0..5 for -50, -100, -150, -200, -400, -600 ns): entry j = exp(j j theta).
  const std::array<std::complex<double>, kFft>& CyclicShiftRamp(int32_t r) const { return shiftRamps_[size_t(r)]; }

  // The pilot value tables: 10 rows (one per space-time stream of 1, 2, 3
  // and 4 streams) of 4 (20 MHz, order +7, +21, -21, -7) or 6 (40 MHz,
  // order +11, +25, +53, -53, -25, -11) values.
  static int32_t PilotValue20(int32_t row, int32_t element);
  static int32_t PilotValue40(int32_t row, int32_t element);
  // p0..p126 from the scrambler x^7 + x^4 + 1 started with all ones (bit 0 -> +1).
  int32_t Polarity(int32_t index) const { return polarity_[size_t(index % 127)]; }

  // The legacy mode that carries the SIGNAL and HT-SIG symbols of a mode.
  static int32_t SignalMode(int32_t mode);
  // The map (shifted order) of the field of signal type t in mode m: null
  // for a mode outside 0..8.
  const int8_t* CarrierMap(int32_t mode, int32_t signalType) const;

  bool Built() const { return built_; }

 private:
  void BuildMode(int32_t m);
  bool BuildTimeSignals(Mode& t);
  void BuildMaps(int32_t m);

  std::array<Mode, kModes> modes_{};
  std::array<std::complex<double>, kFft> fftRamp_{};
  std::array<std::array<std::complex<double>, kFft>, 6> shiftRamps_{};
  std::array<int8_t, 127> polarity_{};
  int32_t fftPosition_ = 8;
  bool built_ = false;
};

}  // namespace fsp::wlan

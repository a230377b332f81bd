#pragma once

// The OFDM receiver of the 802.11n analysis: the preamble search over the
// spans of a block, the short-training synchronisation of each candidate,
// the segment chain that walks a packet field by field, and the operations
// every OFDM segment goes through (spectrum, common phase, time signals,
// power scaling, mean error, pilots and decisions).
//
// Everything runs at 40 MHz working samples (128-point grid); s40 is the
// number of input samples per working sample; a segment's phaseIncrement is
// its frequency offset in radians per working sample. The non-HT fields of a
// 20 MHz packet (long training, SIGNAL, data) are read on the 20 MHz
// sub-grid instead, every second working sample with a 64-point FFT: a
// 20 MHz signal is exactly periodic per symbol there, however it was brought
// to 40 MHz, while the samples in between carry the band-limited switching
// of the neighbouring symbols. Their spectra still fill the 128-bin arrays
// (bins of subcarriers beyond +-31 stay 0).
//
// No channel filter precedes the sub-grid, so noise at 10..20 MHz from the
// carrier folds onto the tones: noise white over the whole 40 MHz record
// reads twice the power per tone that the 128-point FFT read, noise
// confined to the channel reads the same. The sub-grid is exact on a packet
// built at 20 MHz and interpolated only because it folds the interpolator's
// image (10..12 MHz) back onto the tones, and a filter short enough for the
// guard interval stops the noise there only as far as it also stops that
// image: every such filter leaves such a packet with a floor above 0.01 %.
//
// The long training and the SIGNAL/HT-SIG/data fields are hand-over points
// (LongTraining, NextSymbol): this class finds and synchronises packets and
// processes segments; the field processors that continue a packet derive
// from it.

#include <array>
#include <complex>
#include <cstdint>

#include "fsp/shared/wlan/channel_resampler.h"
#include "fsp/shared/wlan/ofdm_tables.h"
#include "fsp/shared/wlan/segment.h"
#include "fsp/shared/wlan/segment_list.h"

namespace fsp::wlan {

class WlanBlockSearch;

class OfdmReceiver {
 public:
  static constexpr int32_t kMaxAntennas = 4;
  static constexpr int32_t kWorkLength = 2560;

  OfdmReceiver(OfdmTables& tables, WlanSegmentList& list, const WlanChannelResampler& resampler)
      : tables_(tables), list_(list), resampler_(resampler) {}
  virtual ~OfdmReceiver() = default;

  // --- Settings at each analysis start ---
  // Receive and transmit counts; the pilot row base follows the transmit count.
  void SetCounts(int32_t receive, int32_t transmit);
  void SetRate(double s40) { s40_ = s40; }
  void SetFlatness(bool on) { ltsFlatness_ = on; }
  void SetSync(bool on) { ltsSync_ = on; }
  // 0, or -1 (nothing changed) when p is outside 0..16.
  int32_t SetFftPosition(int32_t p) { return tables_.SetFftPosition(p) ? 0 : -1; }
  // A new packet: its reference holds no long training.
  void ClearPacket() { packetLongTrainings_ = 0; }

  // --- Preamble search and segment chain ---
  // The short trainings found in the spans of the block search's range: the
  // number of receive-antenna short trainings made, or -1.
  int32_t PreambleSearch(WlanBlockSearch& search);
  // The fields of the packet in [start, end): the new position, the span
  // end, or -1.
  int32_t Chain(int32_t start, int32_t end, WlanPacketState& state, bool last);

  // --- Short-training synchronisation ---
  // The candidate at time t with P periods: the number of receive antennas,
  // or -1 when a segment cannot be made. t moves to the end of the periods.
  int32_t ShortTraining(double& t, int32_t periods);
  // Packet mode 0..3 of the short training at time t (context frequency removed).
  int32_t DetectLegacyBandwidth(const WlanSegment& context, double t);
  // Adds the frequency of the repetition at lag N over D products of the T
  // samples from the segment start to its frequency offset; T, D and N count
  // working samples, read every grid-th one.
  void RepetitionFrequency(WlanSegment& segment, int32_t T, int32_t D, int32_t N, int32_t grid = 1);
  // Integer-subcarrier and fine searches of the segment's frequency offset
  // over the listed bins of map (natural order, 128 entries; stride 2 on the
  // 256-point grid). The fine search with grid 2 reads the N working samples
  // on the 20 MHz sub-grid (an N/2-point FFT of the listed bins within
  // +-10 MHz), over the same frequency steps.
  void CoarseFrequencySearch(WlanSegment& segment, int32_t N, const int8_t* map);
  void FineFrequencySearch(WlanSegment& segment, int32_t N, const int8_t* map, int32_t grid = 1);
  // 2 for a segment read on the 20 MHz sub-grid (a non-HT long training,
  // SIGNAL or data symbol of a 20 MHz legacy packet or of the legacy
  // preamble of a mixed-mode one), else 1.
  static int32_t SymbolGrid(const WlanSegment& s);
  // The training context of the last candidate.
  const WlanSegment& ShortTrainingContext() const { return context_; }

  // --- Segment operations ---
  void SymbolSpectrum(WlanSegment& s, int32_t T, int32_t G, int32_t N);
  void SymbolPhase(WlanSegment& s, int32_t N, int32_t G);
  void SymbolTimeSignal(WlanSegment& s, int32_t T);
  void IdealTimeSignal(WlanSegment& s);
  // The ideal time signal at the measured power and the ideal tones at the
  // rms of the measured ones (natural order): both, or each alone.
  void ScaleIdeal(WlanSegment& s);
  void ScaleIdealTime(WlanSegment& s);
  void ScaleIdealSpectrum(WlanSegment& s);
  static void MeanError(WlanSegment& s);
  // The short-training period's operations in their order.
  void ProcessShortTrainingPeriod(WlanSegment& s);

  // --- Pilots and decisions ---
  int32_t PilotPattern(const WlanSegment& s, int32_t symbol, int32_t stream, bool shifted, int32_t* positions,
                       int32_t* signs) const;
  int32_t CollectPilots(const WlanSegment& s, const double* I, const double* Q, double* outI, double* outQ,
                        bool shifted) const;
  // Ideal spectrum and decision bytes of the symbol; the ideal power.
  double DecideSymbol(const WlanSegment& s, bool shifted, double* idealI, double* idealQ, int8_t* bytes) const;
  static void ClipCarriers(WlanSegment& s, const double* pilotI, const double* pilotQ, int32_t n);
  void DataPhaseSlope(int32_t mode, const double* measuredI, const double* measuredQ, const double* idealI,
                      const double* idealQ, double& meanPhase, double& slope) const;
  // The phase line of a training field's tones (spectrum in natural order).
  void PhaseSlope(int32_t mode, int32_t signalType, const double* I, const double* Q, double& meanPhase,
                  double& slope) const;

  // --- Packet state of the field processors ---
  void SetSymbolIndex(int32_t n) { symbolIndex_ = n; }
  int32_t SymbolIndex() const { return symbolIndex_; }
  void SetPilotRowBase(int32_t base) { pilotRowBase_ = base; }
  // The LTS flatness correction for the segments processed next (only while
  // the setting is on and the packet holds a long training).
  void SetFlatnessActive(bool on) { flatnessActive_ = on && ltsFlatness_ && packetLongTrainings_ > 0; }
  // Per receive antenna: the inverse channel that flattens measured spectra
  // and the normalised channel that shapes ideal ones (natural order).
  std::array<std::complex<double>, 128>& InverseChannel(int32_t a) { return inverseChannel_[size_t(a)]; }
  std::array<std::complex<double>, 128>& NormalisedChannel(int32_t a) { return normalisedChannel_[size_t(a)]; }

  double SamplesPer40MHz() const { return s40_; }
  int32_t ReceiveCount() const { return rxCount_; }
  int32_t TransmitCount() const { return txCount_; }
  bool FlatnessSetting() const { return ltsFlatness_; }
  bool SyncSetting() const { return ltsSync_; }
  const OfdmTables& Tables() const { return tables_; }

 protected:
  // Hand-over points of the packet's further fields: -1 on failure. The
  // long training returns 0 when it made its segments; the next symbol 0
  // when the packet ends, else a positive value.
  virtual int32_t LongTraining(WlanPacketState&) { return 0; }
  virtual int32_t NextSymbol(double /*chainStart*/, int32_t /*end*/, WlanPacketState&) { return 0; }

  // T samples of the segment's receive channel (-1 = channel 0) from t, one
  // every grid working samples.
  void Interpolate(const WlanSegment& s, double t, int32_t T, double* I, double* Q, int32_t grid = 1) const;
  // Sample k times exp(-j f k).
  void TurnSamples(double* I, double* Q, int32_t n, double f) const;
  WlanSegmentList& Segments() { return list_; }
  const WlanChannelResampler& Resampler() const { return resampler_; }
  int32_t packetLongTrainings_ = 0;

 private:
  void BuildStepTables();

  OfdmTables& tables_;
  WlanSegmentList& list_;
  const WlanChannelResampler& resampler_;
  int32_t rxCount_ = 1, txCount_ = 1, pilotRowBase_ = 0, symbolIndex_ = 0;
  double s40_ = 1.0;
  bool ltsFlatness_ = false, ltsSync_ = false, flatnessActive_ = false;
  std::array<std::array<std::complex<double>, 128>, kMaxAntennas> inverseChannel_{}, normalisedChannel_{};
  WlanSegment context_{};
  std::array<double, 128> contextI_{}, contextQ_{}, contextIdealI_{}, contextIdealQ_{};
  std::array<double, 160> contextTimeI_{}, contextTimeQ_{}, contextIdealTimeI_{}, contextIdealTimeQ_{};
  std::array<double, kWorkLength> workI_{}, workQ_{};
  // Fine-search rotation tables: 6 stages x 256 of cos and sin.
  std::array<std::array<double, 256>, 6> stepCos_{}, stepSin_{};
  bool stepTablesBuilt_ = false;
};

// The periodicity measure of the preamble search.
// Lag product of x[n] and x[n + D]: the product (y conj(x) sqrt(m) / M) and
// the weight sqrt(m), m and M the smaller and larger power; 0 when either is 0.
double OfdmLagProduct(const double* I, const double* Q, int32_t D, double& productI, double& productQ);
// The first run of positions whose windowed ratio |sum products| / sum
// weights reaches the threshold: its length (at most M), first its first
// position or -1; the run's ratios into values when given.
int32_t OfdmPeriodicitySearch(const double* I, const double* Q, double threshold, int32_t W, int32_t D, int32_t n,
                              double* values, int32_t M, int32_t& first);
// The peak of a plateau of values.
int32_t OfdmPlateauPeak(const double* values, int32_t n);
// The data-symbol decision of one axis: level index.
int32_t OfdmDecideQamAxis(double x, double unit, int32_t levels);
// Appends i x stride for every i in 0..127 with (map[i] != 0) == wanted; the count.
int32_t OfdmListCarriers(const int8_t* map, bool wanted, int32_t stride, int32_t* indices);
// The 64 bins of a 20 MHz sub-grid spectrum (natural order) in the 128-bin
// natural order of the working grid, the bins beyond +-31 set to 0; I and Q
// must not overlap YI and YQ.
void OfdmSpreadSubGrid(const double* YI, const double* YQ, double* I, double* Q);
// Exchanges the halves of N values (natural order to shifted and back).
void OfdmSwapHalves(double* I, double* Q, int32_t N);
void OfdmSwapHalvesBytes(int8_t* bytes, int32_t N);

}  // namespace fsp::wlan

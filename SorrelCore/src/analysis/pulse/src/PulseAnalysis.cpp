// PulseTrain: the analysis entry points, the ordered analysis of one block,
// the abort and the fragment protocol.

#include "sorrel/DSPUtils.h"
#include "sorrel/PulseTrain.h"

#include <algorithm>
#include <cmath>

namespace Sorrel {

namespace {

// Added to m_interpolationFactor when BuildEdgeModels fails, so one number tells the pass, the
// value it returned and the factor in use: value 3 at factor 4 in the first pass gives 100000304.
constexpr int kFirstModelFailure = 100000000;
constexpr int kRegionModelFailure = 200000000;
constexpr int kLinearFMModelFailure = 300000000;

// GetNextParameters offers a following fragment only after NONE_YET, ONE_PULSE, PULSES and
// NOTHING_USABLE; the other states end the train until a fresh start.
enum FragmentStatus {
  FRAGMENT_FRESH = 0,
  FRAGMENT_NONE_YET = 1,
  FRAGMENT_ONE_PULSE = 2,
  FRAGMENT_PULSES = 3,
  FRAGMENT_EMPTY_AFTER_ONE = 5,
  FRAGMENT_EMPTY_AFTER_PULSES = 7,
  FRAGMENT_NOTHING_USABLE = 8,
  FRAGMENT_ERROR = 9,
};

// The interpolation factor of a fragment record (1 when none was stored).
int FragmentFactor(const PulseFragmentRecord& f) {
  // The result is used as a divisor, so 0 and the failure codes from kFirstModelFailure upwards
  // count as 1.
  return (f.interpolationFactor >= 1 && f.interpolationFactor < kFirstModelFailure) ? f.interpolationFactor : 1;
}

// How far before the last pulse's next rise the following fragment starts,
// in input samples.
int ContinuationMargin(const PulseFragmentRecord& last) {
  // Rise positions are at the analysis rate and have to be divided down first. Rises at 1000 and
  // 1400 with factor 4 give a period of 100 and a margin of 70; a period of 200 would give 140 and
  // is capped at 100.
  const int period = (last.lastNextRise - last.lastRise) / FragmentFactor(last);
  return std::min(100, static_cast<int>(0.7 * period));
}

}  // namespace

// Works in place: on success iq may come back conjugated, filtered, interpolated and
// carrier-corrected. The stream offset is derived from the previous fragment, so the caller must
// have cut the block at the start given by GetNextParameters.
ReturnState PulseTrain::AnalyzeIQData(VecCplx32& iq) {
  m_running = true;
  SorrelErrorCodeTag code;
  try {
    code = AnalyzeBlock(iq, m_fragmentCount > 0 ? ContinuedStreamOffset() : 0);
  } catch (const PulseInterrupt&) {
    // The records carry running flags of their own, so clearing the train's flag alone would leave
    // them marked as running.
    ClearRecordFlags();
    return RETURN_STATE_INTERRUPTED;
  } catch (...) {
    m_running = false;
    throw;
  }
  m_running = false;
  return code == SORREL_NO_ERROR ? RETURN_STATE_FINISHED : RETURN_STATE_FAILED;
}

SorrelErrorCodeTag PulseTrain::AnalyzeIQData(VecCplx32& iq, int streamOffset) {
  m_running = true;
  SorrelErrorCodeTag code;
  try {
    code = AnalyzeBlock(iq, streamOffset);
  } catch (const PulseInterrupt&) {
    ClearRecordFlags();
    // An interrupted run is reported as code 1, which keeps it apart from the codes AnalyzeBlock
    // returns itself.
    return static_cast<SorrelErrorCodeTag>(1);
  } catch (...) {
    m_running = false;
    throw;
  }
  m_running = false;
  return code;
}

// Only clears the flag and does not wait for the analysis to stop. The result is true for just one
// caller per run, because the exchange is atomic.
bool PulseTrain::RequestAbort() { return m_running.Clear(); }

void PulseTrain::ClearRecordFlags() {
  m_running = false;
  for (int i = 0; i < kMaxRecords; ++i)
    if (m_records[i] != nullptr) m_records[i]->m_running = false;
}

// Needs at least one closed fragment. The two expressions must stay equal to those for next in
// GetNextParameters, or records would be placed at the wrong stream position. With offset 1000,
// next rise 2000, factor 4, precharge 50 and margin 70 the result is 1000 + 500 - 50 - 70 = 1380.
int PulseTrain::ContinuedStreamOffset() const {
  const PulseFragmentRecord& last = m_fragments[m_fragmentCount - 1];
  const int m = ContinuationMargin(last);
  if (m_fragmentStatus == FRAGMENT_NONE_YET || m_fragmentStatus == FRAGMENT_NOTHING_USABLE)
    return last.streamOffset + last.sampleCount - 2 * m_precharge - m;
  return last.streamOffset + last.lastNextRise / FragmentFactor(last) - m_precharge - m;
}

// Proposes the next block in input samples. A false result means no fragment has been analysed
// yet, the stream is used up, the state allows no continuation or the window would be 32 samples
// or shorter; in that last case the outputs have already been written.
bool PulseTrain::GetNextParameters(int& start, int& length, int& windowStart, int& windowLength, int totalLength) {
  if (m_fragmentCount == 0) return false;
  const PulseFragmentRecord& last = m_fragments[m_fragmentCount - 1];
  const int m = ContinuationMargin(last);
  const int end = last.streamOffset + last.sampleCount;
  if (end >= totalLength - m) return false;
  int next;
  // Without a pulse to restart from, the block begins 2 * m_precharge + m before the old end. The
  // new window then starts m samples before the old one stopped, so no samples between the windows
  // are missed.
  if (m_fragmentStatus == FRAGMENT_NONE_YET || m_fragmentStatus == FRAGMENT_NOTHING_USABLE)
    next = end - 2 * m_precharge - m;
  else if (m_fragmentStatus == FRAGMENT_ONE_PULSE || m_fragmentStatus == FRAGMENT_PULSES)
    next = last.streamOffset + last.lastNextRise / FragmentFactor(last) - m_precharge - m;
  else
    return false;
  if (m >= totalLength - next) return false;
  start = next;
  length = std::min(totalLength - next, kMaxSamples);
  windowStart = m_precharge;
  windowLength = length - 2 * m_precharge;
  return windowLength > 32;
}

// Zeroes the pulse fields but leaves the stream offset and sample count, which the next start is
// computed from. With both rises at 0 the continuation margin becomes 0.
void PulseTrain::CloseEmptyFragment() {
  PulseFragmentRecord& f = m_fragments[m_fragmentCount];
  f.pulseCount = f.frequency = f.phase = f.firstRise = f.lastRise = f.lastNextRise = f.overlap = f.lastGapMiddle = 0;
  ++m_fragmentCount;
}

// Before a pulse has been accepted, a failing fragment is closed as empty and the train may go on
// behind it. Later on, a failure would leave a hole in the pulse numbering, so the state becomes
// FRAGMENT_ERROR and the slot is not closed.
SorrelErrorCodeTag PulseTrain::FailFragment() {
  if (m_fragmentStatus == FRAGMENT_FRESH || m_fragmentStatus == FRAGMENT_NONE_YET) {
    CloseEmptyFragment();
    m_fragmentStatus = FRAGMENT_NOTHING_USABLE;
  } else {
    m_fragmentStatus = FRAGMENT_ERROR;
  }
  return SORREL_PULSE_TRAIN_ABANDONED;
}

// The window is kept in input samples and scaled here: 50 to 949 at factor 4 becomes 200 to 3796.
// The lower level of 0.9 times the detection level gives hysteresis, so ripple around one level
// does not split a pulse.
int PulseTrain::SearchPulses(PulseIndexList& pulses, int factor, int dip) {
  return FindPulse(pulses, m_intensity, windowStart * factor, windowEnd * factor, m_detectionLevel,
                   0.9f * m_detectionLevel, dip, m_maxNofPulses);
}

// The result structure has to exist before the models are computed. Callers take a result of 0 or
// more as a failure.
int PulseTrain::BuildEdgeModels(const PulseIndexList& pulses) {
  CreateResultStructure(m_running);
  return ComputeTridentPulseShape(m_intensity, pulses);
}

// Searches the pulses at the input rate, raises the rate by q and then by e, and rebuilds the
// models after each change before it measures anything. An early return leaves m_cumuNofPulses as
// it was, apart from the reset of a fresh start.
SorrelErrorCodeTag PulseTrain::AnalyzeBlock(VecCplx32& iq, int streamOffset) {
  CheckInterrupt();
  const bool fresh = m_firstPulseNumber == 0 && streamOffset == 0;
  // Every fragment slot used: no further fragment is analysed, and the
  // caller is told; a fresh start forgets the fragments and may go on.
  if (m_fragmentCount >= kMaxFragments && !fresh) return SORREL_PULSE_TRAIN_ABANDONED;

  // 0 means that no factor has been chosen yet. The sampling rate is multiplied further down, so
  // each block must start again from the set rate.
  m_interpolationFactor = 0;
  m_samplingRate = m_setSamplingRate;
  if (!fresh) {
    m_fragments[m_fragmentCount].streamOffset = streamOffset;
  } else {
    m_cumuNofPulses = 0;
    m_fragmentCount = 0;
    m_ppPhaseValid = true;
    m_fragments[0].streamOffset = 0;
    m_fragmentStatus = FRAGMENT_FRESH;
  }
  // The caller's first pulse number must continue the count of accepted pulses, otherwise the
  // records of this fragment would overlap earlier ones or leave a gap.
  if (m_firstPulseNumber != m_cumuNofPulses) {
    m_fragmentStatus = FRAGMENT_ERROR;
    return SORREL_PULSE_TRAIN_ABANDONED;
  }
  PulseFragmentRecord& fragment = m_fragments[m_fragmentCount];

  const int inputLength = iq.GetSize();
  m_sampleCount = inputLength;
  // windowEnd is inclusive, hence the - 1 here and the + 1 in windowLength; 0 selects the whole
  // block.
  if (windowEnd == 0) windowEnd = inputLength - 1;
  // Negating the imaginary part conjugates the signal and mirrors its spectrum. It must come
  // before the filter, which would otherwise act on the wrong side.
  if (m_iqSwap)
    for (int i = 0; i < inputLength; ++i) iq[i].im = -iq[i].im;
  if (m_filterOn) BuildFilterTable();
  if ((m_correctionSet || m_filterOn) && ApplyOverlapProcessing(iq, true, true) != 0) {
    m_fragmentStatus = FRAGMENT_ERROR;
    return SORREL_PULSE_TRAIN_ABANDONED;
  }

  CheckInterrupt();
  VecReal32 intensity;
  GenerateIntensity(intensity, iq, static_cast<PulseIntensityUnitTag>(m_intensityUnit));
  m_intensity = intensity;
  // The level is taken once, from the input-rate intensity, and reused by the later searches so
  // that their pulse counts can be compared with n.
  m_detectionLevel = GenerateThresholdToFindPulse(intensity, m_detectionThreshold);
  // Reads m_samplingRate when called, so it has to be called again after each rate change: 0.25 s
  // at 100 samples per second is 25 samples, and 100 samples after interpolation by 4.
  auto dipSamples = [this] { return static_cast<int>(m_maxDipTime * m_samplingRate); };
  m_dip = dipSamples();

  // Stays at the input rate, because the interpolation around the pulses starts from iq again and
  // needs positions in input samples.
  PulseIndexList first;
  const int n = FindPulse(first, intensity, windowStart, windowEnd, m_detectionLevel, 0.9f * m_detectionLevel, m_dip,
                          m_maxNofPulses);
  m_nofPulses = n;
  fragment.sampleCount = inputLength;
  fragment.windowStart = windowStart;
  fragment.windowLength = windowEnd - windowStart + 1;

  if (n == 0) {
    CloseEmptyFragment();
    switch (m_fragmentStatus) {
      case FRAGMENT_FRESH:
      case FRAGMENT_NONE_YET: m_fragmentStatus = FRAGMENT_NONE_YET; break;
      case FRAGMENT_ONE_PULSE: m_fragmentStatus = FRAGMENT_EMPTY_AFTER_ONE; break;
      case FRAGMENT_PULSES: m_fragmentStatus = FRAGMENT_EMPTY_AFTER_PULSES; break;
      default: m_fragmentStatus = FRAGMENT_NOTHING_USABLE; break;
    }
    return SORREL_NO_ERROR;
  }
  // The records of every fragment share the slots 0 .. kMaxRecords - 1; a
  // fragment that would pass the last one is refused before any is written.
  if (m_cumuNofPulses + n > kMaxRecords) {
    m_fragmentStatus = FRAGMENT_ERROR;
    return SORREL_PULSE_TRAIN_ABANDONED;
  }

  // Width-based interpolation of the whole block.
  CheckInterrupt();
  const int q = CheckPulseWidth(first);
  VecCplx32 w(iq);
  PulseIndexList pulses = first;
  if (q > 1) {
    Interpolate(w, iq, q);
    m_samplingRate *= q;
    m_dip = dipSamples();
    Interpolate(m_intensity, m_intensity, q);
    // The room in the records was checked for n pulses and the measurements assume n, so a search
    // that splits or merges pulses at the new rate ends the fragment.
    if (SearchPulses(pulses, q, m_dip) != n) return FailFragment();
  }

  CheckInterrupt();
  int failing = BuildEdgeModels(pulses);
  if (failing >= 0) {
    m_interpolationFactor = kFirstModelFailure + 100 * failing + q;
    return FailFragment();
  }

  // Edge-based interpolation around the pulses.
  CheckInterrupt();
  // e comes on top of q, so total is relative to the input while m_samplingRate, which already
  // holds q, is multiplied by e only. With q = 2 and e = 4 the total is 8.
  const int e = CheckRisingFalling();
  const int total = e * q;
  m_interpolationFactor = total;
  if (m_carrierType == PULSE_CARRIER_CW || m_carrierType == PULSE_CARRIER_CW_PER_PULSE) {
    // Interpolates from iq and not from the earlier w, so errors of two interpolations do not add
    // up. The intensity, pulse positions and models belong to the old rate and are renewed below.
    Interpolate(w, iq, total, first);
    m_samplingRate *= e;
    m_dip = dipSamples();
    GenerateIntensity(m_intensity, w, static_cast<PulseIntensityUnitTag>(m_intensityUnit));
    if (SearchPulses(pulses, total, m_dip) != n) return FailFragment();
    failing = BuildEdgeModels(pulses);
    if (failing >= 0) {
      m_interpolationFactor = kRegionModelFailure + 100 * failing + total;
      return FailFragment();
    }
  } else if (m_carrierType != PULSE_CARRIER_LINEAR_FM) {
    // Without a re-interpolation the block stays at the width-based rate.
    m_interpolationFactor = q;
  }

  CheckInterrupt();
  if (m_carrierType == PULSE_CARRIER_LINEAR_FM && total != 1) {
    // The chirp is taken out before the re-interpolation and put back at the
    // analysis rate, so the spline sees a slowly varying signal.
    VecReal32 phase;
    DSPUtils::Phase(phase, w);
    UnwrapPulseTrain(phase);
    float c0 = 0, c1 = 0, c2 = 0, c3 = 0;
    // ComputeTimingMeasure has not run for this fragment, so the fit uses the plain rise and fall
    // indices instead of the 50 % points. Note the argument order: c3 comes before c2.
    FindLFMTimeFreqOffset(c0, c1, c3, c2, phase, 0.0f, static_cast<PulseTimeReferenceModeTag>(m_freqCorrectionMode),
                          m_freqCorrectionStart, m_freqCorrectionEnd, false);
    VecReal32 correction;
    // w is at rate q and the factor is e, so the correction has one value per sample at the total
    // rate.
    GenerateCorrectionPhase(correction, w.GetSize(), c0, c1, c3, c2,
                            static_cast<PulseTimeReferenceModeTag>(m_freqCorrectionMode), e);
    const int m = correction.GetSize();
    VecCplx32 tone(m), flat(inputLength);
    for (int j = 0; j < m; ++j) tone[j] = {std::cos(correction[j]), std::sin(correction[j])};
    for (int i = 0; i < inputLength; ++i) {
      // Takes each total-th tone value to match the input rate. The product below uses its
      // conjugate, which subtracts the fitted phase; samples past the table stay unchanged.
      const Cplx32 s = i * total < m ? tone[i * total] : Cplx32{1.0f, 0.0f};
      flat[i] = {iq[i].re * s.re + iq[i].im * s.im, iq[i].im * s.re - iq[i].re * s.im};
    }
    Interpolate(w, flat, total, first);
    for (int j = 0; j < std::min(m, w.GetSize()); ++j)
      w[j] = {w[j].re * tone[j].re - w[j].im * tone[j].im, w[j].re * tone[j].im + w[j].im * tone[j].re};
    GenerateIntensity(m_intensity, w, static_cast<PulseIntensityUnitTag>(m_intensityUnit));
    m_samplingRate *= e;
    m_dip = dipSamples();
    if (SearchPulses(pulses, total, m_dip) != n) return FailFragment();
    failing = BuildEdgeModels(pulses);
    if (failing >= 0) {
      m_interpolationFactor = kLinearFMModelFailure + 100 * failing + total;
      return FailFragment();
    }
  }

  CheckInterrupt();
  // The power vector is made from the input-rate signal, so this must stay ahead of the line that
  // replaces iq.
  GeneratePowerVector(m_power, iq);
  if (m_interpolationFactor > 1) iq = w;

  const bool drawn = DrawLines(m_intensity, pulses, static_cast<PulseTopDrawModeTag>(m_topDrawMode));
  CheckInterrupt();
  if (!drawn) return FailFragment();

  if (n == 1)
    m_fragmentStatus = FRAGMENT_ONE_PULSE;
  else if (m_fragmentStatus != FRAGMENT_NONE_YET)
    m_fragmentStatus = FRAGMENT_PULSES;

  CheckInterrupt();
  ComputePowerRelatedMeasure(m_power, m_noisePower);
  CheckInterrupt();
  ComputeReference(static_cast<PulseReferenceModeTag>(m_maxReferenceMode));
  CheckInterrupt();
  // The sample period is that of the final analysis rate, which the positions in the models refer
  // to.
  ComputeTimingMeasure(m_intensity, static_cast<float>(1.0 / m_samplingRate), m_lowLevelRatio, m_highLevelRatio,
                       static_cast<PulseIntensityModeTag>(m_intensityMode));
  CheckInterrupt();
  ComputeAmplitudeRelatedMeasure(m_intensity);

  // Carrier frequency and phase.
  VecReal32 phase;
  DSPUtils::Phase(phase, iq);
  UnwrapPulseTrain(phase);
  float frequency = 0, carrierPhase = 0;
  const auto mode = static_cast<PulseTimeReferenceModeTag>(m_freqCorrectionMode);
  if (m_frequencyErrorSet) {
    // Turns Hz into radians per sample: 1000 Hz at 10000 samples per second gives about 0.628. The
    // phase stays 0 and no measured carrier frequency is reported.
    frequency = static_cast<float>(m_frequencyError * 2 * 3.1415927f / m_samplingRate);
    m_carrierFrequency = 0;
  } else {
    if (m_carrierType == PULSE_CARRIER_CW) {
      FindFineCWFrequencyOffset(frequency, carrierPhase, phase, mode, m_freqCorrectionStart, m_freqCorrectionEnd);
    } else if (m_carrierType == PULSE_CARRIER_CW_PER_PULSE) {
      VecReal32 intercepts;
      // The phase of the first pulse stands for the train. Its entry is 0 when its line could not
      // be fitted.
      if (FindFineCWFrequencyOffset(frequency, intercepts, phase) && intercepts.GetSize() > 0)
        carrierPhase = intercepts[0];
    } else if (m_carrierType == PULSE_CARRIER_LINEAR_FM) {
      float c0 = 0, c1 = 0, c2 = 0, c3 = 0;
      FindLFMTimeFreqOffset(c0, c1, c3, c2, phase, 0.0f, mode, m_freqCorrectionStart, m_freqCorrectionEnd, true);
      frequency = c3;
      // The constant at the vertex of the parabola; a straight phase has none.
      carrierPhase = c0 != 0 ? c2 - c1 * c1 / (4 * c0) : c2;
    }
    m_carrierFrequency = static_cast<float>(frequency * m_samplingRate / 6.2831855);
  }

  CheckInterrupt();
  // The carrier comes out before the pulse phases are compared; otherwise its rotation between two
  // pulses would appear as a phase difference.
  CorrectFreqPhase(iq, frequency, carrierPhase);
  CheckInterrupt();
  // One pulse without a phase makes the result invalid for the whole train, until a fresh start
  // sets the flag again.
  const int phased = ComputePulseToPulseCarrierPhase(iq, static_cast<float>(m_samplingRate * m_pppTimeOffset));
  if (phased < n) m_ppPhaseValid = false;

  // Raised only after the measurements, because until then it marks where this fragment's records
  // begin.
  m_cumuNofPulses += n;
  fragment.pulseCount = n;
  fragment.firstRise = pulses.front().rise;
  fragment.lastRise = pulses.back().rise;
  fragment.lastNextRise = pulses.back().nextRise;
  PutFloatWord(fragment.frequency, frequency);
  PutFloatWord(fragment.phase, carrierPhase);
  fragment.lastGapMiddle = (pulses.back().fall + pulses.back().nextRise) / 2;
  fragment.interpolationFactor = m_interpolationFactor;
  fragment.overlap = 0;
  // Joins the fragments where the old next rise and the new first rise coincide. With gap middle
  // 800, next rise 1000 and first rise 250, old sample 800 is new sample 50, which becomes the
  // overlap. With first rise 150 the new block starts after the middle, so the old end moves to
  // 850.
  if (m_fragmentCount > 0) {
    PulseFragmentRecord& prev = m_fragments[m_fragmentCount - 1];
    if (prev.lastNextRise - prev.lastGapMiddle < fragment.firstRise)
      fragment.overlap = fragment.firstRise + prev.lastGapMiddle - prev.lastNextRise;
    else
      prev.lastGapMiddle = prev.lastNextRise - fragment.firstRise;
  }
  ++m_fragmentCount;
  return SORREL_NO_ERROR;
}

}  // namespace Sorrel

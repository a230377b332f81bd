/*
 * Turns blocks of complex samples into a spectrum trace over a span that may be wider than one
 * acquisition. Init splits the span into tuning steps, sizes the window and chirp transform, and
 * hands the step list to the caller, who then feeds one block per step. Apply goes from block to
 * trace in one call, while Apply1 returns the step's bin powers and Apply2 detects them, so that
 * the same powers can be detected again with another detector. Both routes keep leftover values
 * between steps, so steps are to run upwards from 0, and step 0 starts a new trace.
 */
#include "sorrel/SteppedSpectrum.h"

#include "Decibels.h"
#include "InPlace.h"
#include "OwnedWindow.h"
#include "sorrel/SorrelException.h"

#include <cmath>

namespace Sorrel {

namespace {

// With fewer trace points than this in a step, PlanStepped works on a finer grid of points and the
// results are merged afterwards.
constexpr int kMinPointsPerStep = 7;

// Appends n values from src (src + n <= its size) to v, keeping v's values
// when its block has to grow. v's view starts at its block.
void AppendValues(VecReal32& v, const VecReal32& src, int from, int n) {
  const int size = v.GetSize();
  // Growing past the capacity would lose the old values, hence the copy taken first; within the
  // capacity Resize leaves them in place.
  if (size + n > v.GetCapacity()) {
    VecReal32 kept(v);
    v.Resize(size + n);
    for (int i = 0; i < size; ++i) v[i] = kept[i];
  } else {
    v.Resize(size + n);
  }
  for (int i = 0; i < n; ++i) v[size + i] = src[from + i];
}

// Detect leaves its output untouched for an unknown type: refused here so
// that no stale values pass for a trace.
void RefuseUnknownDetector(DetectorType detector) {
  // The range test counts on the valid detectors lying between these two enumerators.
  if (detector < DETECTOR_AVERAGE || detector > DETECTOR_SAMPLE) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
}

// Keeps the last n values of v (n <= size) at the start of its block.
void KeepLast(VecReal32& v, int n) {
  const int drop = v.GetSize() - n;
  // Copying upwards from index 0 is right although the ranges may overlap, because each source
  // index is at or above its target: keeping 2 of 5 values copies v[3] to v[0] and v[4] to v[1].
  for (int i = 0; i < n; ++i) v[i] = v[drop + i];
  v.Resize(n);
}

}  // namespace

SteppedSpectrum::SteppedSpectrum()
    : m_unit(POWER_UNIT_DB),
      m_planned(false),
      m_span(0),
      m_center(0),
      m_requestedRbw(0),
      m_windowType(WINDOW_BLACKMAN_HARRIS),
      m_points(0),
      m_stepBandwidth(0),
      m_samplingFrequency(0),
      m_fixedLength(0),
      m_detector(DETECTOR_MAXIMUM),
      m_externalSpectra(false),
      m_rbw(0),
      m_stepSpan(0),
      m_pointsPerStep(0),
      m_zoom(1),
      m_oversampling(1),
      m_blockAveraging(0),
      m_windowLength(0),
      m_transformLength(0),
      m_blocksPerStep(1),
      m_lastStep(-1) {}

SteppedSpectrum::SteppedSpectrum(const SteppedSpectrum& other) = default;
SteppedSpectrum& SteppedSpectrum::operator=(const SteppedSpectrum& other) = default;
SteppedSpectrum::~SteppedSpectrum() = default;

bool SteppedSpectrum::SameRequest(double span, double requestedRbw, WindowType window, int points,
                                  double stepBandwidth, double samplingFrequency, int fixedLength,
                                  DetectorType detector, bool externalSpectra) const {
  // The centre is left out on purpose, since Init treats a change of centre separately. m_planned
  // comes first so that a plan broken off by an exception is never taken for a match.
  return m_planned && span == m_span && requestedRbw == m_requestedRbw && window == m_windowType &&
         points == m_points && stepBandwidth == m_stepBandwidth && samplingFrequency == m_samplingFrequency &&
         fixedLength == m_fixedLength && detector == m_detector && externalSpectra == m_externalSpectra;
}

void SteppedSpectrum::Init(VecReal64& stepCenters, VecReal64& stepBandwidths, VecInt32& stepLengths,
                           VecInt32& stepPoints, double& rbw, double span, double center, double requestedRbw,
                           WindowType window, int points, double stepBandwidth, double samplingFrequency,
                           int fixedLength, DetectorType detector, bool externalSpectra) {
  const bool same = SameRequest(span, requestedRbw, window, points, stepBandwidth, samplingFrequency, fixedLength,
                                detector, externalSpectra);
  // A single step's transform works on offsets from the tuning centre, so a new centre changes
  // nothing but m_stepCenters[0]. A stepped plan with a new centre is planned afresh.
  if (same && (center == m_center || span <= stepBandwidth)) {
    if (center != m_center) {  // a single step only moves
      m_center = center;
      m_stepCenters[0] = center;
    }
    CopyPlan(stepCenters, stepBandwidths, stepLengths, stepPoints);
    rbw = m_rbw;
    return;
  }
  // The checks down to the detector run before any member changes, so a request refused here
  // leaves the previous plan usable. At least 2 points are needed because the point spacing
  // divides by points - 1, and the negated comparison also refuses a NaN bandwidth.
  RefuseUnknownWindow(window);
  if (points < 2 || !(stepBandwidth > 0)) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  RefuseUnknownDetector(detector);
  m_planned = false;  // until the plan below is complete
  m_span = span;
  m_center = center;
  m_requestedRbw = requestedRbw;
  m_windowType = window;
  m_points = points;
  m_stepBandwidth = stepBandwidth;
  m_samplingFrequency = samplingFrequency;
  m_fixedLength = fixedLength;
  m_detector = detector;
  m_externalSpectra = externalSpectra;
  // The planners raise these three only when needed, so they have to start from their neutral
  // values. Likewise the transform is dropped because MakeTransform builds none for external
  // spectra, and BinPowers tells that case by the null pointer.
  m_zoom = 1;
  m_oversampling = 1;
  m_blockAveraging = 0;
  m_window.reset();
  m_transform.reset();
  if (span > stepBandwidth)
    PlanStepped(m_rbw);
  else
    PlanSingle(m_rbw);
  m_planned = true;
  CopyPlan(stepCenters, stepBandwidths, stepLengths, stepPoints);
  rbw = m_rbw;
}

// Window length from the requested RBW, then the fixed acquisition length:
// a longer acquisition is cut into blocks, a shorter one sets the window.
int SteppedSpectrum::WindowLengthFor(double& rbw, bool single) {
  m_window = NewWindow(m_factory, static_cast<WindowType>(m_windowType));
  const double k = m_window->GetEffectiveRBWScaling();
  // The 0.5 rounds to the nearest length. With k = 3.77, 50 MHz sampling and 100 kHz RBW, the
  // length is 1885. The range test below runs before the cast, so that NaN, infinity (from a zero
  // RBW) and values too large for an int never reach it.
  const double n = k * m_samplingFrequency / m_requestedRbw + 0.5;
  if (!(n >= 2.0 && n < 1e9)) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);  // no usable block transform
  int length = static_cast<int>(n);
  rbw = single ? k * m_samplingFrequency / length : m_requestedRbw;
  // For the 1885-sample window, a fixed length of 10000 keeps the window and averages over blocks,
  // whereas a fixed length of 1000 shortens the window to 1000 and widens the RBW to 3.77 * 50 MHz
  // / 1000 = 188.5 kHz.
  if (m_fixedLength != 0) {
    if (length < m_fixedLength) {
      m_blockAveraging = 1;
    } else {
      rbw = m_samplingFrequency / m_fixedLength * k;
      length = m_fixedLength;
    }
  }
  // The fixed length can be 1 or negative, and the range test above did not see it.
  if (length < 2) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  m_windowLength = length;
  return length;
}

void SteppedSpectrum::MakeTransform(int window, double span) {
  if (m_externalSpectra) return;
  m_window->SetParameters(window);
  // The bins run from -span/2 to +span/2 with both ends included, hence the division by length -
  // 1; a single bin has no spacing.
  const double step = m_transformLength > 1 ? span / (m_transformLength - 1) : 0.0;
  m_transform.reset(new ChirpZ(window, m_samplingFrequency, m_transformLength, -span / 2, step, false));
}

// Example: 100 MHz span, 101 points and 36 MHz step bandwidth give 1 MHz spacing, 37 points per
// step, a 36 MHz step span and z = 1, so 3 steps. The outer steps are pinned to the ends of the
// span and overlap their neighbours, so they contribute fewer points: 32, 36 and 33, together 101.
void SteppedSpectrum::PlanStepped(double& rbw) {
  int e = m_points;
  double spacing = m_span / (e - 1);
  int perStep = static_cast<int>(m_stepBandwidth / spacing) + 1;
  if (perStep < kMinPointsPerStep) {
    int r = static_cast<int>(std::ceil((std::ceil(m_span / (m_stepBandwidth / 6)) + 1) / e));
    // An odd factor keeps an odd point count odd, which the split into first, inner and last steps
    // below relies on. For a 176.5 MHz span, 21 points and 35.3 MHz steps, the factor 2 becomes 3
    // and planning goes on with 63 fine points.
    if (r % 2 == 0) ++r;
    m_oversampling = r;
    e *= r;
    spacing = m_span / (e - 1);
    perStep = static_cast<int>(m_stepBandwidth / spacing) + 1;
    m_accumulation.Resize(4 * r);  // reserved, left empty
    m_accumulation.Resize(0);
  }
  // An odd count puts a point on the tuning centre and makes perStep - 1 even. A count of 1 would
  // give a step span of zero, by which z is divided below.
  if (perStep % 2 == 0) --perStep;
  if (perStep < 3) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  m_pointsPerStep = perStep;
  const double stepSpan = (perStep - 1) * spacing;
  m_stepSpan = stepSpan;
  const int z = static_cast<int>(std::ceil((m_span - stepSpan) * 0.5 / stepSpan));
  const int steps = 2 * z + 1;

  const int n = WindowLengthFor(rbw, false);
  const int a = static_cast<int>(std::ceil(stepSpan * n / m_stepBandwidth)) + 1;
  // The zoom is the number of transform bins per trace point, a / perStep rounded up, where a is
  // the bin count for a spacing of about bandwidth / n. In the 37-point example with n = 1000, a
  // is 1001, the zoom 28 and the transform length 36 * 28 + 1 = 1009; the extra bin closes the
  // upper edge.
  if (perStep < a) m_zoom = (a + perStep - 1) / perStep;
  m_transformLength = (perStep - 1) * m_zoom + 1;
  MakeTransform(n, stepSpan);

  m_stepCenters.Resize(steps);
  m_stepBandwidths.Resize(steps);
  m_stepLengths.Resize(steps);
  m_stepPoints.Resize(steps);
  const double start = m_center - m_span / 2;
  const double stop = m_center + m_span / 2;
  // Neighbouring steps share an edge point, so each inner step counts perStep - 1 points. The
  // remainder is halved between the outer steps, and the last one takes one more for the closing
  // edge of the span.
  const int first = (e - (2 * z - 1) * (perStep - 1) - 1) / 2;
  for (int i = 0; i < steps; ++i) {
    m_stepBandwidths[i] = m_stepBandwidth;
    m_stepLengths[i] = m_fixedLength != 0 ? m_fixedLength : n;
    if (i == 0) {
      m_stepCenters[i] = start + stepSpan / 2;
      m_stepPoints[i] = first;
    } else if (i == steps - 1) {
      m_stepCenters[i] = stop - stepSpan / 2;
      m_stepPoints[i] = first + 1;
    } else {
      m_stepCenters[i] = m_center + (i - z) * stepSpan;
      m_stepPoints[i] = perStep - 1;
    }
  }
}

void SteppedSpectrum::PlanSingle(double& rbw) {
  m_stepSpan = m_span;
  m_pointsPerStep = m_points;
  const int n = WindowLengthFor(rbw, true);
  const int a = static_cast<int>(std::ceil(m_span * n / m_stepBandwidth)) + 1;
  if (m_points < a) m_zoom = (a + m_points - 1) / m_points;
  // Here each point is a full group of zoom bins, without the closing extra bin of a stepped plan:
  // 101 points at zoom 9 take 909 bins.
  m_transformLength = m_points * m_zoom;
  MakeTransform(n, m_span);
  m_stepCenters.Resize(1);
  m_stepBandwidths.Resize(1);
  m_stepLengths.Resize(1);
  m_stepPoints.Resize(1);
  m_stepCenters[0] = m_center;
  m_stepBandwidths[0] = m_stepBandwidth;
  m_stepLengths[0] = m_fixedLength != 0 ? m_fixedLength : n;
  m_stepPoints[0] = m_points;
}

void SteppedSpectrum::CopyPlan(VecReal64& centers, VecReal64& bandwidths, VecInt32& lengths,
                               VecInt32& points) const {
  centers = m_stepCenters;
  bandwidths = m_stepBandwidths;
  lengths = m_stepLengths;
  points = m_stepPoints;
  if (m_oversampling < 2) return;
  // m_stepPoints counts fine points, while the caller gets trace points. The remainder moves on to
  // the next step just as Apply and Apply2 hold back incomplete groups. With factor 3, fine counts
  // of 1, five times 12, and 2 become 0, five times 4, and 1, which sum to 21.
  int carry = 0;
  for (int i = 0; i < points.GetSize(); ++i) {
    const int total = carry + m_stepPoints[i];
    points[i] = total / m_oversampling;
    carry = total % m_oversampling;
  }
}

void SteppedSpectrum::CheckStep(int step) const {
  if (!m_planned || step < 0 || step > LastStep()) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
}

void SteppedSpectrum::BinPowers(const VecCplx32& block) {
  if (!m_transform) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);  // no plan with a transform
  const int n = m_windowLength;
  if (!m_blockAveraging) {
    if (block.GetSize() < n) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
    m_window->Apply(m_windowed, block);
    m_transform->Apply(m_spectrum, m_windowed);
    DSPUtils::MagSqr(m_powers, m_spectrum);
    m_blocksPerStep = 1;
    return;
  }
  // Samples after the last whole block are left unused: 10000 samples with a 1885-sample window
  // give 5 blocks and leave 575.
  const int blocks = block.GetSize() / n;
  if (blocks < 1) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  const int t = m_transformLength;
  m_powers.Resize(t * blocks);
  for (int b = 0; b < blocks; ++b) {
    m_windowed.Resize(n);
    for (int i = 0; i < n; ++i) m_windowed[i] = block[b * n + i];
    m_window->Apply(m_windowed);
    m_transform->Apply(m_spectrum, m_windowed);
    DSPUtils::MagSqr(m_blockPowers, m_spectrum);
    // The powers of one bin from all blocks lie side by side, so detecting groups of
    // m_blocksPerStep merges the blocks bin by bin. With 5 blocks, bin 0 fills places 0 to 4 and
    // bin 1 places 5 to 9.
    for (int j = 0; j < t; ++j) m_powers[j * blocks + b] = m_blockPowers[j];
  }
  m_blocksPerStep = blocks;
}

// Detects groups of groupSize; a trailing partial group is detected by
// itself and its result appended.
static void DetectWithPartial(VecReal32& out, VecReal32& partial, VecReal32& partialOut, const VecReal32& in,
                              int groupSize, DetectorType detector) {
  DSPUtils::Detect(out, in, groupSize, detector);
  const int rest = in.GetSize() % groupSize;
  if (rest == 0) return;
  partial.Resize(rest);
  for (int i = 0; i < rest; ++i) partial[i] = in[in.GetSize() - rest + i];
  DSPUtils::Detect(partialOut, partial, rest, detector);
  AppendValues(out, partialOut, 0, partialOut.GetSize());
}

// Detection goes in stages: blocks of a bin, then bins of a fine point, then fine points of a
// trace point. Unlike Apply2, this keeps no backup of its leftovers, so an oversampled plan needs
// each step passed once and in order.
void SteppedSpectrum::Apply(VecReal32& out, const VecCplx32& block, int step) {
  CheckStep(step);
  if (step == 0) m_accumulation.Resize(0);
  BinPowers(block);
  if (m_blockAveraging) {
    DSPUtils::Detect(m_detected, m_powers, m_blocksPerStep, m_detector);
    CopyView(m_powers, m_detected);
  }
  if (!IsStepped()) {
    DSPUtils::Detect(m_detected, m_powers, m_zoom, m_detector);
  } else if (step == 0) {
    m_powers.Resize(std::min(m_powers.GetSize(), m_stepPoints[0] * m_zoom));
    DSPUtils::Detect(m_detected, m_powers, m_zoom, m_detector);
  } else if (step == LastStep()) {
    // The last step keeps its upper end: for 33 points at zoom 28 that is 897 bins, 32 full groups
    // and one lone bin for the closing point.
    KeepLast(m_powers, std::min(m_powers.GetSize(), (m_stepPoints[step] - 1) * m_zoom + 1));
    DetectWithPartial(m_detected, m_partial, m_partialDetected, m_powers, m_zoom, m_detector);
  } else {
    DSPUtils::Detect(m_detected, m_powers, m_zoom, m_detector);
  }
  if (m_oversampling != 1) {
    AppendValues(m_accumulation, m_detected, 0, m_detected.GetSize());
    // An empty trace is a normal result here: if step 0 brings 1 fine value and the factor is 3,
    // nothing is complete until the next step, and CopyPlan reports 0 points for it.
    if (m_accumulation.GetSize() < m_oversampling) {
      out.Resize(0);
      return;
    }
    DSPUtils::Detect(m_detected, m_accumulation, m_oversampling, m_detector);
    KeepLast(m_accumulation, m_accumulation.GetSize() % m_oversampling);
  }
  ConvertUnit(out, m_detected);
}

void SteppedSpectrum::Apply1(VecReal32& out, const VecCplx32& block, int step) {
  CheckStep(step);
  if (step == 0) m_lastStep = -1;
  BinPowers(block);
  const int b = m_blocksPerStep;
  if (IsStepped()) {
    if (step == 0) {
      m_powers.Resize(std::min(m_powers.GetSize(), m_stepPoints[0] * m_zoom * b));
    } else if (step < LastStep()) {
      // Drops the top bin, b values wide, because the next step begins at the same frequency. The
      // last step of an averaged plan is not trimmed in this method; Apply2 does that once its
      // blocks are merged.
      m_powers.Resize(std::max(0, m_powers.GetSize() - b));
    } else if (!m_blockAveraging) {
      KeepLast(m_powers, std::min(m_powers.GetSize(), (m_stepPoints[step] - 1) * m_zoom + 1));
    }
  }
  CopyView(out, m_powers);
}

// The powers must come from the latest Apply1 block layout, because m_blocksPerStep is taken from
// there. Calling again with the same step is allowed and gives that step's trace for another
// detector.
void SteppedSpectrum::Apply2(VecReal32& out, const VecReal32& powers, int step, DetectorType detector) {
  CheckStep(step);
  RefuseUnknownDetector(detector);
  // The work sequence: the carry (or its backup when this step repeats)
  // followed by this step's values.
  const VecReal32* values = &powers;
  if (m_blockAveraging) {
    DSPUtils::Detect(m_detected, powers, m_blocksPerStep, detector);
    if (IsStepped() && step == LastStep())
      KeepLast(m_detected, std::min(m_detected.GetSize(), (m_stepPoints[step] - 1) * m_zoom + 1));
    values = &m_detected;
  }
  // Apply1 sets m_lastStep to -1 at step 0, so the first detection of a new trace drops the old
  // carry, while a second detection of step 0 goes to the branch for repeats.
  if (step == 0 && m_lastStep != 0) {
    m_carry.Resize(0);
    m_work.Resize(0);
  } else if (step == m_lastStep) {
    CopyView(m_work, m_backupCarry);
  } else {
    CopyView(m_work, m_carry);
  }
  AppendValues(m_work, *values, 0, values->GetSize());

  DetectWithPartial(m_grouped, m_partial, m_partialDetected, m_work, m_zoom, detector);
  if (m_oversampling != 1) {
    DSPUtils::Detect(m_partialDetected, m_grouped, m_oversampling, detector);
    CopyView(m_grouped, m_partialDetected);
  }
  ConvertUnit(out, m_grouped);

  // Only the first detection of a step moves the carry on; a repeat must find the backup
  // unchanged. Raw powers are carried rather than detected values, so the next step may use any
  // detector on them.
  if (step != m_lastStep) {
    CopyView(m_backupCarry, m_carry);
    if (step != LastStep()) {
      CopyView(m_carry, m_work);
      KeepLast(m_carry, m_work.GetSize() % (m_zoom * m_oversampling));
    }
  }
  m_lastStep = step;
}

void SteppedSpectrum::ConvertUnit(VecReal32& out, VecReal32& powers) const {
  if (m_unit != POWER_UNIT_DB && m_unit != POWER_UNIT_DB_PLUS_10) {
    CopyView(out, powers);
    return;
  }
  // The factor is 10 because these are powers, not magnitudes. Conversion comes after all
  // detection, so averages are formed on linear values.
  ToDecibels(out, powers, 10.0f);
  if (m_unit == POWER_UNIT_DB_PLUS_10)
    for (int i = 0; i < out.GetSize(); ++i) out[i] += 10.0f;
}

double SteppedSpectrum::GetNoiseMarkerCorrection() const {
  if (!m_window || m_windowLength <= 0) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  // The window's noise bandwidth in bins times the bin width fs / n is its noise bandwidth in Hz;
  // subtracting it in decibels refers a noise reading to 1 Hz.
  return -10.0 * std::log10(m_window->GetENBW() * m_samplingFrequency / m_windowLength);
}

void SteppedSpectrum::GenCW(VecCplx32& out, double frequency, int count) {
  out.Resize(count);
  for (int i = 0; i < count; ++i) {
    // The frequency is in cycles per sample, so 0.002 makes one turn in 500 samples. The constant
    // is 2 pi in single precision, widened so that the product is formed in double.
    const double theta = frequency * (i * static_cast<double>(6.2831855f));
    out[i] = Cplx32{static_cast<float>(std::cos(theta)), static_cast<float>(std::sin(theta))};
  }
}

}  // namespace Sorrel

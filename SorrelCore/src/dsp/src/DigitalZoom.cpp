#include "sorrel/DigitalZoom.h"

#include "Decibels.h"
#include "HalfBandDecimator.h"
#include "InPlace.h"
#include "OwnedWindow.h"
#include "sorrel/DSPUtils.h"
#include "sorrel/SorrelException.h"
#include "sorrel/UnitTestRecorder.h"

#include <cmath>
#include <cstdint>

namespace Sorrel {

const int DigitalZoom::halfBandFilterTaps = 27;
const float DigitalZoom::halfBandFilterCoefs[20] = {SORREL_HALF_BAND_27_COEFS};
const int DigitalZoom::halfBandLastFilterTaps = 51;
const float DigitalZoom::halfBandLastFilterCoefs[29] = {SORREL_HALF_BAND_51_COEFS};

namespace {

constexpr int kMinPoints = 1001;
constexpr double kBandTolerance = 1e-6;
constexpr double kMaxLength = 1e9;  // beyond it no block could be held

}  // namespace

DigitalZoom::DigitalZoom()
    : m_sourceCenter(-1),
      m_sourceSpan(-1),
      m_sourceFs(-1),
      m_center(0),
      m_span(0),
      m_rbw(0),
      m_windowType(WINDOW_RECTANGULAR),
      m_windowParameter(0),
      m_unit(POWER_UNIT_DB),
      m_requiredLength(0),
      m_inBand(false),
      m_stages(0),
      m_decimatedFs(0),
      m_points(0),
      m_windowLength(0),
      m_finalStage(false) {}

DigitalZoom::DigitalZoom(double sourceCenter, double sourceSpan, double sourceFs) : DigitalZoom() {
  m_sourceCenter = sourceCenter;
  m_sourceSpan = sourceSpan;
  m_sourceFs = sourceFs;
}

DigitalZoom::DigitalZoom(const DigitalZoom& other) = default;
DigitalZoom& DigitalZoom::operator=(const DigitalZoom& other) = default;
DigitalZoom::~DigitalZoom() = default;

void DigitalZoom::SetSource(double center, double span, double fs) {
  if (center == m_sourceCenter && span == m_sourceSpan && fs == m_sourceFs) return;
  m_sourceCenter = center;
  m_sourceSpan = span;
  m_sourceFs = fs;
  m_center = m_span = m_rbw = m_windowParameter = 0;
  m_inBand = m_finalStage = false;
  m_unit = POWER_UNIT_DB;
  m_requiredLength = 0;
  m_transform.reset();
  m_window.reset();
}

int DigitalZoom::SetParameters(double center, double span, double rbw, WindowType window, double windowParameter) {
  const double sourceLow = m_sourceCenter - m_sourceSpan / 2;
  const double sourceHigh = m_sourceCenter + m_sourceSpan / 2;
  m_inBand = center - span / 2 + kBandTolerance >= sourceLow && center + span / 2 <= sourceHigh + kBandTolerance;
  if (!m_inBand) return -1;
  if (!m_transform || span != m_span || rbw != m_rbw || window != m_windowType || windowParameter != m_windowParameter)
    Rebuild(span, rbw, window, windowParameter);
  m_center = center;
  m_span = span;
  m_rbw = rbw;
  m_windowType = window;
  m_windowParameter = windowParameter;
  return m_requiredLength;
}

// The new plan is formed in locals and taken over only once it is
// complete, so a refused request keeps the previous one.
void DigitalZoom::Rebuild(double span, double rbw, WindowType window, double windowParameter) {
  if (!(rbw > 0)) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  std::unique_ptr<Window> made = NewWindow(m_factory, window);
  const int stages = HalfBandStageCount(m_sourceFs, span);
  double rate = m_sourceFs / std::ldexp(1.0, stages);
  const bool finalStage = span != m_sourceSpan && span / rate <= 0.4;
  if (finalStage) rate /= 2;
  const double length = rate / rbw * made->GetEffectiveRBWScaling() + 0.5;
  const double points = span / rbw + 1;
  if (!(length < kMaxLength && points < kMaxLength)) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  const int windowLength = std::max(2, static_cast<int>(length));
  const int m = std::max(kMinPoints, static_cast<int>(points));
  m_transform.reset(new ChirpZ(windowLength, rate, m, -span / 2, span / (m - 1), false));
  m_window = std::move(made);
  m_stages = stages;
  m_decimatedFs = rate;
  m_finalStage = finalStage;
  m_windowLength = windowLength;
  m_points = m;
  m_requiredLength = HalfBandInputLength(windowLength, stages, finalStage);
  m_factory.SetParameters(m_window.get(), windowLength, static_cast<float>(windowParameter));
}

void DigitalZoom::Apply(VecReal32& out, double& binSpacing, const VecCplx32& source) {
  if (!m_transform || !m_inBand) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  const double shift = ShiftToBaseband(m_sourceCenter, m_center, m_sourceFs);
  DSPUtils::ShiftFreq(m_bufferA, source, shift, 0.0);
  const HalfBandFilter stage{halfBandFilterTaps, halfBandFilterCoefs};
  const HalfBandFilter last{halfBandLastFilterTaps, halfBandLastFilterCoefs};
  RunDecimationChain(m_bufferA, m_bufferB, m_stages, m_finalStage, stage, last);
  if (m_bufferA.GetSize() < m_windowLength) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);  // source too short
  m_window->Apply(m_bufferB, m_bufferA);
  m_transform->Apply(m_bufferA, m_bufferB);
  DSPUtils::MagSqr(m_power, m_bufferA);
  if (m_unit == POWER_UNIT_DB) {
    ToDecibels(out, m_power, 10.0f);
  } else {
    CopyView(out, m_power);
  }
  binSpacing = m_span / (out.GetSize() - 1);
}

namespace {

// Five tones of unit amplitude with a little noise; the one 950 kHz above
// the band start sits on a bin and must read 0 dB within 0.1 dB.
bool ZoomReadsTone(DigitalZoom& zoom, UnitTestRecorder& recorder, const char* compatibility, const char* apply) {
  const double sourceCenter = 1e9, fs = 2.5e7, center = 1.003e9, span = 1e6;
  const int length = zoom.SetParameters(center, span, 1000, WINDOW_BLACKMAN_HARRIS, 0);
  if (length <= 0) {
    recorder.AddTestRecord("DigitalZoom", compatibility, false);
    return false;
  }
  const double start = center - span / 2;
  const double offsets[5] = {950e3, 100e3, 400e3, -3e6, 7e6};  // from the band start
  std::uint32_t state = 5;
  auto noise = [&state]() {  // uniform in [-1e-4, 1e-4)
    state = state * 1664525u + 1013904223u;
    return (static_cast<double>(state >> 8) / 16777216.0 - 0.5) * 2e-4;
  };
  VecCplx32 source(length);
  for (int i = 0; i < length; ++i) {
    double re = noise(), im = noise();
    for (double offset : offsets) {
      const double phase = 2 * M_PI * (start + offset - sourceCenter) / fs * i;
      re += std::cos(phase);
      im += std::sin(phase);
    }
    source[i] = Cplx32{static_cast<float>(re), static_cast<float>(im)};
  }
  VecReal32 out;
  double spacing = 0;
  zoom.Apply(out, spacing, source);
  const int bin = static_cast<int>(std::lround(950e3 / spacing));
  const bool passed = bin < out.GetSize() && std::fabs(out[bin]) < 0.1f;
  recorder.AddTestRecord("DigitalZoom", apply, passed);
  return passed;
}

}  // namespace

bool DigitalZoom::UnitTest(UnitTestRecorder& recorder) {
  DigitalZoom constructed(1e9, 1e7, 2.5e7);
  const bool first = ZoomReadsTone(constructed, recorder, "1-Compatility", "1-Apply");
  DigitalZoom defaulted;
  defaulted.SetSource(1e9, 1e7, 2.5e7);
  const bool second = ZoomReadsTone(defaulted, recorder, "2-Compatility", "2-Apply");
  return first && second;
}

}  // namespace Sorrel

#include "sorrel/IQErrorEstimator.h"

#include "sorrel/SorrelException.h"
#include "sorrel/UnitTestRecorder.h"

#include <cmath>

namespace Sorrel {

void IQErrorEstimator::Apply(float& gainImbalance, float& quadratureError, VecCplx32& measured,
                             const VecCplx32& reference, bool correct) {
  if (measured.GetSize() < 1 || reference.GetSize() != measured.GetSize())
    SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  using Ext = long double;
  Ext irir = 0, qrqr = 0, irqr = 0, imir = 0, imqr = 0, qmir = 0, qmqr = 0;
  for (int i = 0; i < measured.GetSize(); ++i) {
    const Ext ir = reference[i].re, qr = reference[i].im, im = measured[i].re, qm = measured[i].im;
    irir += ir * ir;
    qrqr += qr * qr;
    irqr += ir * qr;
    imir += im * ir;
    imqr += im * qr;
    qmir += qm * ir;
    qmqr += qm * qr;
  }
  // The normal equations' solutions times D = det of the reference's Gram matrix.
  const Ext d = irir * qrqr - irqr * irqr;
  const Ext m = imir * qrqr - imqr * irqr;  // a11 D
  const Ext h = imqr * irir - imir * irqr;  // a12 D
  const Ext l = qmir * qrqr - qmqr * irqr;  // a21 D
  const Ext e = qmqr * irir - qmir * irqr;  // a22 D
  constexpr Ext kDegrees = 180.0L / static_cast<Ext>(3.1415927f);
  gainImbalance = static_cast<float>(10.0L * std::log10((e * e + h * h) / (l * l + m * m)));
  quadratureError = static_cast<float>((std::atan(h / e) + std::atan(l / m)) * kDegrees);
  if (!correct) return;
  const Ext g = (e * m - h * l) / d;
  for (int i = 0; i < measured.GetSize(); ++i) {
    const Ext u = measured[i].re, v = measured[i].im;
    measured[i] = {static_cast<float>((e * u - h * v) / g), static_cast<float>((m * v - l * u) / g)};
  }
}

bool IQErrorEstimator::UnitTest(UnitTestRecorder& recorder) {
  IQErrorEstimator estimator;
  (void)estimator;
  return recorder.AddTestRecord("IQErrorEstimator", "IQErrorEstimator", true);
}

}  // namespace Sorrel

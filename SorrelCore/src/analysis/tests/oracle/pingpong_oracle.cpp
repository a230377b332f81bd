// A C interface over the ping-pong normalization of Analysis.so for the
// NumPy two-converter model. Every entry returns 0, a returned error code or
// the code of a SorrelException.

#include "oracle_vector.h"
#include "sorrel/WidebandPingPongNormalization.h"

#define ORACLE_API extern "C" __attribute__((visibility("default")))

using namespace Sorrel;

namespace {

constexpr int kPoints = 243;

class OpenPingPong : public WidebandPingPongNormalization {
 public:
  using WidebandPingPongNormalization::CalculateAmplitudePhase;
  using WidebandPingPongNormalization::CalculateImpulseResponse;

  void SetChannelData(const double* freq, const double* mag, const double* pha, int n) {
    m_freq = Build<VecReal64>(freq, n);
    m_magDiff = Build<VecReal64>(mag, n);
    m_phaDiff = Build<VecReal64>(pha, n);
  }

  // freq, magDiff, phaDiff, mag1dB, pha1, mag2dB, pha2 into out[0 .. 6]
  // (243 values each; the vectors a form leaves empty give zeros).
  void Store7(double* out) const {
    VecReal64 v[7];
    GetChannelResp(v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
    for (int k = 0; k < 7; ++k)
      for (int i = 0; i < kPoints; ++i) out[k * kPoints + i] = i < v[k].GetSize() ? v[k][i] : 0.0;
  }
};

VecReal32 Block(const float* samples, int n) {
  VecReal32 v(n);
  for (int i = 0; i < n; ++i) v[i] = samples[i];
  return v;
}

}  // namespace

// Calibration steps indices[0 .. count-1] in this order, step k with the
// blocks first[k * n ..] and second[k * n ..]; the channel data into out.
ORACLE_API int pingpong_steps(const int* indices, int count, const float* first, const float* second, int n,
                              double* out) {
  return Guard([&] {
    OpenPingPong norm;
    for (int k = 0; k < count; ++k) {
      const long offset = static_cast<long>(k) * n;
      norm.ProcessChannelData(indices[k], Block(first + offset, n), Block(second + offset, n));
    }
    norm.Store7(out);
  });
}

// Level and phase of a block at tone f: with the bin (form 1) or directly.
ORACLE_API int pingpong_tone(int form, const float* samples, int n, double f, int* bin, double* level,
                             double* phase) {
  return Guard([&] {
    OpenPingPong norm;
    if (form == 1)
      norm.CalculateAmplitudePhase(*bin, *level, *phase, Block(samples, n), f);
    else
      norm.CalculateAmplitudePhase(*level, *phase, Block(samples, n), f);
  });
}

// Two measurements as spectra (interleaved re, im; n each).
ORACLE_API int pingpong_spectra(const double* a1, const double* b1, const double* a2, const double* b2, int n,
                                double* out) {
  return Guard([&] {
    OpenPingPong norm;
    norm.ProcessChannelData(Build<VecCplx64>(a1, n), Build<VecCplx64>(b1, n), Build<VecCplx64>(a2, n),
                            Build<VecCplx64>(b2, n));
    norm.Store7(out);
  });
}

// Two measurements as amplitude (dB) and phase (degrees).
ORACLE_API int pingpong_vectors(const double* mag1, const double* pha1, const double* mag2, const double* pha2,
                                int n, double* out) {
  return Guard([&] {
    OpenPingPong norm;
    norm.ProcessChannelData(Build<VecReal64>(mag1, n), Build<VecReal64>(pha1, n), Build<VecReal64>(mag2, n),
                            Build<VecReal64>(pha2, n));
    norm.Store7(out);
  });
}

// The impulse responses (512 each) of channel data given directly.
ORACLE_API int pingpong_impulses(const double* freq, const double* mag, const double* pha, int n, double* impulseA,
                                 double* impulseB) {
  return Guard([&] {
    OpenPingPong norm;
    norm.SetChannelData(freq, mag, pha, n);
    VecReal64 a, b;
    norm.CalculateImpulseResponse(a, b, 0.0, 0.0);
    Store(a, impulseA);
    Store(b, impulseB);
  });
}

// The four filters (256 each into filters) and the words of bits and taps
// (with the limits) of channel data given directly; *count words.
ORACLE_API int pingpong_design(const double* freq, const double* mag, const double* pha, int n, int bits, int taps,
                               double magLimit, double phaseLimit, double* filters, unsigned* words, int* count,
                               double* gain, double* delay) {
  SorrelErrorCodeTag result = SORREL_NO_ERROR;
  const int code = Guard([&] {
    OpenPingPong norm;
    norm.SetChannelData(freq, mag, pha, n);
    VecReal64 f[4];
    norm.Apply(f[0], f[1], f[2], f[3]);
    for (int k = 0; k < 4; ++k) Store(f[k], filters + k * f[0].GetSize());
    VecUInt32 w;
    result = norm.Apply(w, bits, taps, magLimit, phaseLimit);
    for (int i = 0; i < w.GetSize(); ++i) words[i] = w[i];
    *count = w.GetSize();
    norm.GetFilterProperties(*gain, *delay);
  });
  return code != 0 ? code : result;
}

// Words from four filters of length each (one after another in filters).
ORACLE_API int pingpong_words(const double* filters, int length, int bits, int taps, unsigned* words, double* gain,
                              double* delay) {
  return Guard([&] {
    WidebandPingPongNormalization norm;
    VecUInt32 w;
    norm.Apply(w, bits, taps, Build<VecReal64>(filters, length), Build<VecReal64>(filters + length, length),
               Build<VecReal64>(filters + 2 * length, length), Build<VecReal64>(filters + 3 * length, length));
    for (int i = 0; i < w.GetSize(); ++i) words[i] = w[i];
    norm.GetFilterProperties(*gain, *delay);
  });
}

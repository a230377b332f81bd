// Result files of the IF normalizations written into the current folder,
// for the reader of the vector dump files. Every entry returns 0 or the code
// of a SorrelException.

#include "oracle_vector.h"
#include "sorrel/NarrowbandIFNormalization.h"
#include "sorrel/WidebandIFNormalization.h"
#include "sorrel/WidebandPingPongNormalization.h"

#define ORACLE_API extern "C" __attribute__((visibility("default")))

using namespace Sorrel;

// A narrowband capture's words (taps) and the "NBIF*.txt" files.
ORACLE_API int narrowband_save(const double* samples, int n, int setting, int bits, int taps, int* words) {
  return Guard([&] {
    NarrowbandIFNormalization norm(setting);
    VecInt32 w;
    norm.Apply(w, Build<VecReal32>(samples, n), bits, taps, 0);
    for (int i = 0; i < w.GetSize(); ++i) words[i] = w[i];
    norm.SaveResults();
  });
}

// A wideband capture's words (4 taps) and the "WBIF*.txt" files.
ORACLE_API int wideband_save(const double* iq, int n, int setting, int bits, int taps, unsigned* words) {
  return Guard([&] {
    WidebandIFNormalization norm(setting);
    VecUInt32 w;
    norm.Apply(w, Build<VecCplx32>(iq, n), bits, taps, 0);
    for (int i = 0; i < w.GetSize(); ++i) words[i] = w[i];
    norm.SaveResults();
  });
}

// The channel data of two measurements (amplitude dB, phase degrees) and
// the channel-data files.
ORACLE_API int pingpong_save(const double* mag1, const double* pha1, const double* mag2, const double* pha2, int n) {
  return Guard([&] {
    WidebandPingPongNormalization norm;
    norm.ProcessChannelData(Build<VecReal64>(mag1, n), Build<VecReal64>(pha1, n), Build<VecReal64>(mag2, n),
                            Build<VecReal64>(pha2, n));
    norm.SaveChannelResp();
  });
}

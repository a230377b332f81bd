// A qvCmn of the tests' own for qvCmnPy: every name the module binds, with
// the date and time calls recorded instead of reaching the wall clock, so a
// test sees what SetDate and SetTime hand over and what they answer.
#include <cstdint>

#include "cmn/qvcmn_interface.h"
#include "tavik/c_export.h"

#define FAKE_API TAVIK_C_EXPORT

namespace {
int32_t recorded[4] = {0, 0, 0, 0};  // which call (1 SetDate, 2 SetTime), then its three arguments

int32_t Record(int32_t which, int32_t a, int32_t b, int32_t c) {
  recorded[0] = which;
  recorded[1] = a;
  recorded[2] = b;
  recorded[3] = c;
  return a > 0 ? 1 : 0;  // a first argument of 0 or less stands for a refused setting
}
}  // namespace

// The last recorded call, for the test through ctypes.
FAKE_API void FakeLastCall(int32_t* out) {
  for (int i = 0; i < 4; ++i) out[i] = recorded[i];
}

FAKE_API int32_t SetDate(int32_t y, int32_t m, int32_t d) { return Record(1, y, m, d); }
FAKE_API int32_t SetTime(int32_t h, int32_t m, int32_t s) { return Record(2, h, m, s); }
FAKE_API void GetDate(int32_t* y, int32_t* m, int32_t* d) { *y = 2001, *m = 2, *d = 3; }
FAKE_API void GetTime(int32_t* h, int32_t* m, int32_t* s) { *h = 4, *m = 5, *s = 6; }

// The other names, bound but not used by the tests.
FAKE_API int32_t Test8087IntP(int32_t, int32_t) { return 0; }
FAKE_API void Test8087FloatP(double, double, double*) {}
FAKE_API uint16_t Get8087CWP() { return 0; }
FAKE_API int32_t CopyFile(const char*, const char*, int32_t) { return 0; }
FAKE_API int32_t StrToIntDef(const char*, int32_t d) { return d; }
FAKE_API void FormatFloat(const char*, double, char* out) { *out = 0; }
FAKE_API void FormatEng(const char*, double, char* out) { *out = 0; }
FAKE_API void IsoFormatEng(const char*, double, char* out) { *out = 0; }
FAKE_API void FloatToEng(double, char* out) { *out = 0; }
FAKE_API void IsoFloatToEng(double, char* out) { *out = 0; }
FAKE_API void IsoSpace(const char*, char* out) { *out = 0; }
FAKE_API void EngToFloatDef(const char*, double d, double* v) { *v = d; }
FAKE_API void Trunc1_2_5(double*) {}
FAKE_API void IntToBin(int32_t, int32_t, char* out) { *out = 0; }
FAKE_API int32_t timeGetTime() { return 0; }
FAKE_API void WaitMilliSecond(int32_t) {}
FAKE_API void Sleep(int32_t) {}
FAKE_API void SetCurrentThreadPriority(int32_t) {}
FAKE_API void MakePointArray(int32_t, int32_t, int32_t, int32_t*) {}
FAKE_API int32_t MaskedBuf2GetPointsWithMask(int32_t, const double*, const double*, const int32_t*, int32_t, int32_t,
                                             int32_t, int32_t, const int32_t*, double*, double*, int32_t*) {
  return 0;
}
FAKE_API void MaskedBuf2GetMinMax(int32_t, const double*, const double*, const int32_t*, int32_t, int32_t, int32_t*,
                                  int32_t*, double*, double*) {}
FAKE_API int32_t MaskedBufGetPointsWithMask(int32_t, const double*, const int32_t*, int32_t, int32_t, int32_t, int32_t,
                                            const int32_t*, double*, double*, int32_t*) {
  return 0;
}
FAKE_API void MaskedBufGetMinMax(int32_t, const double*, const int32_t*, int32_t, int32_t, int32_t*, int32_t*, double*,
                                 double*) {}
FAKE_API void MaskedBufGetEdge(int32_t, const double*, const int32_t*, int32_t, int32_t, int32_t, double, int32_t*,
                               double*) {}
FAKE_API void MaskedBufGetPeaks(int32_t, const double*, const int32_t*, int32_t, int32_t, int32_t, int32_t, int32_t*,
                                double*) {}
FAKE_API uint32_t Lock(uint32_t) { return 0; }
FAKE_API void Unlock() {}

// Every name qvCmn exports, with qvCmn's types.
TAVIK_CHECK_C_EXPORTS(QVCMN_INTERFACE)

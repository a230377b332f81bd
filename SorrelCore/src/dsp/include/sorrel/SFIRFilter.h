#pragma once

#include "sorrel/SorrelApi.h"
#include "sorrel/VecCplx32.h"
#include "sorrel/VecReal32.h"

struct IppsFIRState_32f;

namespace Sorrel {

class UnitTestRecorder;

// Streaming FIR filter: the delay lines persist between calls, so a signal
// filtered in consecutive blocks gives the values of one call over the
// whole signal; Flush starts afresh. Complex data use one delay line for the
// real parts and one for the imaginary parts. Copies own their own states
// (with the delay lines as they stand).
//
// out takes the input's length; with discardTransient it is the view from
// element nofTaps - 1 (inputLength - nofTaps + 1 values, none when the
// block is not longer than nofTaps - 1). out may be the same vector as in;
// the one-argument forms filter in place. Repeated calls with blocks of one
// length allocate nothing after the first.
class SORREL_API SFIRFilter {
 public:
  explicit SFIRFilter(const VecReal32& taps);  // at least one tap
  SFIRFilter(const SFIRFilter& other);
  SFIRFilter& operator=(const SFIRFilter& other);
  ~SFIRFilter();

  void Apply(VecReal32& out, const VecReal32& in, bool discardTransient);
  void Apply(VecCplx32& out, const VecCplx32& in, bool discardTransient);
  void Apply(VecReal32& data, bool discardTransient);
  void Apply(VecCplx32& data, bool discardTransient);
  void Flush();  // both delay lines back to zeros

  int GetNofTaps() const { return m_nofTaps; }

  static bool UnitTest(UnitTestRecorder& recorder);

 private:
  void Init(const VecReal32& taps);
  void Release();
  void ApplyRe(VecReal32& out, const VecReal32& in);
  void ApplyRe(VecReal32& data);
  void ApplyIm(VecReal32& out, const VecReal32& in);
  void ApplyIm(VecReal32& data);
  // Delay lines of nofTaps values, most recent past input first.
  void GetFilterState(VecReal32& re) const;
  void SetFilterState(const VecReal32& re);
  void GetFilterState(VecReal32& re, VecReal32& im) const;
  void SetFilterState(const VecReal32& re, const VecReal32& im);
  void Discard(VecReal32& out) const;

  VecReal32 m_taps;
  VecReal32 m_realDelayInit, m_imagDelayInit;
  IppsFIRState_32f* m_realState = nullptr;
  IppsFIRState_32f* m_imagState = nullptr;
  int m_nofTaps = 0;
  VecReal32 m_re, m_im;  // parts of complex data
};

}  // namespace Sorrel

#pragma once

#include "sorrel/FT.h"
#include "sorrel/OwnedCopy.h"
#include "sorrel/PowerUnit.h"
#include "sorrel/WindowFactory.h"

namespace Sorrel {

class UnitTestRecorder;

// Magnitude spectrum of one block: window, discrete Fourier transform,
// |X| of every bin, rotated so that the most negative frequency comes first
// (bin ceil(n / 2) is the first output value). Unit 0 gives 20 log10 of the
// magnitude (1e-40 added first, so a zero reads -800); any other unit the
// linear magnitude.
//
// The work vectors keep their storage, so repeated calls of one size do not
// allocate. In place: the real-block Apply may be given one vector as out
// and in (the block is read whole before out is written). A copy holds its
// own window and transform. A size below 1 or an unknown window type is
// refused with SORREL_INVALID_INPUT_PARAMETER. One thread at a time per
// object.
class SORREL_API Spectrum {
 public:
  Spectrum(int size, WindowType type, float parameter);
  Spectrum(const Spectrum& other);
  Spectrum& operator=(const Spectrum& other);
  virtual ~Spectrum();

  void SetUnit(PowerUnit unit) { m_unit = unit; }
  int GetSize() const { return m_size; }

  void Apply(VecReal32& out, const VecCplx32& in);
  // The real block's transform is expanded to the full n bins.
  void Apply(VecReal32& out, const VecReal32& in);

  static bool UnitTest(UnitTestRecorder& recorder);

 private:
  void Rotate(VecReal32& out);  // magnitudes of the transform to out, shifted and in the unit

  int m_size;
  OwnedCopy<Window> m_window;
  float m_parameter;
  OwnedCopy<FT> m_ft;
  PowerUnit m_unit;
  VecCplx32 m_windowed;
  VecReal32 m_windowedReal;
  VecCplx32 m_transform;
  VecReal32 m_rotated;
  WindowFactory m_factory;
};

}  // namespace Sorrel

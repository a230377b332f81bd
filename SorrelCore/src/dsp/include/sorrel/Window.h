#pragma once

#include "sorrel/SorrelApi.h"
#include "sorrel/VecCplx32.h"
#include "sorrel/VecReal32.h"

namespace Sorrel {

class UnitTestRecorder;

enum WindowType {
  WINDOW_RECTANGULAR = 0,
  WINDOW_BLACKMAN_HARRIS = 1,
  WINDOW_FLAT_TOP = 2,
  WINDOW_HANN = 3,
  WINDOW_GAUSS = 4,
  WINDOW_KAISER = 5,
};

// Window of size coefficients normalised to add up to 1, held twice each in
// a row (c0, c0, c1, c1, ...) so that one element-wise product weights an
// interleaved complex block. The base class is the rectangular window.
//
// Effective RBW scaling: the window's resolution bandwidth in bins of
// fs / size; for a wanted bandwidth RBW at sampling rate fs a user chooses
// size = round(fs * scaling / RBW).
class SORREL_API Window {
 public:
  Window();
  Window(int size, float parameter);
  Window(const Window& other) = default;
  Window& operator=(const Window& other) = default;
  virtual ~Window() = default;
  // A new window of the same type, shape and size, owned by the caller.
  virtual Window* Clone() const;

  virtual void SetParameters(int size);
  virtual void SetParameters(int size, float parameter);  // rectangular: parameter ignored

  int GetSize() const { return m_size; }
  float GetEffectiveRBWScaling() const { return m_scaling; }
  float GetPara() const { return m_parameter; }

  // Blocks hold at least size elements; complex elements past size are copied
  // unweighted. out and in may be one vector (weighted in place); an out
  // that already holds the block's length is reused without allocating.
  void Apply(VecCplx32& out, const VecCplx32& in) const;
  void Apply(VecCplx32& block) const;
  void Apply(VecReal32& out, const VecReal32& in) const;
  void GetCoefficients(VecReal32& c) const;
  // Equivalent noise bandwidth in bins, size * sum((c / sum c)^2), and its dB.
  float GetENBW() const;
  float GetPowerAdjustIndB() const;

  static bool UnitTest(UnitTestRecorder& recorder);

 protected:
  float GetNBScaleFactor() const;  // the sum of the coefficients
  // Makes the table from size coefficients w and normalises it.
  void SetTable(const VecReal32& w);

  VecReal32 m_table;
  int m_size;
  float m_parameter;
  float m_scaling;
};

}  // namespace Sorrel

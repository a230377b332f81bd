/*
 * Holds a weighting table and multiplies real or complex blocks by it. Each coefficient is stored
 * twice in a row, so that the table lines up with the interleaved real and imaginary floats of a
 * complex block, and coefficient k is read back at index 2k. SetParameters fills the table and
 * SetTable loads one from outside, both scaled so that the coefficients sum to one; the Apply
 * methods, GetCoefficients and GetENBW then only read it.
 */
#include "sorrel/Window.h"

#include "sorrel/DSPUtils.h"
#include "sorrel/UnitTestRecorder.h"

#include "ipp/ipps.h"
#include "InPlace.h"
#include "sorrel/VectorData.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace Sorrel {

namespace {
constexpr float kRectangularScaling = 0.89f;
}

Window::Window() : m_size(0), m_parameter(0), m_scaling(kRectangularScaling) {}

Window::Window(int size, float parameter) : m_size(0), m_parameter(parameter), m_scaling(kRectangularScaling) {
  Window::SetParameters(size);
}

void Window::SetParameters(int size) {
  m_size = size;
  m_table.Resize(2 * size);
  for (int i = 0; i < 2 * size; ++i) m_table[i] = 1.0f / static_cast<float>(size);
}

void Window::SetParameters(int size, float) { Window::SetParameters(size); }

// m_size is left as it is, so it has to match the length of w for the whole table to be used.
void Window::SetTable(const VecReal32& w) {
  DSPUtils::Duplicate(m_table, w, 2);
  // For w = {1, 3} the table is {1, 1, 3, 3}; its sum 8 is halved to 4, and the coefficients end
  // as 0.25 and 0.75.
  const float scale = 1.0f / GetNBScaleFactor();
  if (m_table.GetSize() > 0) ippsMulC_32f_I(scale, Data(m_table), m_table.GetSize());
}

float Window::GetNBScaleFactor() const {
  double sum = 0;
  for (int i = 0; i < m_table.GetSize(); ++i) sum += m_table[i];
  return static_cast<float>(sum * 0.5);
}

// One pass: the weighted copy (the complex elements past the window's size
// copied as they are).
void Window::Apply(VecCplx32& out, const VecCplx32& in) const {
  if (SameObject(out, in)) {
    SettleView(out);
    Apply(out);
    return;
  }
  const int n = in.GetSize();
  out.Resize(n);
  if (n == 0) return;
  const float* src = reinterpret_cast<const float*>(&const_cast<VecCplx32&>(in)[0]);
  float* dst = reinterpret_cast<float*>(&out[0]);
  const float* w = ConstData(m_table);
  // Counted in floats: a window of 4 on a block of 6 weights 8 floats and leaves 4 to be copied.
  const int weighted = 2 * std::min(m_size, n);
  for (int i = 0; i < weighted; ++i) dst[i] = src[i] * w[i];
  std::memcpy(dst + weighted, src + weighted, sizeof(float) * static_cast<std::size_t>(2 * n - weighted));
}

// The block must hold at least m_size elements; those after them stay unchanged.
void Window::Apply(VecCplx32& block) const {
  if (m_size > 0) ippsMul_32f_I(ConstData(m_table), reinterpret_cast<float*>(Data(block)), 2 * m_size);
}

void Window::Apply(VecReal32& out, const VecReal32& in) const {
  CopyView(out, in);
  for (int k = 0; k < m_size; ++k) out[k] *= m_table[2 * k];
}

void Window::GetCoefficients(VecReal32& c) const { DSPUtils::Downsample(c, m_table, 2); }

Window* Window::Clone() const { return new Window(*this); }

float Window::GetENBW() const {
  double sum = 0, squares = 0;
  for (int k = 0; k < m_size; ++k) sum += m_table[2 * k];
  // Dividing by the sum cancels any scaling of the table; ten equal weights give 10 * (10 * 0.01)
  // = 1.
  for (int k = 0; k < m_size; ++k) squares += (m_table[2 * k] / sum) * (m_table[2 * k] / sum);
  return static_cast<float>(m_size * squares);
}

float Window::GetPowerAdjustIndB() const { return 10.0f * std::log10(GetENBW()); }

bool Window::UnitTest(UnitTestRecorder& recorder) {
  // Rectangular weighting of k + (9 - k)i, times the size, is the block.
  Window w(10, 0.0f);
  VecCplx32 block(10), out;
  for (int k = 0; k < 10; ++k) block[k] = {static_cast<float>(k), static_cast<float>(9 - k)};
  w.Apply(out, block);
  bool same = out.GetSize() == 10;
  for (int k = 0; same && k < 10; ++k)
    same = std::fabs(out[k].re * 10 - block[k].re) < 1e-5f && std::fabs(out[k].im * 10 - block[k].im) < 1e-5f;
  recorder.AddTestRecord("Window", "Rectangular Apply", same);
  recorder.AddTestRecord("Window", "Rectangular ENBW", std::fabs(w.GetENBW() - 1.0f) < 1e-6f);
  return true;
}

}  // namespace Sorrel

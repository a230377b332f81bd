#include "sorrel/ShapedWindows.h"

#include "conditioning/window_table.h"
#include "ipp/ipps.h"
#include "sorrel/VectorData.h"

#include <cmath>
#include <vector>

namespace Sorrel {

namespace {

using Extended = long double;

// The cosine-sum windows of the library with their scaling; the
// coefficients are the shared table's, laid out from the edge.
struct CosineSum {
  const FspCosineSum& shape;
  float scaling;
};
constexpr CosineSum kBlackmanHarris{kFspBlackmanHarris4b, 1.9f};
constexpr CosineSum kFlatTop{kFspFlatTop5, 3.77f};
constexpr CosineSum kHann{kFspHann, 1.44f};

constexpr float kGaussAlpha = 3.5f;
constexpr float kGaussScaling = 1.86f;

// Fills the symmetric halves of w from value(k) for k < ceil(size / 2).
template <typename Value>
void Symmetric(VecReal32& w, int size, Value value) {
  w.Resize(size);
  for (int k = 0; k < (size + 1) / 2; ++k) w[k] = w[size - 1 - k] = static_cast<float>(value(k));
}

// Angles step by 2 pi / (size - 1), 2 pi from the single-precision pi; a
// single coefficient is 1.
void CosineSumCoefficients(VecReal32& w, int size, const CosineSum& shape) {
  const Extended twoPi = static_cast<Extended>(3.1415927f) * 2;
  Symmetric(w, size, [&](int k) -> Extended {
    if (size < 2) return 1.0L;
    const Extended t = twoPi * k / (size - 1);
    return fspCosineSum(shape.shape, t, FspCosineLayout::kFromEdge);
  });
}

}  // namespace

#define SORREL_COSINE_SUM_WINDOW(Class, shape)                                        \
  Class::Class() : Window() { m_scaling = shape.scaling; }                            \
  Class::Class(int size) : Window(size, 0) {                                          \
    m_scaling = shape.scaling;                                                        \
    Class::SetParameters(size);                                                       \
  }                                                                                   \
  void Class::SetParameters(int size) {                                               \
    m_size = size;                                                                    \
    VecReal32 w;                                                                      \
    CosineSumCoefficients(w, size, shape);                                            \
    SetTable(w);                                                                      \
  }                                                                                   \
  void Class::SetParameters(int size, float) {                                        \
    m_parameter = 0;                                                                  \
    SetParameters(size);                                                              \
  }
SORREL_COSINE_SUM_WINDOW(BlackmanHarrisWindow, kBlackmanHarris)
SORREL_COSINE_SUM_WINDOW(FlatTopWindow, kFlatTop)
SORREL_COSINE_SUM_WINDOW(HannWindow, kHann)
#undef SORREL_COSINE_SUM_WINDOW

GaussWindow::GaussWindow() : Window() {
  m_parameter = kGaussAlpha;
  m_scaling = kGaussScaling;
}

GaussWindow::GaussWindow(int size) : Window(size, 0) {
  m_parameter = kGaussAlpha;
  m_scaling = kGaussScaling;
  GaussWindow::SetParameters(size, kGaussAlpha);
}

void GaussWindow::SetParameters(int size) {
  m_parameter = kGaussAlpha;
  SetParameters(size, kGaussAlpha);
}

void GaussWindow::SetParameters(int size, float alpha) {
  m_size = size;
  m_parameter = alpha;
  const float c = -2.0f * alpha * alpha;
  VecReal32 w;
  Symmetric(w, size, [&](int k) -> Extended {
    const Extended h = (k - (size - 1) * 0.5L) / size;
    return std::pow(static_cast<Extended>(2.7182817f), c * h * h);
  });
  SetTable(w);
}

namespace {
struct KaiserPreset {
  float beta;
  float scaling;
};
constexpr KaiserPreset kKaiserPresets[] = {{16.71f, 2.2292f}, {14.6f, 2.0859f}};
}  // namespace

void KaiserWindow::SetMode(KaiserWindowModeTag mode) {
  m_mode = mode;
  const KaiserPreset& preset = kKaiserPresets[mode == KAISER_WINDOW_MODE_1 ? 1 : 0];
  m_parameter = preset.beta;
  m_scaling = preset.scaling;
}

KaiserWindow::KaiserWindow(KaiserWindowModeTag mode) : Window() {
  SetMode(mode);
  m_parameter = 0;
}

KaiserWindow::KaiserWindow(int size) : KaiserWindow(size, KAISER_WINDOW_MODE_0) {}

KaiserWindow::KaiserWindow(int size, float beta) : Window(size, 0), m_mode(KAISER_WINDOW_MODE_0) {
  KaiserWindow::SetParameters(size, beta);
}

KaiserWindow::KaiserWindow(int size, KaiserWindowModeTag mode) : Window(size, 0) {
  SetMode(mode);
  KaiserWindow::SetParameters(size, m_parameter);
}

void KaiserWindow::SetParameters(int size) { SetParameters(size, KAISER_WINDOW_MODE_0); }

void KaiserWindow::SetParameters(int size, KaiserWindowModeTag mode) {
  SetMode(mode);
  SetParameters(size, m_parameter);
}

void KaiserWindow::SetParameters(int size, float beta) {
  m_size = size;
  m_parameter = beta;
  VecReal32 w(size);
  for (int k = 0; k < size; ++k) w[k] = 1.0f;
  // The platform's per-sample shape parameter for the classic window of beta.
  const float a = static_cast<float>((beta / (size - 1)) * 2);
  if (size > 0 && ippsWinKaiser_32f_I(Data(w), size, a) != ippStsNoErr) {
    std::vector<double> wide(size, 1.0);
    ippsWinKaiser_64f_I(wide.data(), size, a);
    for (int k = 0; k < size; ++k) w[k] = static_cast<float>(wide[k]);
  }
  SetTable(w);
}

// Copies keep the shape, the size and (Kaiser) the mode.
BlackmanHarrisWindow* BlackmanHarrisWindow::Clone() const { return new BlackmanHarrisWindow(*this); }
FlatTopWindow* FlatTopWindow::Clone() const { return new FlatTopWindow(*this); }
HannWindow* HannWindow::Clone() const { return new HannWindow(*this); }
GaussWindow* GaussWindow::Clone() const { return new GaussWindow(*this); }
KaiserWindow* KaiserWindow::Clone() const { return new KaiserWindow(*this); }

}  // namespace Sorrel

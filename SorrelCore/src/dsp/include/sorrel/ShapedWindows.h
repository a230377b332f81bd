#pragma once

#include "sorrel/Window.h"

namespace Sorrel {

// Cosine-sum windows, symmetric over size >= 2 points:
// theta = 2 pi k / (size - 1); the formulas are those of each class.
class SORREL_API BlackmanHarrisWindow : public Window {
 public:
  BlackmanHarrisWindow* Clone() const override;
  BlackmanHarrisWindow();
  explicit BlackmanHarrisWindow(int size);
  void SetParameters(int size) override;
  void SetParameters(int size, float parameter) override;
};

class SORREL_API FlatTopWindow : public Window {
 public:
  FlatTopWindow* Clone() const override;
  FlatTopWindow();
  explicit FlatTopWindow(int size);
  void SetParameters(int size) override;
  void SetParameters(int size, float parameter) override;
};

class SORREL_API HannWindow : public Window {
 public:
  HannWindow* Clone() const override;
  HannWindow();
  explicit HannWindow(int size);
  void SetParameters(int size) override;
  void SetParameters(int size, float parameter) override;
};

// e^(-2 alpha^2 h^2), h = (k - (size - 1) / 2) / size; alpha 3.5 by default.
class SORREL_API GaussWindow : public Window {
 public:
  GaussWindow* Clone() const override;
  GaussWindow();
  explicit GaussWindow(int size);
  void SetParameters(int size) override;  // alpha back to 3.5
  void SetParameters(int size, float alpha) override;
};

// Kaiser presets: mode 0 beta 16.71 (scaling 2.2292), mode 1 beta 14.6
// (scaling 2.0859).
enum KaiserWindowModeTag {
  KAISER_WINDOW_MODE_0 = 0,
  KAISER_WINDOW_MODE_1 = 1,
};

class SORREL_API KaiserWindow : public Window {
 public:
  KaiserWindow* Clone() const override;
  explicit KaiserWindow(KaiserWindowModeTag mode = KAISER_WINDOW_MODE_0);
  explicit KaiserWindow(int size);              // mode 0
  KaiserWindow(int size, float beta);           // mode 0, rectangular scaling kept
  KaiserWindow(int size, KaiserWindowModeTag mode);
  void SetParameters(int size) override;        // mode 0 presets
  void SetParameters(int size, float beta) override;  // mode and scaling kept
  void SetParameters(int size, KaiserWindowModeTag mode);
  KaiserWindowModeTag GetMode() const { return m_mode; }

 private:
  void SetMode(KaiserWindowModeTag mode);  // mode, beta and scaling presets

  KaiserWindowModeTag m_mode;
};

}  // namespace Sorrel

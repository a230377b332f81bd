#pragma once

#include "sorrel/ShapedWindows.h"

namespace Sorrel {

class UnitTestRecorder;

// Makes windows by type number and records the last request. Every window it
// returns belongs to the caller; the factory keeps only a reference.
class SORREL_API WindowFactory {
 public:
  WindowFactory();
  virtual ~WindowFactory() = default;

  // Types outside 0 .. 5 are recorded but create nothing: the last window
  // made is returned.
  Window* MakeWindow(WindowType type);  // no coefficients yet
  Window* MakeWindow(WindowType type, int size, float parameter);  // default shapes
  void SetParameters(Window* w, int size, float parameter);
  void SetParameters(Window* w, int size);

  WindowType GetType() const { return m_type; }
  int GetSize() const { return m_size; }
  float GetPara() const { return m_parameter; }

  static bool UnitTest(UnitTestRecorder& recorder);

 private:
  bool KnownType() const;

  WindowType m_type;
  int m_size;
  float m_parameter;
  Window* m_last;
};

}  // namespace Sorrel

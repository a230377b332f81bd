#pragma once

// New windows owned by the caller, with unknown types refused.

#include "sorrel/SorrelException.h"
#include "sorrel/WindowFactory.h"

#include <memory>

namespace Sorrel {

// A new window of a known type (0 .. 5) owned by the caller. The factory
// answers an unknown type with the last window it made, which belongs to
// someone else: that is refused with SORREL_INVALID_INPUT_PARAMETER.
inline void RefuseUnknownWindow(WindowType type) {
  if (type < WINDOW_RECTANGULAR || type > WINDOW_KAISER) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
}

inline std::unique_ptr<Window> NewWindow(WindowFactory& factory, WindowType type) {
  RefuseUnknownWindow(type);
  return std::unique_ptr<Window>(factory.MakeWindow(type));
}

// The same with the factory's default shape of size points.
inline std::unique_ptr<Window> NewWindow(WindowFactory& factory, WindowType type, int size, float parameter) {
  RefuseUnknownWindow(type);
  return std::unique_ptr<Window>(factory.MakeWindow(type, size, parameter));
}

}  // namespace Sorrel

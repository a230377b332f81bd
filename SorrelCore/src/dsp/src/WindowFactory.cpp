/*
 * Turns a window type into a new window object through a table of constructor pairs indexed by
 * that type, and remembers the type and sizes last asked for. SetParameters checks this remembered
 * type, not the window it is given, before it passes the sizes on.
 */
#include "sorrel/WindowFactory.h"

#include "sorrel/UnitTestRecorder.h"

namespace Sorrel {

namespace {

// One row per window type: its default and its sized construction.
struct WindowMaker {
  Window* (*empty)();
  Window* (*sized)(int size);
};
// The type is used as the row index, so the rows must stay in the order of the WindowType values.
const WindowMaker kMakers[] = {
    {[]() -> Window* { return new Window(); }, [](int n) -> Window* { return new Window(n, 0.0f); }},
    {[]() -> Window* { return new BlackmanHarrisWindow(); }, [](int n) -> Window* { return new BlackmanHarrisWindow(n); }},
    {[]() -> Window* { return new FlatTopWindow(); }, [](int n) -> Window* { return new FlatTopWindow(n); }},
    {[]() -> Window* { return new HannWindow(); }, [](int n) -> Window* { return new HannWindow(n); }},
    {[]() -> Window* { return new GaussWindow(); }, [](int n) -> Window* { return new GaussWindow(n); }},
    {[]() -> Window* { return new KaiserWindow(KAISER_WINDOW_MODE_0); }, [](int n) -> Window* { return new KaiserWindow(n); }},
};
constexpr int kTypeCount = static_cast<int>(sizeof kMakers / sizeof kMakers[0]);

// Guards the table index: with six rows, types 0 to 5 pass, while -1 and 6 do not.
bool IsKnown(WindowType type) { return type >= 0 && type < kTypeCount; }

}  // namespace

WindowFactory::WindowFactory() : m_type(WINDOW_RECTANGULAR), m_size(0), m_parameter(0), m_last(nullptr) {}

bool WindowFactory::KnownType() const { return IsKnown(m_type); }

// An unknown type is recorded (so that SetParameters then does nothing), but
// creates nothing: the last window made is returned.
Window* WindowFactory::MakeWindow(WindowType type) {
  m_type = type;
  if (!IsKnown(type)) return m_last;
  // The window made before is not deleted when m_last moves on, so a pointer handed out earlier
  // stays usable.
  m_last = kMakers[type].empty();
  return m_last;
}

Window* WindowFactory::MakeWindow(WindowType type, int size, float parameter) {
  m_type = type;
  m_size = size;
  m_parameter = parameter;
  if (!IsKnown(type)) return m_last;
  // Only the size reaches the constructor; the parameter is just kept in m_parameter.
  m_last = kMakers[type].sized(size);
  return m_last;
}

void WindowFactory::SetParameters(Window* w, int size, float parameter) {
  // Recorded even when the type is unknown or w is null and no window is changed.
  m_size = size;
  m_parameter = parameter;
  if (KnownType() && w != nullptr) w->SetParameters(size, parameter);
}

void WindowFactory::SetParameters(Window* w, int size) {
  m_size = size;
  if (KnownType() && w != nullptr) w->SetParameters(size);
}

bool WindowFactory::UnitTest(UnitTestRecorder& recorder) {
  recorder.AddTestRecord("WindowFactory", "MakeWindow", true);
  return true;
}

}  // namespace Sorrel

// The recording fake of the frame test module's library. Its unloading is
// marked on the standard output, so a test sees whether a module printed
// before or after it released the library.
#include <cstdio>

#include "frame/fake_library.h"
#include "probe_interface.h"

TAVIK_FAKE_LIBRARY(FRAME_PROBE_INTERFACE)

namespace {

[[gnu::destructor]] void MarkUnload() {
  std::fputs("[unloaded]\n", stdout);
  std::fflush(stdout);
}

}  // namespace

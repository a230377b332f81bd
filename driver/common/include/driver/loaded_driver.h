#pragma once

#include <utility>

#include "tavik/c_export.h"

namespace driver {

// Runs one export's work through the guarded entry with the driver the
// library has loaded; while it has none (not loaded, or its load was refused)
// the export gives its failure result.
template <typename Driver, typename Result, typename Body>
Result WithLoaded(Driver* driver, Result failure, Body&& body) noexcept {
  return tavik::Guarded(failure, [&]() -> Result { return driver ? body(*driver) : failure; });
}

template <typename Driver, typename Body>
void WithLoaded(Driver* driver, Body&& body) noexcept {
  tavik::Guarded([&] {
    if (driver) body(*driver);
  });
}

}  // namespace driver

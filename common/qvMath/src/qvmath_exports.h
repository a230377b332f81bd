#pragma once

// What every source of qvMath that defines exports sees: the export
// attribute and the declarations of the interface list, which a definition
// must match.

#include "qvmath/qvmath_interface.h"
#include "tavik/c_export.h"

TAVIK_DECLARE_C_EXPORTS(QVMATH_INTERFACE)

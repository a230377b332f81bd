#pragma once

// What every source of qvCmn that defines exports sees: the export attribute,
// the guarded entry and the declarations of the interface list, which a
// definition must match.

#include "cmn/qvcmn_interface.h"
#include "tavik/c_export.h"

TAVIK_DECLARE_C_EXPORTS(QVCMN_INTERFACE)

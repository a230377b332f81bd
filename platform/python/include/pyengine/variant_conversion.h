#pragma once

#include <vector>

#include "pyengine/ref.h"
#include "pyengine/variant.h"

namespace pyengine {

// The one converter between script objects and variants. Needs the
// interpreter lock.
//
// Python to variant: None gives the integer 0; bool and int give an integer
// (outside 32 bits a ConversionError); float gives a double; str and bytes give
// a text (a str is a scalar, never a sequence); tuple, list and a 1-D NumPy
// array give an array of their items converted the same way; NumPy scalars
// convert as the number they hold. Anything else, a nested structure deeper
// than kMaxVariantDepth, or an array of another rank is a ConversionError.
inline constexpr int kMaxVariantDepth = 16;
Variant ToVariant(PyObject* object);

// Variant to Python: int, float, str (Latin-1) or a tuple of the items.
Ref FromVariant(const Variant& value);

// The argument tuple of a call.
Ref MakeArgs(const std::vector<Variant>& arguments);

}  // namespace pyengine

#pragma once

#include "sorrel/BaseVector.h"

namespace Sorrel {

// The first element of a vector's view, for the platform calls; null for an
// empty view. The vector classes give references only through the non-const
// index operator; the const form here never writes through its result.
template <typename T>
const T* ConstData(const BaseVector<T>& v) {
  return v.GetSize() > 0 ? &const_cast<BaseVector<T>&>(v)[0] : nullptr;
}

template <typename T>
T* Data(BaseVector<T>& v) {
  return v.GetSize() > 0 ? &v[0] : nullptr;
}

}  // namespace Sorrel

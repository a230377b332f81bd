#pragma once

// Helpers for operations whose destination may be one of their sources.
//
// Resizing a destination moves its view to the start of its block. When the
// destination is also a source, that move shifts the source under the
// operation. Element-wise operations first settle the view (its elements move
// to the block start, so the resize changes nothing and every element is read
// before it is overwritten at the same place); operations that read elements
// out of order work from a scratch copy of the source.

#include "sorrel/BaseVector.h"

#include <cstring>
#include <optional>
#include <type_traits>

namespace Sorrel {

// True when a and b are the very same object.
template <typename A, typename B>
bool SameObject(const A& a, const B& b) {
  return static_cast<const void*>(&a) == static_cast<const void*>(&b);
}

// Moves the elements of v's view to the start of its block and makes that
// the view, so that a following Resize to the same length keeps every
// element where it is. Allocates nothing.
template <typename T>
void SettleView(BaseVector<T>& v) {
  static_assert(std::is_trivially_copyable_v<T>);
  const int n = v.GetSize();
  if (n == 0) return;
  T* from = &v[0];
  v.Resize(n);  // n <= capacity: the block is kept, the view starts at it
  T* to = &v[0];
  if (from != to) std::memmove(static_cast<void*>(to), static_cast<const void*>(from), sizeof(T) * static_cast<std::size_t>(n));
}

// Settles the destination's view when it is also the source, for operations
// that read each element before writing the same position.
template <typename D, typename S>
void SettleIfSame(D& dest, const S& src) {
  if constexpr (std::is_same_v<D, S>)
    if (SameObject(dest, src)) SettleView(dest);
}

// out becomes a copy of in's view, resized by the growth rule (so a vector
// that fits is not reallocated); when they are one object the view is only
// settled.
template <typename T>
void CopyView(BaseVector<T>& out, const BaseVector<T>& in) {
  if (SameObject(out, in)) {
    SettleView(out);
    return;
  }
  const int n = in.GetSize();
  out.Resize(n);
  if (n > 0)
    std::memcpy(static_cast<void*>(&out[0]), static_cast<const void*>(&const_cast<BaseVector<T>&>(in)[0]),
                sizeof(T) * static_cast<std::size_t>(n));
}

// The source of an operation as it stands before the destination is
// written: the source itself, or a copy of it when it is the destination.
template <typename S>
class StableSource {
 public:
  template <typename D>
  StableSource(const D& dest, const S& src) : m_src(&src) {
    if (SameObject(dest, src)) m_src = &m_copy.emplace(src);
  }
  StableSource(const StableSource&) = delete;
  StableSource& operator=(const StableSource&) = delete;

  const S& get() const { return *m_src; }
  operator const S&() const { return *m_src; }

 private:
  std::optional<S> m_copy;
  const S* m_src;
};

}  // namespace Sorrel

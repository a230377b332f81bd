#pragma once

#include "sorrel/Checksum.h"
#include "sorrel/Cplx.h"
#include "sorrel/SorrelApi.h"
#include "sorrel/SorrelException.h"
#include "sorrel/SorrelMemory.h"

#include <cstring>

namespace Sorrel {

// Base of every one-dimensional sample container: an aligned storage block
// (owned) and a view into it (start and length). Concrete classes provide the
// allocator (Alloc) and their operations; every operation works on the view.
//
// Growth rule (Resize): storage is replaced only when the new length exceeds
// the capacity, by a block of exactly that length whose contents are not
// initialised; otherwise the block is kept. Either way the view is reset to
// the start of the block.
//
// Copies of vectors are made only by the concrete classes, always deep; the
// base itself cannot be copied, so no block is ever shared.
template <typename T>
class SORREL_API BaseVector {
 public:
  BaseVector() : BaseVector(0) {}
  // Records n as size and capacity without allocating: the concrete class's
  // constructor allocates.
  explicit BaseVector(int n);
  BaseVector(const BaseVector&) = delete;
  BaseVector& operator=(const BaseVector&) = delete;
  virtual ~BaseVector();

  T& operator[](int i) { return m_data[i]; }
  T operator[](int i) const { return m_data[i]; }
  T GetLastValue() const { return m_data[m_size - 1]; }

  void SetZero();
  void Resize(int n);
  unsigned int ComputeCRC32() const;
  int GetSize() const { return m_size; }
  int GetCapacity() const { return m_capacity; }
  // Moves the view forward by start elements and makes it length long; the
  // caller keeps it inside the block.
  bool Truncate(int start, int length);
  // Drops the first n elements of the view (0 <= n <= size).
  bool ShiftLeft(int n);
  // Makes n elements the current view: allocates when the vector holds no
  // block yet (the constructors' path) and otherwise follows the growth rule.
  void Create(int n);

 protected:
  template <typename>
  friend class BaseVector;

  // Allocates a block of n elements into m_block and nothing else; n = 0
  // allocates nothing. The base version throws: concrete classes provide it.
  virtual void Alloc(int n);
  void Dealloc();   // frees the block; view, size and capacity unchanged
  void Del();       // frees the block and empties the vector
  int GetElementSize() const { return static_cast<int>(sizeof(T)); }
  T* GetPtr() const { return m_data; }
  // The view of another instance (conversions between element types).
  template <typename U>
  static U* PtrOf(const BaseVector<U>& other) { return other.m_data; }

  T* m_data;       // first element of the view, inside the block
  int m_size;      // elements in the view
  T* m_block;      // owned storage, null when none
  int m_capacity;  // elements the block holds
};

template <typename T>
BaseVector<T>::BaseVector(int n) : m_data(nullptr), m_size(n), m_block(nullptr), m_capacity(n) {}

template <typename T>
BaseVector<T>::~BaseVector() {
  Del();
}

template <typename T>
void BaseVector<T>::SetZero() {
  if (m_size > 0) std::memset(static_cast<void*>(m_data), 0, sizeof(T) * static_cast<unsigned>(m_size));
}

template <typename T>
void BaseVector<T>::Resize(int n) {
  if (n > m_capacity) {
    Del();
    Alloc(n);
    m_capacity = n;
  }
  m_size = n;
  m_data = m_block;
}

template <typename T>
unsigned int BaseVector<T>::ComputeCRC32() const {
  return Checksum::ComputeCRC32(m_size * GetElementSize(), m_data, 0);
}

template <typename T>
bool BaseVector<T>::Truncate(int start, int length) {
  m_data += start;
  m_size = length;
  return true;
}

template <typename T>
bool BaseVector<T>::ShiftLeft(int n) {
  m_data += n;
  m_size -= n;
  return true;
}

template <typename T>
void BaseVector<T>::Alloc(int) {
  SORREL_THROW(SORREL_UNEXPECTED_SOFTWARE_ERROR);
}

template <typename T>
void BaseVector<T>::Dealloc() {
  SorrelDelete(m_block);
  m_block = nullptr;  // never freed twice
}

template <typename T>
void BaseVector<T>::Del() {
  SorrelDelete(m_block);
  m_data = nullptr;
  m_block = nullptr;
  m_size = 0;
  m_capacity = 0;
}

template <typename T>
void BaseVector<T>::Create(int n) {
  if (m_block == nullptr || n > m_capacity) {
    Del();
    Alloc(n);
    m_capacity = n;
  }
  m_size = n;
  m_data = m_block;
}

// The instances VectorCore provides.
extern template class SORREL_API BaseVector<float>;
extern template class SORREL_API BaseVector<double>;
extern template class SORREL_API BaseVector<Cplx32>;
extern template class SORREL_API BaseVector<Cplx64>;
extern template class SORREL_API BaseVector<unsigned char>;
extern template class SORREL_API BaseVector<short>;
extern template class SORREL_API BaseVector<int>;
extern template class SORREL_API BaseVector<unsigned int>;

}  // namespace Sorrel

#pragma once

#include "sorrel/BaseVector.h"
#include "sorrel/SorrelApi.h"
#include "sorrel/SorrelException.h"
#include "sorrel/SorrelMemory.h"

#include <cstring>
#include <new>

namespace Sorrel {

class MathUtils;

// Base of every two-dimensional container: a row-major block (owned) and a
// table of row pointers into it (owned), so that element (r, c) is both
// data[r * columns + c] and m[r][c]. Concrete classes provide the allocator
// (Alloc) and their operations.
//
// Growth rule (Resize): storage is replaced only when the new element count
// exceeds the capacity, by a block of exactly that count whose contents are
// not initialised; otherwise the block and its contents are kept and only
// re-read in the new shape. The row table always has an entry per row.
//
// Copies are made only by the concrete classes, always deep.
template <typename T>
class SORREL_API BaseMatrix {
 public:
  BaseMatrix() : BaseMatrix(0, 0) {}
  // Records the shape without allocating: the concrete class's constructor
  // allocates.
  BaseMatrix(int rows, int columns);
  BaseMatrix(const BaseMatrix&) = delete;
  BaseMatrix& operator=(const BaseMatrix&) = delete;
  virtual ~BaseMatrix();

  T*& operator[](int r) { return m_rowTable[r]; }
  T* operator[](int r) const { return m_rowTable[r]; }

  void SetZero();
  void Resize(int rows, int columns);
  void GetSize(int& rows, int& columns) const {
    rows = m_rows;
    columns = m_columns;
  }
  int GetSize() const { return m_size; }
  int GetRows() const { return m_rows; }
  int GetCols() const { return m_columns; }
  int GetCapacity() const { return m_capacity; }

 protected:
  friend class MathUtils;

  // Allocates a block of n elements into m_block and a row table with an
  // entry per current row; n = 0 allocates nothing. The base version throws:
  // concrete classes provide it, usually through AllocateStorage.
  virtual void Alloc(int n);
  // The concrete classes' Alloc: the block from the element type's
  // allocation function, then the row table; either failure throws the
  // memory allocation error with nothing left allocated.
  void AllocateStorage(int n, T* (*allocate)(int));
  void Dealloc();      // releases row table and block; other members unchanged
  void SetupPoints();  // rebuilds the row table for the current shape
  void Del();          // releases and empties the matrix
  void Create(int rows, int columns);
  int GetElementSize() const { return static_cast<int>(sizeof(T)); }
  T* GetPtr() const { return m_data; }
  // The view of a vector (rows are exchanged with vectors).
  template <typename U>
  static U* VectorData(const BaseVector<U>& v) { return v.GetPtr(); }

  T* m_data;         // first element, always the block start
  T** m_rowTable;    // one pointer per row into the block; owned
  int m_rows;
  int m_columns;
  int m_size;        // rows * columns
  T* m_block;        // owned storage, null when none
  int m_capacity;    // elements the block holds
  int m_rowEntries;  // entries the row table was allocated with

 private:
  bool ReserveRowTable(int rows);
};

template <typename T>
BaseMatrix<T>::BaseMatrix(int rows, int columns)
    : m_data(nullptr),
      m_rowTable(nullptr),
      m_rows(rows),
      m_columns(columns),
      m_size(rows * columns),
      m_block(nullptr),
      m_capacity(rows * columns),
      m_rowEntries(0) {}

template <typename T>
BaseMatrix<T>::~BaseMatrix() {
  Del();
}

template <typename T>
void BaseMatrix<T>::SetZero() {
  if (m_size > 0) std::memset(static_cast<void*>(m_data), 0, sizeof(T) * static_cast<unsigned>(m_size));
}

template <typename T>
void BaseMatrix<T>::Resize(int rows, int columns) {
  const int n = rows * columns;
  if (n > m_capacity) {
    Del();
    m_rows = rows;
    m_columns = columns;
    m_size = n;
    try {
      Alloc(n);
    } catch (...) {
      Del();  // a failed growth leaves the matrix empty
      throw;
    }
    m_data = m_block;
    m_capacity = n;
    SetupPoints();
    return;
  }
  m_rows = rows;
  m_columns = columns;
  m_size = n;
  m_data = m_block;
  if (n > 0 && rows > m_rowEntries && !ReserveRowTable(rows)) {
    Del();
    SORREL_THROW(SORREL_MEMORY_ALLOCATION_ERROR);
  }
  SetupPoints();
}

template <typename T>
void BaseMatrix<T>::Alloc(int) {
  SORREL_THROW(SORREL_UNEXPECTED_SOFTWARE_ERROR);
}

template <typename T>
bool BaseMatrix<T>::ReserveRowTable(int rows) {
  delete[] m_rowTable;
  m_rowTable = nullptr;
  m_rowEntries = 0;
  if (rows <= 0) return true;
  m_rowTable = new (std::nothrow) T*[static_cast<unsigned>(rows)];
  if (!m_rowTable) return false;
  m_rowEntries = rows;
  return true;
}

template <typename T>
void BaseMatrix<T>::AllocateStorage(int n, T* (*allocate)(int)) {
  if (n == 0) return;
  T* block = allocate(n);
  if (!block) SORREL_THROW(SORREL_MEMORY_ALLOCATION_ERROR);
  if (!ReserveRowTable(m_rows)) {
    SorrelDelete(block);
    SORREL_THROW(SORREL_MEMORY_ALLOCATION_ERROR);
  }
  m_block = block;
}

template <typename T>
void BaseMatrix<T>::Dealloc() {
  delete[] m_rowTable;
  m_rowTable = nullptr;
  m_rowEntries = 0;
  SorrelDelete(m_block);
  m_block = nullptr;  // never freed twice
}

template <typename T>
void BaseMatrix<T>::SetupPoints() {
  if (m_size <= 0 || !m_rowTable) return;
  m_rowTable[0] = m_data;
  for (int r = 1; r < m_rows; ++r) m_rowTable[r] = m_rowTable[r - 1] + m_columns;
}

template <typename T>
void BaseMatrix<T>::Del() {
  Dealloc();
  m_data = nullptr;
  m_rows = 0;
  m_columns = 0;
  m_size = 0;
  m_capacity = 0;
}

template <typename T>
void BaseMatrix<T>::Create(int rows, int columns) {
  m_rows = rows;
  m_columns = columns;
  m_size = rows * columns;
  try {
    Alloc(m_size);
  } catch (...) {
    Del();  // a failed construction leaves nothing allocated
    throw;
  }
  m_data = m_block;
  m_capacity = m_size;
  SetupPoints();
}

// The instances VectorCore provides.
extern template class SORREL_API BaseMatrix<float>;
extern template class SORREL_API BaseMatrix<double>;
extern template class SORREL_API BaseMatrix<unsigned char>;

}  // namespace Sorrel

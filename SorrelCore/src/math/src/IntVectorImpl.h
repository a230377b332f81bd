#pragma once

// Member definitions of IntVector, included by the file of each concrete
// vector, which instantiates them once for its element type.

#include "IntVectorTraits.h"
#include "VectorText.h"
#include "sorrel/IntVector.h"
#include "sorrel/UnitTestRecorder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <type_traits>

namespace Sorrel {

template <typename T, typename D>
IntVector<T, D>::IntVector(int n) : BaseVector<T>(n) {
  this->Create(n);
}

template <typename T, typename D>
IntVector<T, D>::IntVector(const IntVector& other) : BaseVector<T>(other.m_size) {
  this->Create(other.m_size);
  IntVectorTraits<T>::Copy(other.m_data, this->m_data, this->m_size);
}

template <typename T, typename D>
D& IntVector<T, D>::operator=(const IntVector& other) {
  if (this != &other) {
    this->Del();
    this->Create(other.m_size);
    IntVectorTraits<T>::Copy(other.m_data, this->m_data, this->m_size);
  }
  return static_cast<D&>(*this);
}

// No allocation report for the integer vectors.
template <typename T, typename D>
void IntVector<T, D>::Alloc(int n) {
  if (n == 0) return;
  T* block = IntVectorTraits<T>::Allocate(n);
  if (!block) SORREL_THROW(SORREL_MEMORY_ALLOCATION_ERROR);
  this->m_block = block;
}

// Extrema and sum ------------------------------------------------------------

template <typename T, typename D>
void IntVector<T, D>::Max(T& value, int& index) const requires kArithmetic {
  value = 0;
  index = 0;
  IntVectorTraits<T>::MaxIndx(this->m_data, this->m_size, &value, &index);
}

template <typename T, typename D>
void IntVector<T, D>::Min(T& value, int& index) const requires kArithmetic {
  value = 0;
  index = 0;
  IntVectorTraits<T>::MinIndx(this->m_data, this->m_size, &value, &index);
}

template <typename T, typename D>
T IntVector<T, D>::Max() const requires kArithmetic {
  T value = 0;
  IntVectorTraits<T>::Max(this->m_data, this->m_size, &value);
  return value;
}

template <typename T, typename D>
T IntVector<T, D>::Min() const requires kArithmetic {
  T value = 0;
  IntVectorTraits<T>::Min(this->m_data, this->m_size, &value);
  return value;
}

template <typename T, typename D>
T IntVector<T, D>::Sum() const requires kArithmetic {
  T value = 0;
  IntVectorTraits<T>::Sum(this->m_data, this->m_size, &value);
  return value;
}

// Arithmetic ---------------------------------------------------------------

template <typename T, typename D>
template <typename Op>
D& IntVector<T, D>::Apply(Op op, const D& v) {
  op(this->PtrOf(v), this->m_data, this->m_size);
  return static_cast<D&>(*this);
}

template <typename T, typename D>
template <typename Op>
D& IntVector<T, D>::Apply(Op op, T c) {
  op(c, this->m_data, this->m_size);
  return static_cast<D&>(*this);
}

template <typename T, typename D>
D& IntVector<T, D>::Add(const D& v) requires kArithmetic { return Apply(IntVectorTraits<T>::Add, v); }
template <typename T, typename D>
D& IntVector<T, D>::Add(T c) requires kArithmetic { return Apply(IntVectorTraits<T>::AddC, c); }
template <typename T, typename D>
D& IntVector<T, D>::Sub(const D& v) requires kArithmetic { return Apply(IntVectorTraits<T>::Sub, v); }
template <typename T, typename D>
D& IntVector<T, D>::Sub(T c) requires kArithmetic { return Apply(IntVectorTraits<T>::SubC, c); }
template <typename T, typename D>
D& IntVector<T, D>::Mul(const D& v) requires kArithmetic { return Apply(IntVectorTraits<T>::Mul, v); }
template <typename T, typename D>
D& IntVector<T, D>::Mul(T c) requires kArithmetic { return Apply(IntVectorTraits<T>::MulC, c); }

// Exchange -----------------------------------------------------------------

template <typename T, typename D>
void IntVector<T, D>::Import(const T* src, int n) requires kArrays {
  this->Resize(n);
  IntVectorTraits<T>::Copy(src, this->m_data, n);
}

template <typename T, typename D>
void IntVector<T, D>::Export(T* dst, int n) const requires kArrays {
  IntVectorTraits<T>::Copy(this->m_data, dst, n);
}

// Text ---------------------------------------------------------------------

template <typename T, typename D>
void IntVector<T, D>::Dump(int n) const {
  using Printed = typename IntVectorTraits<T>::Printed;
  DumpToConsole(this->m_size, n, "\n.................", [&](int i, bool) {
    std::printf(IntVectorTraits<T>::kConsole, i, static_cast<Printed>(this->m_data[i]));
  });
}

template <typename T, typename D>
void IntVector<T, D>::Dump(const char* path, bool announce) const requires kText {
  using Traits = IntVectorTraits<T>;
  using Printed = typename Traits::Printed;
  DumpToFile(path, announce, this->m_size, [&](FILE* file, int i) {
    if constexpr (Traits::kFileIndexed)
      std::fprintf(file, Traits::kFileLine, i, static_cast<Printed>(this->m_data[i]));
    else
      std::fprintf(file, Traits::kFileLine, static_cast<Printed>(this->m_data[i]));
  });
}

template <typename T, typename D>
void IntVector<T, D>::Import(const char* path, bool indexed) requires kText {
  // Read wide so that every number converts the same way; the element keeps
  // the low bits of its 32-bit value.
  const int fields = indexed ? 2 : 1;
  ImportFromFile<long>(*this, path, indexed ? "%ld %ld" : "%ld", fields, [fields](T& element, const long* values) {
    element = static_cast<T>(static_cast<std::uint32_t>(values[fields - 1]));
  });
}

template <typename T, typename D>
bool IntVector<T, D>::IsEqual(const D& other, int tolerance) const requires kText {
  if (this->m_size != other.GetSize()) return false;
  const T* theirs = this->PtrOf(other);
  for (int i = 0; i < this->m_size; ++i) {
    const auto difference = static_cast<std::int32_t>(static_cast<std::uint32_t>(this->m_data[i]) -
                                                      static_cast<std::uint32_t>(theirs[i]));
    if (std::llabs(difference) > tolerance) return false;
  }
  return true;
}

// Self test ----------------------------------------------------------------

template <typename Vector>
bool RunIntVectorSelfTest(UnitTestRecorder& recorder, const char* className) {
  bool all = true;
  auto record = [&](const char* name, bool passed) {
    recorder.AddTestRecord(className, name, passed);
    all = all && passed;
  };
  using T = std::remove_cvref_t<decltype(Vector()[0])>;
  Vector v(5);
  for (int i = 0; i < 5; ++i) v[i] = static_cast<T>(i + 1);
  bool kept = true;
  for (int i = 0; i < 5; ++i) kept = kept && v[i] == static_cast<T>(i + 1);
  record("Init", kept);
  Vector copy(v);
  copy[0] = 9;
  record("Copy", v[0] == 1 && copy[4] == 5);
  if constexpr (Vector::kArithmetic) {
    Vector sum(v);
    sum += v;
    record("Add", sum[4] == 10 && sum.Sum() == 30);
    record("Max", v.Max() == 5 && v.Min() == 1);
  }
  if constexpr (Vector::kText) {
    Vector near(v);
    near[2] = 4;
    record("IsEqual", near.IsEqual(v, 1) && !near.IsEqual(v, 0));
  }
  return all;
}

}  // namespace Sorrel

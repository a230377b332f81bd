#pragma once

// Member definitions of FloatVector, included by the file of each concrete
// vector, which instantiates them once for its element type.

#include "FloatVectorTraits.h"
#include "VectorText.h"
#include "sorrel/FloatVector.h"
#include "sorrel/UnitTestRecorder.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <type_traits>

namespace Sorrel {
namespace detail {

// Our element types share the platform's layouts.
template <typename T>
auto* Raw(T* p) {
  return reinterpret_cast<typename FloatVectorTraits<T>::Platform*>(p);
}
template <typename T>
const auto* Raw(const T* p) {
  return reinterpret_cast<const typename FloatVectorTraits<T>::Platform*>(p);
}
template <typename T>
auto RawValue(T v) {
  return std::bit_cast<typename FloatVectorTraits<T>::Platform>(v);
}

template <typename T>
constexpr int PartsPerElement() {
  return std::is_same_v<T, typename FloatElement<T>::Part> ? 1 : 2;
}

inline int ByteCount(int n, int elementSize) {
  const std::int64_t bytes = static_cast<std::int64_t>(n) * elementSize;
  return bytes > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(bytes);
}

// Squared magnitude at the precision of the parts.
template <typename C>
auto Sqr(C z) {
  return z.re * z.re + z.im * z.im;
}

}  // namespace detail

template <typename T, typename D>
FloatVector<T, D>::FloatVector(int n) : BaseVector<T>(n) {
  this->Create(n);
}

template <typename T, typename D>
FloatVector<T, D>::FloatVector(const FloatVector& other) : BaseVector<T>(other.m_size) {
  this->Create(other.m_size);
  FloatVectorTraits<T>::Copy(detail::Raw(other.m_data), detail::Raw(this->m_data), this->m_size);
}

template <typename T, typename D>
D& FloatVector<T, D>::operator=(const FloatVector& other) {
  if (this != &other) {
    this->Del();
    this->Create(other.m_size);
    FloatVectorTraits<T>::Copy(detail::Raw(other.m_data), detail::Raw(this->m_data), this->m_size);
  }
  return static_cast<D&>(*this);
}

template <typename T, typename D>
FloatVector<T, D>::FloatVector(const BaseVector<OtherPrecision>& other) : BaseVector<T>(other.GetSize()) {
  this->Create(other.GetSize());
  FloatVectorTraits<T>::FromOtherPrecision(reinterpret_cast<const typename FloatElement<OtherPrecision>::Part*>(
                                               this->PtrOf(other)),
                                           reinterpret_cast<Part*>(this->m_data),
                                           this->m_size * detail::PartsPerElement<T>());
}

template <typename T, typename D>
FloatVector<T, D>::FloatVector(const BaseVector<Part>& re) requires(kComplex) : BaseVector<T>(re.GetSize()) {
  this->Create(re.GetSize());
  FloatVectorTraits<T>::RealToCplx(this->PtrOf(re), nullptr, detail::Raw(this->m_data), this->m_size);
}

template <typename T, typename D>
FloatVector<T, D>::FloatVector(const BaseVector<Part>& re, const BaseVector<Part>& im) requires(kComplex)
    : BaseVector<T>(re.GetSize()) {
  this->Create(re.GetSize());
  FloatVectorTraits<T>::RealToCplx(this->PtrOf(re), this->PtrOf(im), detail::Raw(this->m_data), this->m_size);
}

template <typename T, typename D>
void FloatVector<T, D>::Alloc(int n) {
  if (n == 0) return;
  T* block = FloatVectorTraits<T>::Allocate(n);
  if (!block) {
    DumpSorrelMemoryAllocError(detail::ByteCount(n, sizeof(T)), FloatVectorTraits<T>::kAllocFailure);
    SORREL_THROW(SORREL_MEMORY_ALLOCATION_ERROR);
  }
  this->m_block = block;
}

// Extrema ----------------------------------------------------------------

template <typename T, typename D>
void FloatVector<T, D>::Max(T& value, int& index) const {
  value = T{};
  index = 0;
  if constexpr (kComplex) {
    // Strictly greater squared magnitude wins, so ties keep the first.
    Part best = 0;
    for (int i = 0; i < this->m_size; ++i) {
      const Part sqr = detail::Sqr(this->m_data[i]);
      if (sqr > best) {
        best = sqr;
        index = i;
      }
    }
    if (this->m_size > 0) value = this->m_data[index];
  } else {
    FloatVectorTraits<T>::MaxIndx(this->m_data, this->m_size, &value, &index);
  }
}

template <typename T, typename D>
void FloatVector<T, D>::Min(T& value, int& index) const {
  value = T{};
  index = 0;
  if constexpr (kComplex) {
    if (this->m_size == 0) return;
    Part best = detail::Sqr(this->m_data[0]);
    for (int i = 1; i < this->m_size; ++i) {
      const Part sqr = detail::Sqr(this->m_data[i]);
      if (sqr < best) {
        best = sqr;
        index = i;
      }
    }
    value = this->m_data[index];
  } else {
    FloatVectorTraits<T>::MinIndx(this->m_data, this->m_size, &value, &index);
  }
}

template <typename T, typename D>
T FloatVector<T, D>::Max() const {
  T value{};
  if constexpr (kComplex) {
    int index;
    Max(value, index);
  } else {
    FloatVectorTraits<T>::Max(this->m_data, this->m_size, &value);
  }
  return value;
}

template <typename T, typename D>
T FloatVector<T, D>::Min() const {
  T value{};
  if constexpr (kComplex) {
    int index;
    Min(value, index);
  } else {
    FloatVectorTraits<T>::Min(this->m_data, this->m_size, &value);
  }
  return value;
}

template <typename T, typename D>
void FloatVector<T, D>::Max(T& value, int& index, int start, int length) const requires(!kComplex) {
  value = T{};
  index = 0;
  FloatVectorTraits<T>::MaxIndx(this->m_data + start, length, &value, &index);
  index += start;
}

template <typename T, typename D>
T FloatVector<T, D>::Max(int start, int length) const requires(!kComplex) {
  T value{};
  FloatVectorTraits<T>::Max(this->m_data + start, length, &value);
  return value;
}

// Statistics ---------------------------------------------------------------

template <typename T, typename D>
T FloatVector<T, D>::Mean() const {
  T value{};
  FloatVectorTraits<T>::Mean(detail::Raw(this->m_data), this->m_size, detail::Raw(&value));
  return value;
}

template <typename T, typename D>
T FloatVector<T, D>::Sum() const {
  T value{};
  FloatVectorTraits<T>::Sum(detail::Raw(this->m_data), this->m_size, detail::Raw(&value));
  return value;
}

template <typename T, typename D>
T FloatVector<T, D>::StdDev() const requires(!kComplex) {
  T value{};
  FloatVectorTraits<T>::StdDev(this->m_data, this->m_size, &value);
  return value;
}

template <typename T, typename D>
T FloatVector<T, D>::Var() const requires(!kComplex) {
  const T deviation = StdDev();
  return deviation * deviation;
}

// Arithmetic ---------------------------------------------------------------

template <typename T, typename D>
template <typename Op>
int FloatVector<T, D>::ApplyVector(Op op, const D& v) {
  return op(detail::Raw(this->PtrOf(v)), detail::Raw(this->m_data), this->m_size);
}

template <typename T, typename D>
template <typename Op>
int FloatVector<T, D>::ApplyConstant(Op op, T c) {
  return op(detail::RawValue(c), detail::Raw(this->m_data), this->m_size);
}

template <typename T, typename D>
D& FloatVector<T, D>::Add(const D& v) {
  ApplyVector(FloatVectorTraits<T>::Add, v);
  return static_cast<D&>(*this);
}

template <typename T, typename D>
D& FloatVector<T, D>::Add(T c) {
  ApplyConstant(FloatVectorTraits<T>::AddC, c);
  return static_cast<D&>(*this);
}

template <typename T, typename D>
D& FloatVector<T, D>::Sub(const D& v) {
  ApplyVector(FloatVectorTraits<T>::Sub, v);
  return static_cast<D&>(*this);
}

template <typename T, typename D>
D& FloatVector<T, D>::Sub(T c) {
  ApplyConstant(FloatVectorTraits<T>::SubC, c);
  return static_cast<D&>(*this);
}

template <typename T, typename D>
D& FloatVector<T, D>::Mul(const D& v) {
  ApplyVector(FloatVectorTraits<T>::Mul, v);
  return static_cast<D&>(*this);
}

template <typename T, typename D>
D& FloatVector<T, D>::Mul(T c) {
  ApplyConstant(FloatVectorTraits<T>::MulC, c);
  return static_cast<D&>(*this);
}

template <typename T, typename D>
D& FloatVector<T, D>::Div(const D& v) {
  if (ApplyVector(FloatVectorTraits<T>::Div, v) == ippStsDivByZero) SORREL_THROW(SORREL_DIVIDE_BY_ZERO);
  return static_cast<D&>(*this);
}

template <typename T, typename D>
D& FloatVector<T, D>::Div(T c) {
  if (ApplyConstant(FloatVectorTraits<T>::DivC, c) == ippStsDivByZeroErr) SORREL_THROW(SORREL_DIVIDE_BY_ZERO);
  return static_cast<D&>(*this);
}

// Exchange with arrays and vectors ------------------------------------------

template <typename T, typename D>
void FloatVector<T, D>::Import(const T* src, int n) {
  this->Resize(n);
  FloatVectorTraits<T>::Copy(detail::Raw(src), detail::Raw(this->m_data), n);
}

template <typename T, typename D>
void FloatVector<T, D>::Export(T* dst, int n) const {
  FloatVectorTraits<T>::Copy(detail::Raw(this->m_data), detail::Raw(dst), n);
}

template <typename T, typename D>
void FloatVector<T, D>::Import(const OtherPrecision* src, int n) requires(!kComplex) {
  this->Resize(n);
  FloatVectorTraits<T>::FromOtherPrecision(src, this->m_data, n);
}

template <typename T, typename D>
void FloatVector<T, D>::Import(const BaseVector<OtherPrecision>& v) requires(!kComplex) {
  const OtherPrecision* src = this->PtrOf(v);
  this->Resize(v.GetSize());
  FloatVectorTraits<T>::FromOtherPrecision(src, this->m_data, this->m_size);
}

template <typename T, typename D>
void FloatVector<T, D>::Import(const Part* re, const Part* im, int n) requires kComplex {
  this->Resize(n);
  FloatVectorTraits<T>::RealToCplx(re, im, detail::Raw(this->m_data), n);
}

template <typename T, typename D>
void FloatVector<T, D>::Import(const BaseVector<Part>& re, const BaseVector<Part>& im) requires kComplex {
  Import(this->PtrOf(re), this->PtrOf(im), re.GetSize());
}

template <typename T, typename D>
void FloatVector<T, D>::Import(const BaseVector<Part>& re) requires kComplex {
  Import(this->PtrOf(re), nullptr, re.GetSize());
}

template <typename T, typename D>
void FloatVector<T, D>::Import(const Part* interleaved, int n) requires kComplex {
  Import(reinterpret_cast<const T*>(interleaved), n);
}

template <typename T, typename D>
void FloatVector<T, D>::Export(Part* re, Part* im, int n) const requires kComplex {
  FloatVectorTraits<T>::Real(detail::Raw(this->m_data), re, n);
  FloatVectorTraits<T>::Imag(detail::Raw(this->m_data), im, n);
}

template <typename T, typename D>
void FloatVector<T, D>::GetReal(BaseVector<Part>& re) const requires kComplex {
  re.Resize(this->m_size);
  FloatVectorTraits<T>::Real(detail::Raw(this->m_data), this->PtrOf(re), this->m_size);
}

template <typename T, typename D>
void FloatVector<T, D>::GetImag(BaseVector<Part>& im) const requires kComplex {
  im.Resize(this->m_size);
  FloatVectorTraits<T>::Imag(detail::Raw(this->m_data), this->PtrOf(im), this->m_size);
}

// Text ---------------------------------------------------------------------

template <typename T, typename D>
void FloatVector<T, D>::Dump(int n) const {
  const VectorTextFormats& text = FloatVectorTraits<T>::kText;
  DumpToConsole(this->m_size, n, text.separator, [&](int i, bool firstBlock) {
    const char* format = firstBlock ? text.consoleFirst : text.consoleOther;
    if constexpr (kComplex)
      std::printf(format, i, static_cast<double>(this->m_data[i].re), static_cast<double>(this->m_data[i].im));
    else
      std::printf(format, i, static_cast<double>(this->m_data[i]));
  });
}

template <typename T, typename D>
void FloatVector<T, D>::Dump(const char* path, bool announce) const {
  const char* format = FloatVectorTraits<T>::kText.fileLine;
  DumpToFile(path, announce, this->m_size, [&](FILE* file, int i) {
    if constexpr (kComplex)
      std::fprintf(file, format, i, static_cast<double>(this->m_data[i].re),
                   static_cast<double>(this->m_data[i].im));
    else
      std::fprintf(file, format, i, static_cast<double>(this->m_data[i]));
  });
}

template <typename T, typename D>
void FloatVector<T, D>::Import(const char* path, bool indexed) {
  // A record is the value (complex: two parts), after an index when indexed.
  const int fields = detail::PartsPerElement<T>() + (indexed ? 1 : 0);
  const int first = indexed ? 1 : 0;
  ImportFromFile<Part>(*this, path, FloatVectorTraits<T>::kText.records[fields - 1], fields,
                       [first](T& element, const Part* values) {
                         if constexpr (kComplex)
                           element = T{values[first], values[first + 1]};
                         else
                           element = values[first];
                       });
}

template <typename T, typename D>
void FloatVector<T, D>::Import(const char* path, int columns, int column) requires(!kComplex) {
  const int fields = (columns == 3 || columns == 2) ? columns : 1;
  const int kept = (column == 1 || column == 2) && column < fields ? column : 0;
  ImportFromFile<Part>(*this, path, FloatVectorTraits<T>::kText.records[fields - 1], fields,
                       [kept](T& element, const Part* values) { element = values[kept]; });
}

// Comparison ---------------------------------------------------------------

template <typename T, typename D>
bool FloatVector<T, D>::IsEqual(const D& other, float tolerance) const {
  if (this->m_size != other.GetSize()) return false;
  const T* theirs = this->PtrOf(other);
  // Written so that a NaN on either side fails.
  auto within = [tolerance](Part a, Part b) { return std::fabs(a - b) < tolerance; };
  for (int i = 0; i < this->m_size; ++i) {
    const T mine = this->m_data[i];
    if constexpr (kComplex) {
      if (!(within(mine.re, theirs[i].re) && within(mine.im, theirs[i].im))) {
        std::printf("\n==>>%.15f %.15f, Expected %.15f %.15f<<==", static_cast<double>(mine.re),
                    static_cast<double>(mine.im), static_cast<double>(theirs[i].re),
                    static_cast<double>(theirs[i].im));
        return false;
      }
    } else if (!within(mine, theirs[i])) {
      std::printf("\n==>>%.15f, Expected %.15f<<==", static_cast<double>(mine), static_cast<double>(theirs[i]));
      return false;
    }
  }
  return true;
}

}  // namespace Sorrel

#pragma once

// Member definitions of RealMatrix, included by the file of each concrete
// matrix, which instantiates them once for its element type. The platform
// operations are the rows of the floating-point vectors.

#include "FloatVectorTraits.h"
#include "VectorText.h"
#include "sorrel/RealMatrix.h"
#include "sorrel/UnitTestRecorder.h"

#include <cmath>
#include <cstdio>

namespace Sorrel {

template <typename T, typename D>
RealMatrix<T, D>::RealMatrix(int rows, int columns) : BaseMatrix<T>(rows, columns) {
  this->Create(rows, columns);
}

template <typename T, typename D>
RealMatrix<T, D>::RealMatrix(const RealMatrix& other) : BaseMatrix<T>(other.m_rows, other.m_columns) {
  this->Create(other.m_rows, other.m_columns);
  FloatVectorTraits<T>::Copy(other.m_data, this->m_data, this->m_size);
}

template <typename T, typename D>
D& RealMatrix<T, D>::operator=(const RealMatrix& other) {
  if (this != &other) {
    this->Del();
    this->Create(other.m_rows, other.m_columns);
    FloatVectorTraits<T>::Copy(other.m_data, this->m_data, this->m_size);
  }
  return static_cast<D&>(*this);
}

template <typename T, typename D>
void RealMatrix<T, D>::Alloc(int n) {
  this->AllocateStorage(n, FloatVectorTraits<T>::Allocate);
}

// Arithmetic ---------------------------------------------------------------

template <typename T, typename D>
D& RealMatrix<T, D>::Add(const D& m) {
  FloatVectorTraits<T>::Add(m.m_data, this->m_data, this->m_size);
  return static_cast<D&>(*this);
}

template <typename T, typename D>
D& RealMatrix<T, D>::Add(T c) {
  FloatVectorTraits<T>::AddC(c, this->m_data, this->m_size);
  return static_cast<D&>(*this);
}

template <typename T, typename D>
D& RealMatrix<T, D>::Sub(const D& m) {
  FloatVectorTraits<T>::Sub(m.m_data, this->m_data, this->m_size);
  return static_cast<D&>(*this);
}

template <typename T, typename D>
D& RealMatrix<T, D>::Sub(T c) {
  FloatVectorTraits<T>::SubC(c, this->m_data, this->m_size);
  return static_cast<D&>(*this);
}

template <typename T, typename D>
D& RealMatrix<T, D>::DotMul(const D& m) {
  FloatVectorTraits<T>::Mul(m.m_data, this->m_data, this->m_size);
  return static_cast<D&>(*this);
}

template <typename T, typename D>
D& RealMatrix<T, D>::Mul(T c) {
  FloatVectorTraits<T>::MulC(c, this->m_data, this->m_size);
  return static_cast<D&>(*this);
}

template <typename T, typename D>
D& RealMatrix<T, D>::Div(const D& m) {
  if (FloatVectorTraits<T>::Div(m.m_data, this->m_data, this->m_size) == ippStsDivByZero)
    SORREL_THROW(SORREL_DIVIDE_BY_ZERO);
  return static_cast<D&>(*this);
}

template <typename T, typename D>
D& RealMatrix<T, D>::Div(T c) {
  if (FloatVectorTraits<T>::DivC(c, this->m_data, this->m_size) == ippStsDivByZeroErr)
    SORREL_THROW(SORREL_DIVIDE_BY_ZERO);
  return static_cast<D&>(*this);
}

// Exchange -----------------------------------------------------------------

template <typename T, typename D>
void RealMatrix<T, D>::Import(const T* src, int rows, int columns) {
  this->Resize(rows, columns);
  FloatVectorTraits<T>::Copy(src, this->m_data, this->m_size);
}

template <typename T, typename D>
void RealMatrix<T, D>::Import(int row, const BaseVector<T>& v) {
  FloatVectorTraits<T>::Copy(this->VectorData(v), this->m_rowTable[row], v.GetSize());
}

template <typename T, typename D>
void RealMatrix<T, D>::Import(const BaseVector<T>& v) {
  FloatVectorTraits<T>::Copy(this->VectorData(v), this->m_data, v.GetSize());
}

template <typename T, typename D>
void RealMatrix<T, D>::Export(T* dst, int n) const {
  FloatVectorTraits<T>::Copy(this->m_data, dst, n);
}

// Comparison and text ------------------------------------------------------

template <typename T, typename D>
bool RealMatrix<T, D>::IsEqual(const D& other, T tolerance) const {
  if (this->m_rows != other.m_rows || this->m_columns != other.m_columns) return false;
  for (int i = 0; i < this->m_size; ++i)
    if (!(std::fabs(this->m_data[i] - other.m_data[i]) < tolerance)) return false;
  return true;
}

template <typename T, typename D>
void RealMatrix<T, D>::Dump(int n) const {
  DumpToConsole(this->m_rows, n, "\n.................", [this](int r, bool) {
    std::printf("\n");
    for (int c = 0; c < this->m_columns; ++c) std::printf("%g ", static_cast<double>(this->m_rowTable[r][c]));
  });
}

template <typename T, typename D>
void RealMatrix<T, D>::Dump(const char* path) const {
  DumpToFile(path, true, this->m_rows, [this](FILE* file, int r) {
    for (int c = 0; c < this->m_columns; ++c) std::fprintf(file, "%g ", static_cast<double>(this->m_rowTable[r][c]));
    std::fprintf(file, "\n");
  });
}

}  // namespace Sorrel

#pragma once

// Vectors and matrices of the self-tests' tables, built from their values.

#include <initializer_list>

namespace Sorrel {

template <typename Vector, typename T>
Vector VectorOf(std::initializer_list<T> values) {
  Vector v(static_cast<int>(values.size()));
  int i = 0;
  for (const T& value : values) v[i++] = value;
  return v;
}

// Rows of equal length, row by row.
template <typename Matrix, typename T>
Matrix MatrixOf(int rows, int columns, std::initializer_list<T> values) {
  Matrix m(rows, columns);
  int i = 0;
  for (const T& value : values) {
    m[i / columns][i % columns] = value;
    ++i;
  }
  return m;
}

}  // namespace Sorrel

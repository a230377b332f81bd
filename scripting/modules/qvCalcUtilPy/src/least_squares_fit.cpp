/*
 * Keeps the powers of the x points from one call to the next and fits a polynomial to measured
 * values with them. MakeDesignMatrix fills the one static matrix. FitPolynomial refuses to run
 * unless its row and column counts match that matrix, and hands a copy to the LAPACK solver, so
 * one matrix serves many fits until it is replaced or freed.
 */
#include "least_squares_fit.h"

#include <lapacke.h>

#include "frame/library_call.h"

#include <new>
#include <vector>

namespace {

struct DesignMatrix {
  std::vector<double> elements;  // element (r, j) at r + j * rows
  int rows = 0;
  int columns = 0;
  bool held = false;
};

DesignMatrix& Held() {
  static DesignMatrix matrix;
  return matrix;
}

}  // namespace

MakeMatrixResult MakeDesignMatrix(std::span<const double> x, int coef) {
  DesignMatrix& held = Held();
  FreeDesignMatrix();
  const size_t rows = x.size();
  const size_t columns = static_cast<size_t>(coef) + 1;
  try {
    std::vector<double> elements(rows * columns);
    // A product that wrapped size_t does not divide back to columns, so the loop below cannot run
    // past a vector that is too small.
    if (rows != 0 && elements.size() / rows != columns) throw std::bad_alloc();
    for (size_t r = 0; r < rows; ++r) {
      double power = 1.0;
      for (size_t j = 0; j < columns; ++j) {
        // For x = 2 and coef 2 the row is 1, 2, 4, its elements rows apart.
        elements[r + j * rows] = power;
        power *= x[r];
      }
    }
    held.elements = std::move(elements);
  } catch (const std::bad_alloc&) {
    return MakeMatrixResult::NoMemory;
  } catch (const std::length_error&) {
    return MakeMatrixResult::NoMemory;
  }
  held.rows = static_cast<int>(rows);
  held.columns = static_cast<int>(columns);
  held.held = true;
  return MakeMatrixResult::Ok;
}

void FreeDesignMatrix() {
  DesignMatrix& held = Held();
  held.elements = {};
  held.rows = held.columns = 0;
  held.held = false;
}

FitResult FitPolynomial(int data, int coef, std::span<const double> x, std::span<double> fitted,
                        std::span<double> values) {
  const DesignMatrix& held = Held();
  if (!held.held || held.rows != data || coef < 0 || held.columns != coef + 1) return {FitStatus::NoMatrix, 0};
  std::vector<double> a, work;
  try {
    a = held.elements;  // the solver overwrites its matrix
    work.resize(held.elements.size());
  } catch (const std::bad_alloc&) {
    return {FitStatus::NoMemory, 0};
  }
  const lapack_int n = coef + 1;
  const lapack_int lwork = static_cast<lapack_int>(held.elements.size());
  lapack_int info = 0;
  if (!frame::GuardedCall([&] {
        info = LAPACKE_dgels_work(LAPACK_COL_MAJOR, 'N', data, n, 1, a.data(), data, values.data(), data, work.data(),
                                  lwork);
      })) {
    return {FitStatus::Faulted, 0};
  }
  // LAPACKE numbers the arguments from its layout argument on, one more than
  // LAPACK does; the result is LAPACK's own INFO.
  if (info < 0) info += 1;
  // With fewer points than coefficients, data is too small as the leading dimension of values, so
  // info is negative and fitted stays untouched; a positive info does the same for a
  // rank-deficient matrix.
  if (info == 0) {
    for (size_t i = 0; i < fitted.size(); ++i) {
      double sum = values[0];
      double power = 1.0;
      for (int j = 1; j <= coef; ++j) {
        power *= x[i];
        sum += power * values[j];
      }
      fitted[i] = sum;
    }
  }
  return {FitStatus::Solved, static_cast<int32_t>(info)};
}

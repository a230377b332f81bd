#pragma once

#include <cstdint>
#include <span>

// Polynomial least-squares fit over a held design matrix: rows x^0..x^coef
// of the points, stored column-major as the solver takes it. At most one
// matrix is held; the caller serialises access (the module's lock).

enum class MakeMatrixResult { Ok, NoMemory };

// Builds the matrix of the points x with coef + 1 columns (coef >= 0),
// replacing any held one. On NoMemory no matrix is held.
MakeMatrixResult MakeDesignMatrix(std::span<const double> x, int coef);

// Releases the held matrix, if any.
void FreeDesignMatrix();

enum class FitStatus { Solved, NoMatrix, NoMemory, Faulted };

struct FitResult {
  FitStatus status;
  int32_t info;  // the solver's INFO when Solved
};

// Solves for the coefficients with the held matrix, which must have data rows
// and coef + 1 columns. values holds the data measured values and receives
// c0..c_coef in its first entries; with INFO 0 fitted[i] is the polynomial at
// x[i] (fitted and x of one length), otherwise fitted is left alone. The
// solver alone runs under the fault guard (Faulted when it faulted); the
// copies it works on are made before, outside it.
FitResult FitPolynomial(int data, int coef, std::span<const double> x, std::span<double> fitted,
                        std::span<double> values);

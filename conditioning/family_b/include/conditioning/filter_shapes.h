#pragma once

// Filter shapes of the measurement filters, shared by both framework
// families: each table of shapes (a family's, or a module's own) is a list
// of rows naming these functions under the table's own names.

#include <cstdint>

// A filter shape: the response at the frequency f, in units of the symbol
// rate, for the shape's parameter.
typedef void (*FspShapeFunction)(double f, double parameter, double* outRe, double* outIm);

// One row of a shape table. acceptsParameter: whether the shape is defined
// for a parameter (null = every parameter). A table ends with a row whose
// name is null.
struct FspFilterShapeEntry {
  const char* name;  // compared exactly, case-sensitive
  FspShapeFunction shape;
  bool (*acceptsParameter)(double parameter);
};

namespace fsp {

// The row of a table with exactly that name, or null (also for a null name).
const FspFilterShapeEntry* fspFindShape(const FspFilterShapeEntry* table, const char* name);

// Root raised cosine and raised cosine of roll-off alpha (1 up to
// |f| = (1 - alpha)/2, 0 from (1 + alpha)/2), and Gaussian (-3 dB at f = BT),
// each with the value 1 at f = 0; the imaginary part is 0.
void fspShapeRootNyquist(double f, double alpha, double* outRe, double* outIm);
void fspShapeNyquist(double f, double alpha, double* outRe, double* outIm);
void fspShapeGauss(double f, double bt, double* outRe, double* outIm);

// Parameter checks for the rows: any number (not NaN), a number above 0.
bool fspParameterIsNumber(double parameter);
bool fspParameterIsPositive(double parameter);

}  // namespace fsp

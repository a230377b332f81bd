#pragma once

// MAT files (level 5) and the arrays written into them. An array owns its
// data; a file is written variable by variable and closed once.

#include <cstddef>

struct MATFile;  // an open MAT file
struct mxArray;  // a two-dimensional array with its name-free contents

enum mxClassID {
  mxCHAR_CLASS,
  mxDOUBLE_CLASS,
  mxSINGLE_CLASS,
  mxINT16_CLASS,
  mxUINT8_CLASS,
};

enum mxComplexity { mxREAL, mxCOMPLEX };

// Opens path for writing ("w": a new file, an existing one replaced) or
// reading ("r"); null when it cannot be opened or the mode is neither. A
// file is opened for reading only when its layout fits its length: every
// variable an uncompressed numeric, character or logical array whose sizes
// lie inside the file (so a damaged file is refused, never trusted).
MATFile* matOpen(const char* path, const char* mode);
// Writes the array as variable name; 0 on success, 1 on failure (a file
// opened for reading, a name that is empty or no identifier).
int matPutVariable(MATFile* file, const char* name, const mxArray* array);
// A two-dimensional double or char variable of a file opened for reading, as
// a new array the caller destroys; null when there is none of these.
mxArray* matGetVariable(MATFile* file, const char* name);
// Closes the file and frees the handle (always); 0 on success, EOF when the
// file could not be completed.
int matClose(MATFile* file);

// Arrays of rows x columns elements set to zero; null when the storage
// cannot be had.
mxArray* mxCreateDoubleMatrix(std::size_t rows, std::size_t columns, mxComplexity complexity);
mxArray* mxCreateNumericMatrix(std::size_t rows, std::size_t columns, mxClassID classId, mxComplexity complexity);
mxArray* mxCreateDoubleScalar(double value);
// A 1 x n character array of the text's bytes.
mxArray* mxCreateString(const char* text);
void mxDestroyArray(mxArray* array);

// The column-major real and imaginary data (the imaginary part null for a
// real array), as the array's element type.
void* mxGetData(const mxArray* array);
void* mxGetImagData(const mxArray* array);
double* mxGetPr(const mxArray* array);
double* mxGetPi(const mxArray* array);
std::size_t mxGetM(const mxArray* array);
std::size_t mxGetN(const mxArray* array);
mxClassID mxGetClassID(const mxArray* array);
bool mxIsComplex(const mxArray* array);

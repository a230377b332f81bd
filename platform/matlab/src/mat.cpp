/*
 * Writes arrays to level-5 MAT files through matio and reads double and character variables back
 * as new arrays. Elements are kept as raw bytes, and one table ties each class to its matio types
 * and element size, so that creating and writing agree on the width. A file opened for reading
 * must pass the layout check before matio opens it. Writing lends matio the array's own buffers,
 * while reading copies out of matio's variable before that is freed.
 */
#include "matlab/mat.h"

#include "matlab/engine_text.h"
#include "mat_layout.h"

#include <matio.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

struct MATFile {
  mat_t* mat;
  // Lets matPutVariable refuse a file opened with "r" before matio is called.
  bool writable;
};

// The element vector re holds rows * columns * element size bytes, and im has the same length when
// complex is set. The copies and accessors below rely on this without checking it again.
struct mxArray {
  mxClassID classId;
  bool complex;
  std::size_t rows;
  std::size_t columns;
  std::vector<unsigned char> re;  // column-major elements
  std::vector<unsigned char> im;  // empty for a real array
};

namespace {

struct ClassRow {
  mxClassID id;
  matio_classes matClass;
  matio_types matType;
  std::size_t elementSize;
};

// How each array class is stored in the file.
constexpr ClassRow kClasses[] = {
    {mxCHAR_CLASS, MAT_C_CHAR, MAT_T_UINT8, 1},
    {mxDOUBLE_CLASS, MAT_C_DOUBLE, MAT_T_DOUBLE, 8},
    {mxSINGLE_CLASS, MAT_C_SINGLE, MAT_T_SINGLE, 4},
    {mxINT16_CLASS, MAT_C_INT16, MAT_T_INT16, 2},
    {mxUINT8_CLASS, MAT_C_UINT8, MAT_T_UINT8, 1},
};

// Null for an id outside the table, which CreateArray passes on as a failed creation.
const ClassRow* FindClass(mxClassID id) {
  for (const ClassRow& row : kClasses)
    if (row.id == id) return &row;
  return nullptr;
}

mxArray* CreateArray(std::size_t rows, std::size_t columns, mxClassID classId, mxComplexity complexity) {
  const ClassRow* row = FindClass(classId);
  if (row == nullptr) return nullptr;
  // Dividing avoids the overflow that multiplying first could hide. With 4 columns of 8-byte
  // elements and a 64-bit size_t, the limit is 2^64-1 over 4 over 8, or 2^59-1 rows. Zero columns
  // skip the test, as they would divide by zero.
  if (columns != 0 && rows > SIZE_MAX / columns / row->elementSize) return nullptr;
  try {
    auto* array = new mxArray{classId, complexity == mxCOMPLEX, rows, columns, {}, {}};
    const std::size_t bytes = rows * columns * row->elementSize;
    array->re.assign(bytes, 0);
    if (array->complex) array->im.assign(bytes, 0);
    return array;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Whether the file at path may be handed to matio: read whole and checked.
bool LayoutFits(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return !in.bad() && matlab::Level5LayoutFits(bytes);
}

}  // namespace

MATFile* matOpen(const char* path, const char* mode) {
  if (path == nullptr || mode == nullptr) return nullptr;
  mat_t* mat = nullptr;
  bool writable = false;
  if (std::strcmp(mode, "w") == 0) {
    mat = Mat_CreateVer(path, nullptr, MAT_FT_MAT5);
    writable = true;
  } else if (std::strcmp(mode, "r") == 0) {
    if (!LayoutFits(path)) return nullptr;
    mat = Mat_Open(path, MAT_ACC_RDONLY);
  } else {
    return nullptr;
  }
  if (mat == nullptr) return nullptr;
  auto* file = new (std::nothrow) MATFile{mat, writable};
  // Without a handle the caller could never close the matio file, so it is closed here and null is
  // returned.
  if (file == nullptr) Mat_Close(mat);
  return file;
}

int matPutVariable(MATFile* file, const char* name, const mxArray* array) {
  if (file == nullptr || array == nullptr || !file->writable || !matlab::IsVariableName(name)) return 1;
  const ClassRow* row = FindClass(array->classId);
  std::size_t dims[2] = {array->rows, array->columns};
  // matio reads the data through non-const pointers but does not change it.
  void* re = const_cast<unsigned char*>(array->re.data());
  void* im = const_cast<unsigned char*>(array->im.data());
  // matio takes complex data as a pointer to this pair and real data as a plain pointer. For a
  // real array the pair goes unused and re is passed directly.
  mat_complex_split_t split{re, im};
  // MAT_F_DONT_COPY_DATA makes the variable borrow the array's buffers, so the array has to stay
  // alive and unchanged until the write is done.
  matvar_t* var = Mat_VarCreate(name, row->matClass, row->matType, 2, dims, array->complex ? &split : re,
                                (array->complex ? MAT_F_COMPLEX : 0) | MAT_F_DONT_COPY_DATA);
  if (var == nullptr) return 1;
  const int status = Mat_VarWrite(file->mat, var, MAT_COMPRESSION_NONE);
  Mat_VarFree(var);  // the data stays with the array
  return status == 0 ? 0 : 1;
}

mxArray* matGetVariable(MATFile* file, const char* name) {
  if (file == nullptr || name == nullptr) return nullptr;
  matvar_t* var = Mat_VarRead(file->mat, name);
  if (var == nullptr) return nullptr;
  mxArray* array = nullptr;
  // Both the class and the data type must be double, because the copies below take the elements as
  // 8-byte doubles.
  const bool isDouble = var->class_type == MAT_C_DOUBLE && var->data_type == MAT_T_DOUBLE;
  const bool isText = var->class_type == MAT_C_CHAR && !var->isComplex &&
                      (var->data_type == MAT_T_UINT8 || var->data_type == MAT_T_UTF8 || var->data_type == MAT_T_UINT16 ||
                       var->data_type == MAT_T_UTF16);
  // Missing data is accepted only when there are no elements: a 0 x 3 matrix comes back as an
  // empty array, not as null.
  if (var->rank == 2 && (isDouble || isText) && (var->data != nullptr || var->dims[0] * var->dims[1] == 0)) {
    const std::size_t n = var->dims[0] * var->dims[1];
    array = CreateArray(var->dims[0], var->dims[1], isDouble ? mxDOUBLE_CLASS : mxCHAR_CLASS,
                        var->isComplex ? mxCOMPLEX : mxREAL);
    if (array != nullptr && n > 0) {
      // Complex doubles arrive as two separate buffers behind a split structure, real ones as one
      // plain buffer, so the pointer must be read according to isComplex.
      if (isDouble && var->isComplex) {
        const auto* split = static_cast<const mat_complex_split_t*>(var->data);
        std::memcpy(array->re.data(), split->Re, n * sizeof(double));
        std::memcpy(array->im.data(), split->Im, n * sizeof(double));
      } else if (isDouble) {
        std::memcpy(array->re.data(), var->data, n * sizeof(double));
      } else {
        // Characters wider than a byte keep their low byte (Latin-1 texts).
        for (std::size_t i = 0; i < n; ++i)
          array->re[i] = var->data_size == 2 ? static_cast<unsigned char>(static_cast<const std::uint16_t*>(var->data)[i])
                                             : static_cast<const unsigned char*>(var->data)[i];
      }
    }
  }
  // Reached whether or not an array was made. The array holds its own copy, so it outlives both
  // the matio variable and the file.
  Mat_VarFree(var);
  return array;
}

int matClose(MATFile* file) {
  if (file == nullptr) return EOF;
  const int status = Mat_Close(file->mat);
  delete file;
  return status == 0 ? 0 : EOF;
}

mxArray* mxCreateDoubleMatrix(std::size_t rows, std::size_t columns, mxComplexity complexity) {
  return CreateArray(rows, columns, mxDOUBLE_CLASS, complexity);
}

mxArray* mxCreateNumericMatrix(std::size_t rows, std::size_t columns, mxClassID classId, mxComplexity complexity) {
  // Character arrays come from mxCreateString instead, which fixes their shape at one row.
  if (classId == mxCHAR_CLASS) return nullptr;
  return CreateArray(rows, columns, classId, complexity);
}

mxArray* mxCreateDoubleScalar(double value) {
  mxArray* array = CreateArray(1, 1, mxDOUBLE_CLASS, mxREAL);
  if (array != nullptr) std::memcpy(array->re.data(), &value, sizeof value);
  return array;
}

mxArray* mxCreateString(const char* text) {
  // Null text is treated like empty text and gives a 1 x 0 array.
  const std::size_t n = text ? std::strlen(text) : 0;
  mxArray* array = CreateArray(1, n, mxCHAR_CLASS, mxREAL);
  if (array != nullptr && n > 0) std::memcpy(array->re.data(), text, n);
  return array;
}

void mxDestroyArray(mxArray* array) { delete array; }

// The array stays the owner of the memory: the pointer ends with mxDestroyArray. The accessors
// read the array without a null check, so the caller must pass a live one.
void* mxGetData(const mxArray* array) { return const_cast<unsigned char*>(array->re.data()); }

void* mxGetImagData(const mxArray* array) {
  return array->complex ? const_cast<unsigned char*>(array->im.data()) : nullptr;
}

double* mxGetPr(const mxArray* array) {
  // Null for other classes, so that 2-byte integers, for instance, are not read as doubles;
  // mxGetData serves those.
  return array->classId == mxDOUBLE_CLASS ? static_cast<double*>(mxGetData(array)) : nullptr;
}

// Null in two cases: the class is not double, or the array is real.
double* mxGetPi(const mxArray* array) {
  return array->classId == mxDOUBLE_CLASS ? static_cast<double*>(mxGetImagData(array)) : nullptr;
}

std::size_t mxGetM(const mxArray* array) { return array->rows; }
std::size_t mxGetN(const mxArray* array) { return array->columns; }
mxClassID mxGetClassID(const mxArray* array) { return array->classId; }
bool mxIsComplex(const mxArray* array) { return array->complex; }

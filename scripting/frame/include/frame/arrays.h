#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

namespace frame {

// Element types of the arrays that cross a module boundary: LONG is a 32-bit
// integer, DOUBLE a 64-bit float (both native byte order).
enum class ElementType { Long, Double };
enum class Access { Read, Write };

// Imports NumPy's C interface for this module; -1 with an error set.
int ImportArrayInterface();

// The array type for the "O!" argument format.
PyTypeObject* ArrayType();

// An array handed to a library in place: its first element and length.
struct ArrayView {
  void* data = nullptr;
  Py_ssize_t length = 0;
};

// Checks an array argument in this order: one dimension and the element type
// ("<label> must be one-dimensional and of type LONG"), the stride of one
// element ("<label> must be contiguous"), alignment ("<label> must be
// aligned") and, for Access::Write, writeability ("<label> must be
// writeable"). ValueError and false on the first failure.
bool CheckArray(PyObject* object, ElementType type, Access access, const char* label, ArrayView& view);

// The computing modules' texts of a refused array and of one too short.
inline constexpr const char* kNotExpectedType = "The array is not an expected type";
inline constexpr const char* kTooShort = "The length of array is too short";

// The same checks with one message for every failure (the computing modules'
// kNotExpectedType).
bool CheckArrayAs(PyObject* object, ElementType type, Access access, const char* message, ArrayView& view);

// The same checks with a message of the caller's for each failure, for
// modules whose texts differ from CheckArray's.
struct ArrayMessages {
  const char* shape;      // not one-dimensional or not of the element type
  const char* stride;     // elements not one after the other
  const char* alignment;  // elements not aligned
  const char* readOnly;   // an array to be written that cannot be
};
bool CheckArrayWith(PyObject* object, ElementType type, Access access, const ArrayMessages& messages,
                    ArrayView& view);

// kNotExpectedType for every check.
inline constexpr ArrayMessages kNotExpectedTexts{kNotExpectedType, kNotExpectedType, kNotExpectedType,
                                                 kNotExpectedType};

// The element type of a native-order array of LONG or DOUBLE elements (of
// any shape); false for any other object.
bool ElementTypeOf(PyObject* object, ElementType& type);

// Raises ValueError with the message unless ok; gives ok.
bool RequireLength(bool ok, const char* message);

// A new one-dimensional array of n zero elements of the type, with its
// first element in view; null with ValueError "can't allocate buffer" when it
// cannot be made.
PyObject* NewArray(ElementType type, Py_ssize_t n, ArrayView& view);

// Any sequence converted to a one-dimensional contiguous array of the type;
// the caller's own array when it already is one (and writeable, for
// Access::Write). Releases what it made.
class ConvertedArray {
 public:
  ConvertedArray() = default;
  ~ConvertedArray() { Py_XDECREF(array_); }
  ConvertedArray(const ConvertedArray&) = delete;
  ConvertedArray& operator=(const ConvertedArray&) = delete;

  // False with the conversion's error set.
  bool Convert(PyObject* object, ElementType type, Access access);
  // Releases the array now.
  void Release() { Py_CLEAR(array_); }
  void* data() const;
  Py_ssize_t length() const;

 private:
  PyObject* array_ = nullptr;
};

}  // namespace frame

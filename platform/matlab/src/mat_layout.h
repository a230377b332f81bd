#pragma once

// The layout check of a MAT file (level 5) before matio reads it: matio
// trusts the sizes a file states and allocates by them, so a file is read
// only when every size and offset in it fits the file.

#include <string>

namespace matlab {

// True when the bytes are a level-5 MAT file (version 0x0100, either byte
// order; no HDF5-based file) whose variables are all uncompressed numeric,
// character or logical arrays of at least two dimensions, each with its
// name and its real (and, when complex, imaginary) data inside its element,
// the data holding at least the elements its dimensions count; false for
// anything else (compressed variables, cells, structures, sparse and object
// arrays included).
bool Level5LayoutFits(const std::string& bytes);

}  // namespace matlab

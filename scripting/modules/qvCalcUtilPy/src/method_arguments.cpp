/*
 * Defines the message sets that the array checks report, with external linkage because the
 * included header declares them extern; a const object would otherwise be local to its source.
 * kLongArray and kLongMask differ just in the case of one word.
 */
#include "method_arguments.h"

const frame::ArrayMessages kDoubleArray{"array must be one-dimensional and of type DOUBLE", "array must be contiguous",
                                        "array must be aligned", "array must be writeable"};
const frame::ArrayMessages kLongArray{"array must be one-dimensional and of type LONG", "array must be contiguous",
                                      "array must be aligned", "array must be writeable"};
const frame::ArrayMessages kLongMask{"array must be one-dimensional and of type Long", "array must be contiguous",
                                     "array must be aligned", "array must be writeable"};
const frame::ArrayMessages kAnyArray{"array must be one-dimensional", "array must be contiguous",
                                     "array must be aligned", "array must be writeable"};

#pragma once

// Classes and functions that VectorCore.so exports to the libraries built on it.
#define SORREL_API __attribute__((visibility("default")))

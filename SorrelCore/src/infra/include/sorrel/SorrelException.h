#pragma once

#include "sorrel/SorrelApi.h"
#include "sorrel/SorrelErrorCode.h"

namespace Sorrel {

// The one way the DSP libraries report a fault: thrown by value, carrying the
// code, its fixed message and the throw site. Owns nothing.
class SORREL_API SorrelException {
 public:
  SorrelErrorCodeTag code;
  const char* message;     // static text, never freed
  const char* sourceFile;  // static text
  int line;
};

}  // namespace Sorrel

// Throws the code with its message and the current source position.
#define SORREL_THROW(errorCode)                                                                  \
  throw ::Sorrel::SorrelException {                                                              \
    (errorCode), ::Sorrel::SorrelErrorMessage(errorCode), __FILE__, __LINE__                     \
  }

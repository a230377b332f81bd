#pragma once

#include "sorrel/SorrelApi.h"

struct MATFile;

namespace Sorrel {

// An open MAT file, owned: opened by the constructor ("w" or "r"; 8024 when
// it cannot be), closed by Close (8029 when that fails) or quietly by the
// destructor. Not copyable.
class SORREL_API MatFileHandle {
 public:
  MatFileHandle(const char* path, const char* mode);
  ~MatFileHandle();
  MatFileHandle(const MatFileHandle&) = delete;
  MatFileHandle& operator=(const MatFileHandle&) = delete;

  void Close();
  MATFile* get() const { return m_file; }  // null once closed

 private:
  MATFile* m_file;
};

}  // namespace Sorrel

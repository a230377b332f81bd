/*
 * Owns one open MAT-file: the constructor throws if opening fails, Close throws if closing fails,
 * and the destructor closes what is still open without reporting.
 */
#include "sorrel/MatFileHandle.h"

#include "FileAccess.h"
#include "matlab/mat.h"
#include "sorrel/SorrelException.h"

namespace Sorrel {

MatFileHandle::MatFileHandle(const char* path, const char* mode) : m_file(matOpen(HostPath(path).c_str(), mode)) {
  if (m_file == nullptr) SORREL_THROW(SORREL_FILE_OPEN_ERROR);
}

MatFileHandle::~MatFileHandle() {
  if (m_file != nullptr) matClose(m_file);
}

void MatFileHandle::Close() {
  if (m_file == nullptr) return;
  const int status = matClose(m_file);
  // Cleared before the throw, so the destructor does not close the same file again.
  m_file = nullptr;
  if (status != 0) SORREL_THROW(SORREL_FILE_CLOSE_ERROR);
}

}  // namespace Sorrel

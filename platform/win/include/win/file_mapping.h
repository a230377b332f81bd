#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "win/export.h"

namespace win {

namespace detail {
class SharedSegment;
}

// A named block of shared memory, mapped read/write into this process. It
// lives while some process holds it; the creator fixes its size.
class WIN_API FileMapping {
 public:
  // Creates the mapping with that many bytes (zero-filled), or opens the
  // existing one, whose size stays what its creator gave. existed tells which.
  // nullptr on failure (LastObjectError says why); a size of 0 is refused.
  static std::unique_ptr<FileMapping> Create(const std::string& name, size_t size,
                                             bool* existed = nullptr);

  // Opens an existing mapping; nullptr when there is none.
  static std::unique_ptr<FileMapping> Open(const std::string& name);

  ~FileMapping();
  FileMapping(const FileMapping&) = delete;
  FileMapping& operator=(const FileMapping&) = delete;

  void* Data() const;
  size_t Size() const;

 private:
  explicit FileMapping(std::unique_ptr<detail::SharedSegment> segment);
  std::unique_ptr<detail::SharedSegment> segment_;
};

}  // namespace win

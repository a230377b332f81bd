#pragma once

#include <cstdint>
#include <string>

namespace cmn {

// Results of CopyHostFile, as the system reports copy failures.
inline constexpr int32_t kCopyOk = 0;
inline constexpr int32_t kCopyFailed = -250;
inline constexpr int32_t kCopyDiskFull = -254;
inline constexpr int32_t kCopyWriteProtected = -258;

// Copies a regular file with its permission bits. The copy is written to a
// temporary file beside the destination and renamed into place, so the
// destination is either the whole copy or as it was. With failIfExists an
// existing destination is an error. kCopyWriteProtected when the target's
// file system is read-only, kCopyDiskFull when it has no room, kCopyFailed
// for any other failure.
int32_t CopyHostFile(const std::string& source, const std::string& destination,
                     bool failIfExists);

}  // namespace cmn

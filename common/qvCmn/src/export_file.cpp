// File copy between drive paths ("C:\temp\a.dat").

#include "cmn/file_copy.h"
#include "qvcmn_exports.h"
#include "win/drives.h"

TAVIK_C_EXPORT int32_t CopyFile(const char* lpExistingFileName, const char* lpNewFileName,
                           int32_t bFailIfExists) {
  return tavik::Guarded(cmn::kCopyFailed, [&] {
    const auto source = win::MapDrivePath(std::string(tavik::TextArg(lpExistingFileName)));
    const auto destination = win::MapDrivePath(std::string(tavik::TextArg(lpNewFileName)));
    if (!source || !destination) return cmn::kCopyFailed;
    return cmn::CopyHostFile(*source, *destination, bFailIfExists != 0);
  });
}

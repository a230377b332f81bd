// File copy between drive paths ("C:\temp\a.dat").

#include "cmn/file_copy.h"
#include "export_support.h"
#include "win/drives.h"

QVCMN_API int32_t CopyFile(const char* lpExistingFileName, const char* lpNewFileName,
                           int32_t bFailIfExists) {
  return cmn::Guarded(cmn::kCopyFailed, [&] {
    const auto source = win::MapDrivePath(std::string(cmn::TextArg(lpExistingFileName)));
    const auto destination = win::MapDrivePath(std::string(cmn::TextArg(lpNewFileName)));
    if (!source || !destination) return cmn::kCopyFailed;
    return cmn::CopyHostFile(*source, *destination, bFailIfExists != 0);
  });
}

/*
 * Keeps a last error for each thread, so a failure on one does not overwrite another's, and
 * translates errno values into system error codes.
 */
#include "win/last_error.h"

#include <cerrno>

namespace win {
namespace {

thread_local DWORD lastError = ERROR_SUCCESS;

}  // namespace

DWORD GetLastError() { return lastError; }

void SetLastError(DWORD error) { lastError = error; }

// Leaves the stored error alone; callers pass the result to SetLastError. Several values share a
// code, as EMFILE and ENOSPC do, so it cannot be reversed.
DWORD ErrorFromErrno(int errnoValue) {
  switch (errnoValue) {
    case 0:
      return ERROR_SUCCESS;
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
      return ERROR_ACCESS_DENIED;
    case EBADF:
      return ERROR_INVALID_HANDLE;
    case EINVAL:
      return ERROR_INVALID_PARAMETER;
    case EPIPE:
    case ECONNRESET:
      return ERROR_BROKEN_PIPE;
    case ETIMEDOUT:
      return ERROR_SEM_TIMEOUT;
    case ENAMETOOLONG:
      return ERROR_INVALID_NAME;
    case EEXIST:
      return ERROR_ALREADY_EXISTS;
    case EMFILE:
    case ENFILE:
    case ENOMEM:
    case ENOSPC:
      return ERROR_NO_SYSTEM_RESOURCES;
    default:
      return ERROR_GEN_FAILURE;
  }
}

}  // namespace win

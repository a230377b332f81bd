#pragma once

#include "win/export.h"
#include "win/types.h"

namespace win {

// System error codes that this layer's calls leave as the thread's last error.
inline constexpr DWORD ERROR_SUCCESS = 0;
inline constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
inline constexpr DWORD ERROR_ACCESS_DENIED = 5;
inline constexpr DWORD ERROR_INVALID_HANDLE = 6;
inline constexpr DWORD ERROR_GEN_FAILURE = 31;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_BROKEN_PIPE = 109;
inline constexpr DWORD ERROR_SEM_TIMEOUT = 121;
inline constexpr DWORD ERROR_INVALID_NAME = 123;
inline constexpr DWORD ERROR_ALREADY_EXISTS = 183;
inline constexpr DWORD ERROR_PIPE_BUSY = 231;
inline constexpr DWORD ERROR_NO_DATA = 232;
inline constexpr DWORD ERROR_OPERATION_ABORTED = 995;
inline constexpr DWORD ERROR_NO_SYSTEM_RESOURCES = 1450;

// The calling thread's last error, as the calls that document it leave it.
WIN_API DWORD GetLastError();
WIN_API void SetLastError(DWORD error);

// The system error code that stands for an errno value.
WIN_API DWORD ErrorFromErrno(int errnoValue);

}  // namespace win

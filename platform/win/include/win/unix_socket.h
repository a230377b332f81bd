#pragma once

#include <sys/un.h>

#include <string>

#include "win/export.h"

namespace win {

// The Unix-domain address of a socket path; false when the path is too long
// for one.
WIN_API bool UnixSocketAddress(const std::string& path, sockaddr_un& address);

// A stream socket (close-on-exec) connected to the socket at the path; -1
// with errno set when there is none to connect to.
WIN_API int ConnectUnixSocket(const std::string& path);

}  // namespace win

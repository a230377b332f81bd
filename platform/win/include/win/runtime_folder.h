#pragma once

#include <string>

#include "win/export.h"

namespace win {

// True when the folder is a real folder (not a link) of this user that no one
// else may enter; else false with the reason in why.
WIN_API bool IsPrivateFolder(const std::string& folder, std::string& why);

// The folder of this user's sockets: $XDG_RUNTIME_DIR when it names a
// private folder of this user's, else /tmp/tavik-<uid> (made with mode 0700
// when missing; refused when it is someone else's, a link, or open to
// others). "" with the reason in why when there is none.
WIN_API std::string RuntimeFolder(std::string& why);

// The path of a socket in the runtime folder: the folder, the host name of
// the object name (with this user's id and TAVIK_OBJECT_PREFIX, see
// win/named_objects.h) and ".sock". "" with the reason in why when there is
// no runtime folder or the path is too long for a socket address.
WIN_API std::string RuntimeSocketPath(const std::string& objectName, std::string& why);

}  // namespace win

#pragma once

#include <string>

namespace gpib::bus {

// The folder of this user's bus sockets: $XDG_RUNTIME_DIR when it names a
// folder of this user's that no one else may enter, else /tmp/tavik-<uid>
// (made with mode 0700 when missing; refused when it is someone else's, a
// link, or open to others). "" with the reason in why when there is none.
std::string RuntimeFolder(std::string& why);

// The bus socket: the runtime folder and the object name "gpibbus" under
// this user's id and TAVIK_OBJECT_PREFIX, so runs with different prefixes
// use different buses. "" with the reason in why.
std::string BusSocketPath(std::string& why);

}  // namespace gpib::bus

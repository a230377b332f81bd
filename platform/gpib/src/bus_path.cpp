#include "bus_path.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "win/named_objects.h"

namespace gpib::bus {
namespace {

// A folder only this user can use: owned by the user, a real folder, no
// access for group or others.
bool PrivateFolder(const std::string& folder, std::string& why) {
  struct stat st{};
  if (lstat(folder.c_str(), &st) != 0) {
    why = "cannot use \"" + folder + "\": " + std::strerror(errno);
    return false;
  }
  if (!S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 077) != 0) {
    why = "\"" + folder + "\" is not a private folder of this user";
    return false;
  }
  return true;
}

}  // namespace

std::string RuntimeFolder(std::string& why) {
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  if (xdg && xdg[0] == '/') {
    std::string ignored;
    if (PrivateFolder(xdg, ignored)) return xdg;
  }
  std::string folder = "/tmp/tavik-" + std::to_string(getuid());
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    why = "cannot make \"" + folder + "\": " + std::strerror(errno);
    return "";
  }
  return PrivateFolder(folder, why) ? folder : "";
}

std::string BusSocketPath(std::string& why) {
  std::string folder = RuntimeFolder(why);
  if (folder.empty()) return "";
  std::string name = win::HostObjectName("gpibbus");
  std::string path = folder + name + ".sock";
  if (name.empty() || path.size() >= sizeof(sockaddr_un{}.sun_path)) {
    why = "the bus socket name is too long: set a shorter " + std::string(win::kObjectPrefixVariable);
    return "";
  }
  return path;
}

}  // namespace gpib::bus

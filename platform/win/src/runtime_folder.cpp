#include "win/runtime_folder.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "win/named_objects.h"

namespace win {

bool IsPrivateFolder(const std::string& folder, std::string& why) {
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

std::string RuntimeFolder(std::string& why) {
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  if (xdg && xdg[0] == '/') {
    std::string ignored;
    if (IsPrivateFolder(xdg, ignored)) return xdg;
  }
  std::string folder = "/tmp/tavik-" + std::to_string(getuid());
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    why = "cannot make \"" + folder + "\": " + std::strerror(errno);
    return "";
  }
  return IsPrivateFolder(folder, why) ? folder : "";
}

std::string RuntimeSocketPath(const std::string& objectName, std::string& why) {
  std::string folder = RuntimeFolder(why);
  if (folder.empty()) return "";
  std::string name = HostObjectName(objectName);
  std::string path = folder + name + ".sock";
  if (name.empty() || path.size() >= sizeof(sockaddr_un{}.sun_path)) {
    why = "the socket name of \"" + objectName + "\" is too long: set a shorter " +
          std::string(kObjectPrefixVariable);
    return "";
  }
  return path;
}

}  // namespace win

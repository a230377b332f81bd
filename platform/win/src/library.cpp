#include "win/library.h"

#include <dlfcn.h>

namespace win {
namespace {

thread_local std::string lastError;

void rememberDlError(const std::string& context) {
  const char* text = dlerror();
  lastError = context + ": " + (text ? text : "unknown error");
}

}  // namespace

HMODULE LoadLibrary(const std::string& name) {
  dlerror();
  // RTLD_LOCAL keeps every library's names to itself, as separate DLLs are.
  HMODULE module = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) rememberDlError("cannot load library \"" + name + "\"");
  return module;
}

HMODULE LoadLibraryFromFolder(const std::string& folder, const std::string& name) {
  if (folder.empty()) {
    lastError = "cannot load library \"" + name + "\": no folder given";
    return nullptr;
  }
  std::string path = folder;
  if (path.back() != '/') path += '/';
  return LoadLibrary(path + name);
}

void* GetProcAddress(HMODULE module, const std::string& name) {
  if (!module) {
    lastError = "cannot find \"" + name + "\": no library";
    return nullptr;
  }
  dlerror();
  void* address = dlsym(module, name.c_str());
  if (!address) rememberDlError("cannot find \"" + name + "\"");
  return address;
}

bool FreeLibrary(HMODULE module) {
  if (!module) {
    lastError = "cannot unload: no library";
    return false;
  }
  dlerror();
  if (dlclose(module) != 0) {
    rememberDlError("cannot unload library");
    return false;
  }
  return true;
}

std::string LastLibraryError() { return lastError; }

}  // namespace win

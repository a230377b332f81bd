#include "win/library.h"

#include <dlfcn.h>

#include <filesystem>

#include "win/library_names.h"

namespace win {
namespace {

thread_local std::string lastError;

void rememberDlError(const std::string& context) {
  const char* text = dlerror();
  lastError = context + ": " + (text ? text : "unknown error");
}

HMODULE OpenLibraryFile(const std::string& name) {
  dlerror();
  // RTLD_LOCAL keeps every library's names to itself, as separate DLLs are.
  HMODULE module = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) rememberDlError("cannot load library \"" + name + "\"");
  return module;
}

// The folder this layer was loaded from, where the system's libraries live.
std::string OwnFolder() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&OwnFolder), &info) || !info.dli_fname) return "";
  return std::filesystem::path(info.dli_fname).parent_path().string();
}

}  // namespace

HMODULE LoadLibrary(const std::string& name) {
  if (name.find('/') != std::string::npos) return OpenLibraryFile(name);
  // A bare name: this layer's own folder through the name map, then the
  // system's search under the name as given and under the mapped name.
  const std::string folder = OwnFolder();
  const std::string file = FindLibraryFile(folder, name);
  if (!file.empty()) {
    if (HMODULE module = OpenLibraryFile(folder + "/" + file)) return module;
  }
  if (HMODULE module = OpenLibraryFile(name)) return module;
  const std::string asGiven = lastError;
  const std::string mapped = LibraryFileName(name);
  if (!mapped.empty() && mapped != name) {
    if (HMODULE module = OpenLibraryFile(mapped)) return module;
  }
  lastError = asGiven;
  return nullptr;
}

HMODULE LoadLibraryFromFolder(const std::string& folder, const std::string& name) {
  if (folder.empty()) {
    lastError = "cannot load library \"" + name + "\": no folder given";
    return nullptr;
  }
  std::string path = folder;
  if (path.back() != '/') path += '/';
  // Names from the original platform ("qvDrvC.dll", "QVDRVC") find the
  // case-exact ".so" file through the name map.
  const std::string file = FindLibraryFile(folder, name);
  return OpenLibraryFile(path + (file.empty() ? name : file));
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

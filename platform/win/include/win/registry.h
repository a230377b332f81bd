#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "win/export.h"
#include "win/types.h"

namespace win {

// The environment setting naming the registry's folder, so that test runs
// never share a record. Unset: "tavik/registry" below the user's config
// folder ($XDG_CONFIG_HOME, else ~/.config).
inline constexpr const char* kRegistryVariable = "TAVIK_REGISTRY";

// The registry's folder.
WIN_API std::string RegistryFolder();

// One named value of a key: a 32-bit number or a text (Latin-1 bytes).
struct RegistryValue {
  enum class Type { Dword, String };
  std::string name;
  Type type = Type::Dword;
  DWORD dword = 0;
  std::string text;

  static RegistryValue Dword(std::string name, DWORD value) {
    return RegistryValue{std::move(name), Type::Dword, value, {}};
  }
  static RegistryValue String(std::string name, std::string value) {
    return RegistryValue{std::move(name), Type::String, 0, std::move(value)};
  }
};

// A key of this user's registry, addressed by its path of names separated by
// "\" ("Software\Norvale\Pipefile\CommandPipe1"); key and value names match
// without regard to case. Each key is one file of mode 0600 below the
// registry's folder, replaced as a whole on every change (written to a
// temporary file and renamed), so a reader never sees half a record. Changes
// from several threads and processes are serialised; none is lost.
class WIN_API RegistryKey {
 public:
  // Opens the key, creating it (and its folders) when it does not exist;
  // existed tells which. nullptr on failure (LastRegistryError says why),
  // also when the registry's folder is open to other users or the key's
  // record is damaged (it is left as it is).
  static std::unique_ptr<RegistryKey> Create(const std::string& path, bool* existed = nullptr);

  // Opens an existing key; nullptr when there is none.
  static std::unique_ptr<RegistryKey> Open(const std::string& path);

  const std::string& Path() const { return path_; }

  // The value as it is now; none when the key has no such value of that type.
  std::optional<DWORD> GetDword(const std::string& name) const;
  std::optional<std::string> GetString(const std::string& name) const;

  // Sets one value, or several in one replacement of the record (a reader
  // sees all of them or none). False on failure, the record unchanged.
  bool SetDword(const std::string& name, DWORD value);
  bool SetString(const std::string& name, const std::string& value);
  bool SetValues(const std::vector<RegistryValue>& values);

  // Removes a value; false when there was none or the change failed.
  bool DeleteValue(const std::string& name);

 private:
  RegistryKey(std::string path, std::string file) : path_(std::move(path)), file_(std::move(file)) {}
  std::optional<RegistryValue> Find(const std::string& name, RegistryValue::Type type) const;

  std::string path_;
  std::string file_;
};

// Deletes a key with its values (its subkeys stay); false when there was
// none or it could not be removed.
WIN_API bool DeleteRegistryKey(const std::string& path);

// Why the last failed registry call of this thread failed.
WIN_API std::string LastRegistryError();

}  // namespace win

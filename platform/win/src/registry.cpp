#include "win/registry.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "shared_segment.h"
#include "text_case.h"
#include "user_folders.h"
#include "win/runtime_folder.h"

namespace win {
namespace fs = std::filesystem;

namespace {

// The first line of every key file.
constexpr const char* kRecordHeader = "TAVIK-REGISTRY 1";
constexpr const char* kDwordTag = "dword";
constexpr const char* kStringTag = "string";
constexpr const char* kKeyFileEnding = ".key";
constexpr const char* kLockFileName = ".lock";
constexpr size_t kMaxRecordBytes = 16 << 20;
// A change holds the lock for one small write; a holder that keeps it for
// 10 s is stuck, and the waiting change fails rather than wait for ever.
constexpr int kLockAttempts = 10000;
constexpr int kLockPauseMs = 1;

thread_local std::string registryError;

void Fail(const std::string& text) { registryError = text; }

void FailErrno(const std::string& what, int error) { Fail(what + ": " + std::strerror(error)); }

using Values = std::vector<RegistryValue>;

// The part of a key path as a file name: case folded, bytes outside
// [A-Za-z0-9._-] written as %XX, and a leading "." too, so that no name is
// "." or ".." and none is hidden like the lock and temporary files.
std::string PartFileName(const std::string& part) {
  std::string folded = part;
  for (char& c : folded) c = static_cast<char>(detail::UpperLatin1(static_cast<unsigned char>(c)));
  std::string name = detail::Escape(folded);
  if (!name.empty() && name[0] == '.') name.replace(0, 1, "%2E");
  return name;
}

// The file of a key below the registry's folder; none for a path with an
// empty part.
std::optional<fs::path> KeyFile(const std::string& path) {
  if (path.empty()) {
    Fail("no key path given");
    return std::nullopt;
  }
  fs::path file = RegistryFolder();
  size_t start = 0;
  while (true) {
    size_t end = path.find('\\', start);
    std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part.empty()) {
      Fail("the key path \"" + path + "\" has an empty part");
      return std::nullopt;
    }
    if (end == std::string::npos) return file / (PartFileName(part) + kKeyFileEnding);
    file /= PartFileName(part);
    start = end + 1;
  }
}

// Makes the folder and the folders above it that are missing, mode 0700.
bool MakeFolders(const fs::path& folder) {
  std::error_code ec;
  if (fs::is_directory(folder, ec)) return true;
  if (folder.has_parent_path() && folder.parent_path() != folder && !MakeFolders(folder.parent_path())) {
    return false;
  }
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    FailErrno("cannot make \"" + folder.string() + "\"", errno);
    return false;
  }
  return true;
}

// The registry's folder, made when missing and refused when others may use it.
bool PrepareRoot() {
  const std::string root = RegistryFolder();
  if (!MakeFolders(root)) return false;
  std::string why;
  if (!IsPrivateFolder(root, why)) {
    Fail(why);
    return false;
  }
  return true;
}

// Holds the registry's lock file: changes of keys run one at a time across
// threads and processes. A holder that dies lets go with its descriptor.
class ChangeLock {
 public:
  ChangeLock() {
    const std::string path = (fs::path(RegistryFolder()) / kLockFileName).string();
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) {
      FailErrno("cannot open \"" + path + "\"", errno);
      return;
    }
    for (int attempt = 0; flock(fd_, LOCK_EX | LOCK_NB) != 0; ++attempt) {
      const bool held = errno == EWOULDBLOCK || errno == EINTR;
      if (!held || attempt == kLockAttempts) {
        if (held) {
          Fail("another process keeps \"" + path + "\" locked");
        } else {
          FailErrno("cannot lock \"" + path + "\"", errno);
        }
        close(fd_);
        fd_ = -1;
        return;
      }
      poll(nullptr, 0, kLockPauseMs);
    }
  }
  ~ChangeLock() {
    if (fd_ >= 0) close(fd_);
  }
  ChangeLock(const ChangeLock&) = delete;
  ChangeLock& operator=(const ChangeLock&) = delete;
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool Unescape(const std::string& text, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    if (i + 2 >= text.size()) return false;
    int high = HexDigit(text[i + 1]);
    int low = HexDigit(text[i + 2]);
    if (high < 0 || low < 0) return false;
    out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return true;
}

bool ParseLine(const std::string& line, RegistryValue& value) {
  size_t first = line.find('\t');
  size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
  if (second == std::string::npos || line.find('\t', second + 1) != std::string::npos) return false;
  const std::string tag = line.substr(0, first);
  const std::string data = line.substr(second + 1);
  if (!Unescape(line.substr(first + 1, second - first - 1), value.name)) return false;
  if (tag == kStringTag) {
    value.type = RegistryValue::Type::String;
    return Unescape(data, value.text);
  }
  if (tag != kDwordTag || data.empty() || data.size() > 10) return false;
  char* end = nullptr;
  unsigned long long number = std::strtoull(data.c_str(), &end, 10);
  if (*end != '\0' || data[0] < '0' || data[0] > '9' || number > 0xFFFFFFFFull) return false;
  value.type = RegistryValue::Type::Dword;
  value.dword = static_cast<DWORD>(number);
  return true;
}

enum class ReadResult { Read, Missing, Failed };

ReadResult ReadRecord(const fs::path& file, Values& values) {
  values.clear();
  int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    if (errno == ENOENT) {
      Fail("the key file \"" + file.string() + "\" does not exist");
      return ReadResult::Missing;
    }
    FailErrno("cannot read \"" + file.string() + "\"", errno);
    return ReadResult::Failed;
  }
  std::string text;
  char buffer[4096];
  while (true) {
    ssize_t n = read(fd, buffer, sizeof(buffer));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      FailErrno("cannot read \"" + file.string() + "\"", errno);
      close(fd);
      return ReadResult::Failed;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
    if (text.size() > kMaxRecordBytes) break;
  }
  close(fd);
  std::istringstream lines(text);
  std::string line;
  bool ok = text.size() <= kMaxRecordBytes && std::getline(lines, line) && line == kRecordHeader;
  while (ok && std::getline(lines, line)) {
    RegistryValue value;
    ok = ParseLine(line, value);
    values.push_back(std::move(value));
  }
  if (!ok) {
    Fail("the key file \"" + file.string() + "\" is damaged");
    values.clear();
    return ReadResult::Failed;
  }
  return ReadResult::Read;
}

std::string FormatRecord(const Values& values) {
  std::string text = std::string(kRecordHeader) + "\n";
  for (const RegistryValue& v : values) {
    const bool isString = v.type == RegistryValue::Type::String;
    text += std::string(isString ? kStringTag : kDwordTag) + "\t" + detail::Escape(v.name) + "\t" +
            (isString ? detail::Escape(v.text) : std::to_string(v.dword)) + "\n";
  }
  return text;
}

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Replaces the key file as a whole: a temporary file of mode 0600 beside it,
// written and flushed to the disk, then renamed over it.
bool WriteRecord(const fs::path& file, const Values& values) {
  std::string temporaryName = file.filename().string();
  temporaryName.insert(0, 1, '.');
  temporaryName += ".XXXXXX";
  std::string temporary = (file.parent_path() / temporaryName).string();
  int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    FailErrno("cannot write beside \"" + file.string() + "\"", errno);
    return false;
  }
  bool ok = fchmod(fd, 0600) == 0 && WriteAll(fd, FormatRecord(values)) && fsync(fd) == 0;
  int error = errno;
  ok = close(fd) == 0 && ok;
  if (ok && rename(temporary.c_str(), file.c_str()) == 0) return true;
  if (ok) error = errno;
  unlink(temporary.c_str());
  FailErrno("cannot write \"" + file.string() + "\"", error);
  return false;
}

Values::iterator FindValue(Values& values, const std::string& name) {
  for (auto it = values.begin(); it != values.end(); ++it) {
    if (detail::EqualNoCase(it->name, name)) return it;
  }
  return values.end();
}

// Reads the record, lets the change edit it and writes it back, all under the
// change lock. The change returns false to leave the record as it was.
template <typename Change>
bool ChangeRecord(const fs::path& file, Change change) {
  ChangeLock lock;
  if (!lock.Held()) return false;
  Values values;
  if (ReadRecord(file, values) != ReadResult::Read) return false;
  if (!change(values)) return false;
  return WriteRecord(file, values);
}

}  // namespace

std::string RegistryFolder() {
  if (const char* set = std::getenv(kRegistryVariable); set && *set) return set;
  return (detail::XdgBaseFolder("XDG_CONFIG_HOME", ".config") / "tavik" / "registry").string();
}

std::string LastRegistryError() { return registryError; }

std::unique_ptr<RegistryKey> RegistryKey::Create(const std::string& path, bool* existed) {
  std::optional<fs::path> file = KeyFile(path);
  if (!file || !PrepareRoot() || !MakeFolders(file->parent_path())) return nullptr;
  ChangeLock lock;
  if (!lock.Held()) return nullptr;
  Values values;
  ReadResult read = ReadRecord(*file, values);
  if (read == ReadResult::Failed) return nullptr;
  if (read == ReadResult::Missing && !WriteRecord(*file, {})) return nullptr;
  if (existed) *existed = read == ReadResult::Read;
  return std::unique_ptr<RegistryKey>(new RegistryKey(path, file->string()));
}

std::unique_ptr<RegistryKey> RegistryKey::Open(const std::string& path) {
  std::optional<fs::path> file = KeyFile(path);
  if (!file) return nullptr;
  Values values;
  if (ReadRecord(*file, values) != ReadResult::Read) return nullptr;
  return std::unique_ptr<RegistryKey>(new RegistryKey(path, file->string()));
}

std::optional<RegistryValue> RegistryKey::Find(const std::string& name, RegistryValue::Type type) const {
  Values values;
  if (ReadRecord(file_, values) != ReadResult::Read) return std::nullopt;
  auto it = FindValue(values, name);
  if (it == values.end() || it->type != type) {
    Fail("the key \"" + path_ + "\" has no " +
         (type == RegistryValue::Type::Dword ? "number" : "text") + " \"" + name + "\"");
    return std::nullopt;
  }
  return *it;
}

std::optional<DWORD> RegistryKey::GetDword(const std::string& name) const {
  std::optional<RegistryValue> value = Find(name, RegistryValue::Type::Dword);
  return value ? std::optional<DWORD>(value->dword) : std::nullopt;
}

std::optional<std::string> RegistryKey::GetString(const std::string& name) const {
  std::optional<RegistryValue> value = Find(name, RegistryValue::Type::String);
  return value ? std::optional<std::string>(value->text) : std::nullopt;
}

bool RegistryKey::SetDword(const std::string& name, DWORD value) {
  return SetValues({RegistryValue::Dword(name, value)});
}

bool RegistryKey::SetString(const std::string& name, const std::string& value) {
  return SetValues({RegistryValue::String(name, value)});
}

bool RegistryKey::SetValues(const std::vector<RegistryValue>& changes) {
  return ChangeRecord(file_, [&](Values& values) {
    for (const RegistryValue& change : changes) {
      auto it = FindValue(values, change.name);
      if (it == values.end()) {
        values.push_back(change);
      } else {
        *it = RegistryValue{it->name, change.type, change.dword, change.text};
      }
    }
    return true;
  });
}

bool RegistryKey::DeleteValue(const std::string& name) {
  return ChangeRecord(file_, [&](Values& values) {
    auto it = FindValue(values, name);
    if (it == values.end()) {
      Fail("the key \"" + path_ + "\" has no value \"" + name + "\"");
      return false;
    }
    values.erase(it);
    return true;
  });
}

bool DeleteRegistryKey(const std::string& path) {
  std::optional<fs::path> file = KeyFile(path);
  if (!file) return false;
  ChangeLock lock;
  if (!lock.Held()) return false;
  if (unlink(file->c_str()) != 0) {
    FailErrno("cannot delete the key \"" + path + "\"", errno);
    return false;
  }
  return true;
}

}  // namespace win

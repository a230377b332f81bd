#include "shared_segment.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "win/named_objects.h"
#include "win/object_seams.h"

namespace win::detail {
namespace {

constexpr uint32_t kReadyMagic = 0x54415631;  // "TAV1"
constexpr size_t kHeaderSize = 4096;          // the object's data starts on its own page
constexpr int kMaxHolders = 128;
constexpr int kOpenAttempts = 50;
constexpr size_t kMaxHostNameLength = 250;
// Where shm_open keeps its objects. New ones are made here directly, so that
// a finished object can be linked under its name in one step.
constexpr const char* kSharedMemoryFolder = "/dev/shm";

thread_local std::string objectError;
std::atomic<ObjectStepHook> stepHook{nullptr};
std::atomic<int64_t> expectedOwner{-1};  // -1: the effective user
std::atomic<int64_t> holderTakenAsEnded{-1};  // -1: none

void Step(ObjectStep step) {
  if (ObjectStepHook hook = stepHook.load()) hook(step);
}

uid_t ExpectedOwner() {
  int64_t owner = expectedOwner.load();
  return owner >= 0 ? static_cast<uid_t>(owner) : geteuid();
}

std::string HostPath(const std::string& hostName) { return kSharedMemoryFolder + hostName; }

struct Holder {
  int32_t pid;
  uint32_t count;
  uint64_t startTime;
};

}  // namespace

struct SegmentHeader {
  uint32_t magic;  // kReadyMagic: a segment is named only once set up
  uint32_t kind;
  uint64_t payloadSize;
  uint32_t dead;  // closed for good; whoever holds its lock removes its name
  pthread_mutex_t lock;
  Holder holders[kMaxHolders];
};
static_assert(sizeof(SegmentHeader) <= kHeaderSize);

namespace {

// The start time of a process (clock ticks since boot), 0 when it is gone or
// a zombie. Together with the pid it names a process even after pid reuse.
uint64_t ProcessStartTime(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(in, text)) return 0;
  size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 1));
  std::string state;
  fields >> state;
  if (state == "Z" || state == "X" || state == "x") return 0;
  // Fields 4 to 21 lie between the state and the start time (field 22).
  std::string skip;
  for (int field = 4; field <= 21; ++field) fields >> skip;
  uint64_t start = 0;
  fields >> start;
  return start;
}

struct Self {
  int pid;
  uint64_t startTime;
};

Self CurrentProcess() {
  // Asked afresh for each open or close: a forked child is another process.
  int pid = getpid();
  return Self{pid, ProcessStartTime(pid)};
}

bool HolderAlive(const Holder& h) {
  if (h.pid == holderTakenAsEnded.load()) return false;
  return h.count > 0 && h.startTime != 0 && ProcessStartTime(h.pid) == h.startTime;
}

// Forgets holders whose process has ended; returns how many remain.
int PruneHolders(SegmentHeader* header) {
  int alive = 0;
  for (Holder& h : header->holders) {
    if (h.count == 0) continue;
    if (HolderAlive(h)) {
      ++alive;
    } else {
      h = Holder{};
    }
  }
  return alive;
}

bool AddHolder(SegmentHeader* header, const Self& self) {
  Holder* freeSlot = nullptr;
  for (Holder& h : header->holders) {
    if (h.count > 0 && h.pid == self.pid && h.startTime == self.startTime) {
      ++h.count;
      return true;
    }
    if (h.count == 0 && !freeSlot) freeSlot = &h;
  }
  if (!freeSlot) return false;
  *freeSlot = Holder{self.pid, 1, self.startTime};
  return true;
}

void DropHolder(SegmentHeader* header, const Self& self) {
  for (Holder& h : header->holders) {
    if (h.count > 0 && h.pid == self.pid && h.startTime == self.startTime) {
      if (--h.count == 0) h = Holder{};
      return;
    }
  }
}

}  // namespace

// Keeps [A-Za-z0-9._-] and writes every other byte as %XX.
std::string Escape(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) && c < 0x80) {
      out += static_cast<char>(c);
    } else if (c == '.' || c == '_' || c == '-') {
      out += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

namespace {

std::string ErrnoText(const std::string& what, int error) {
  return what + ": " + std::strerror(error);
}

enum class AttachResult { Attached, Retry, Failed };

}  // namespace

void SetObjectError(const std::string& text) { objectError = text; }

namespace {

bool TakenOver(pthread_mutex_t* mutex, int rc) {
  if (rc == EOWNERDEAD) {
    pthread_mutex_consistent(mutex);
    return true;
  }
  return rc == 0;
}

}  // namespace

bool LockRobust(pthread_mutex_t* mutex) { return TakenOver(mutex, pthread_mutex_lock(mutex)); }

void InitRobustMutex(pthread_mutex_t* mutex, bool recursive) {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
  pthread_mutexattr_settype(&attr, recursive ? PTHREAD_MUTEX_RECURSIVE : PTHREAD_MUTEX_NORMAL);
  pthread_mutex_init(mutex, &attr);
  pthread_mutexattr_destroy(&attr);
}

namespace {

struct Mapping {
  void* base = MAP_FAILED;
  size_t size = 0;
  SegmentHeader* header() const { return static_cast<SegmentHeader*>(base); }
  void Release() {
    if (base != MAP_FAILED) munmap(base, size);
    base = MAP_FAILED;
  }
};

// Removes the name when it still leads to the segment (device, inode). The
// caller holds that segment's lock. Everyone who removes a name that leads
// to a segment holds that segment's lock, and linking never replaces a name,
// so the name cannot change between the look and the removal.
void RemoveNameIfStillOurs(const std::string& hostName, dev_t device, ino_t inode) {
  std::string path = HostPath(hostName);
  struct stat st{};
  if (fstatat(AT_FDCWD, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == device &&
      st.st_ino == inode) {
    unlink(path.c_str());
  }
}

// Marks the object dead and removes its name when every holder has ended
// (or its last holder died before removing the name); the caller holds the
// object's lock. True when the object is dead.
bool RetireIfAbandoned(SegmentHeader* header, const std::string& hostName, const struct stat& st) {
  if (!header->dead && PruneHolders(header) > 0) return false;
  header->dead = 1;
  RemoveNameIfStillOurs(hostName, st.st_dev, st.st_ino);
  return true;
}

// Refuses what another user could have put under the name or can change:
// anything but a plain file of the expected owner without group or other
// permissions.
bool CheckOwnership(int fd, const std::string& name, struct stat& st) {
  if (fstat(fd, &st) != 0) {
    SetObjectError(ErrnoText("cannot inspect \"" + name + "\"", errno));
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    SetObjectError("\"" + name + "\" is not a shared-memory object; refused");
    return false;
  }
  if (st.st_uid != ExpectedOwner()) {
    SetObjectError("\"" + name + "\" belongs to another user; refused");
    return false;
  }
  if ((st.st_mode & 077) != 0) {
    SetObjectError("\"" + name + "\" is open to other users; refused");
    return false;
  }
  return true;
}

// Sizes, maps and sets up a new segment that has no name yet.
bool InitialiseNew(int fd, const SharedSegment::Request& request, const Self& self, Mapping& m) {
  m.size = kHeaderSize + request.payloadSize;
  // The umask must not take the owner's rights, nor may it leave others any.
  if (fchmod(fd, 0600) != 0 || ftruncate(fd, static_cast<off_t>(m.size)) != 0) {
    SetObjectError(ErrnoText("cannot size \"" + request.name + "\"", errno));
    return false;
  }
  Step(ObjectStep::NewSegmentSized);
  m.base = mmap(nullptr, m.size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (m.base == MAP_FAILED) {
    SetObjectError(ErrnoText("cannot map \"" + request.name + "\"", errno));
    return false;
  }
  SegmentHeader* header = m.header();
  header->magic = kReadyMagic;
  header->kind = static_cast<uint32_t>(request.kind);
  header->payloadSize = request.payloadSize;
  InitRobustMutex(&header->lock, false);
  header->holders[0] = Holder{self.pid, 1, self.startTime};
  if (request.initialize) request.initialize(static_cast<char*>(m.base) + kHeaderSize);
  return true;
}

enum class LinkResult { Created, NameTaken, Failed };

// Makes the object in a nameless segment and links it under the name, which
// fails when the name is taken: the object appears whole or not at all, and
// a process killed on the way leaves nothing behind.
LinkResult CreateLinked(const std::string& hostName, const SharedSegment::Request& request,
                        const Self& self, Mapping& m, struct stat& st) {
  int fd = open(kSharedMemoryFolder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    SetObjectError(ErrnoText("cannot create \"" + request.name + "\"", errno));
    return LinkResult::Failed;
  }
  Step(ObjectStep::NewSegmentOpened);
  if (!InitialiseNew(fd, request, self, m) || fstat(fd, &st) != 0) {
    if (m.base != MAP_FAILED && request.discard) {
      request.discard(static_cast<char*>(m.base) + kHeaderSize);
    }
    m.Release();
    close(fd);
    return LinkResult::Failed;
  }
  Step(ObjectStep::NewSegmentReady);
  std::string source = "/proc/self/fd/" + std::to_string(fd);
  int rc = linkat(AT_FDCWD, source.c_str(), AT_FDCWD, HostPath(hostName).c_str(), AT_SYMLINK_FOLLOW);
  int error = errno;
  close(fd);
  if (rc == 0) {
    Step(ObjectStep::NameLinked);
    return LinkResult::Created;
  }
  if (request.discard) request.discard(static_cast<char*>(m.base) + kHeaderSize);
  m.Release();
  if (error == EEXIST) return LinkResult::NameTaken;
  SetObjectError(ErrnoText("cannot name \"" + request.name + "\"", error));
  return LinkResult::Failed;
}

// Joins the segment under the name as one more holder. A dead one, or one
// whose holders all ended, loses its name and the caller tries again.
AttachResult AttachExisting(int fd, const std::string& hostName, const SharedSegment::Request& request,
                            const Self& self, Mapping& m, struct stat& st) {
  if (!CheckOwnership(fd, request.name, st)) return AttachResult::Failed;
  if (static_cast<size_t>(st.st_size) < kHeaderSize) {
    SetObjectError("\"" + request.name + "\" is damaged");
    return AttachResult::Failed;
  }
  m.size = static_cast<size_t>(st.st_size);
  m.base = mmap(nullptr, m.size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (m.base == MAP_FAILED) {
    SetObjectError(ErrnoText("cannot map \"" + request.name + "\"", errno));
    return AttachResult::Failed;
  }
  SegmentHeader* header = m.header();
  if (header->magic != kReadyMagic || header->payloadSize > m.size - kHeaderSize) {
    SetObjectError("\"" + request.name + "\" is damaged");
    return AttachResult::Failed;
  }
  Step(ObjectStep::ExistingOpened);
  if (!LockRobust(&header->lock)) {
    SetObjectError("cannot lock \"" + request.name + "\"");
    return AttachResult::Failed;
  }
  AttachResult result = AttachResult::Attached;
  if (RetireIfAbandoned(header, hostName, st)) {
    result = AttachResult::Retry;
  } else if (header->kind != static_cast<uint32_t>(request.kind)) {
    SetObjectError("\"" + request.name + "\" exists as another kind of object");
    result = AttachResult::Failed;
  } else if (!AddHolder(header, self)) {
    SetObjectError("\"" + request.name + "\" has too many holders");
    result = AttachResult::Failed;
  }
  pthread_mutex_unlock(&header->lock);
  return result;
}

}  // namespace

SharedSegment::SharedSegment(std::string hostName, void* base, size_t mappedSize, dev_t device,
                             ino_t inode)
    : hostName_(std::move(hostName)),
      device_(device),
      inode_(inode),
      base_(base),
      mappedSize_(mappedSize),
      payload_(static_cast<char*>(base) + kHeaderSize),
      payloadSize_(hostName_.empty() ? mappedSize - kHeaderSize
                                     : static_cast<SegmentHeader*>(base)->payloadSize) {}

std::unique_ptr<SharedSegment> SharedSegment::Open(const Request& request, bool* existed) {
  if (existed) *existed = false;
  if (request.name.empty()) {
    if (!request.create) {
      SetObjectError("an unnamed object cannot be opened");
      return nullptr;
    }
    size_t size = kHeaderSize + request.payloadSize;
    void* base = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) {
      SetObjectError(ErrnoText("cannot map an unnamed object", errno));
      return nullptr;
    }
    if (request.initialize) request.initialize(static_cast<char*>(base) + kHeaderSize);
    return std::unique_ptr<SharedSegment>(new SharedSegment("", base, size, 0, 0));
  }
  std::string hostName = HostObjectName(request.name);
  if (hostName.empty()) {
    SetObjectError("the name \"" + request.name + "\" is too long");
    return nullptr;
  }
  const std::string path = HostPath(hostName);
  Self self = CurrentProcess();
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    Mapping m;
    struct stat st{};
    // Never follow a link, never block on a pipe someone put there.
    int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
      if (errno == ELOOP) {
        SetObjectError("\"" + request.name + "\" is not a shared-memory object; refused");
        return nullptr;
      }
      if (errno != ENOENT) {
        SetObjectError(ErrnoText("cannot open \"" + request.name + "\"", errno));
        return nullptr;
      }
      if (!request.create) {
        SetObjectError("\"" + request.name + "\" does not exist");
        return nullptr;
      }
      LinkResult created = CreateLinked(hostName, request, self, m, st);
      if (created == LinkResult::Failed) return nullptr;
      if (created == LinkResult::Created) {
        return std::unique_ptr<SharedSegment>(
            new SharedSegment(hostName, m.base, m.size, st.st_dev, st.st_ino));
      }
      continue;  // another process's object won the name: open that one
    }
    AttachResult result = AttachExisting(fd, hostName, request, self, m, st);
    close(fd);
    if (result == AttachResult::Attached) {
      if (existed) *existed = true;
      return std::unique_ptr<SharedSegment>(
          new SharedSegment(hostName, m.base, m.size, st.st_dev, st.st_ino));
    }
    m.Release();
    if (result == AttachResult::Failed) return nullptr;
  }
  SetObjectError("\"" + request.name + "\" keeps changing; gave up");
  return nullptr;
}

namespace {

// The start of the host names of this user's objects under the current name
// prefix.
std::string HostNameStart() {
  const char* prefix = std::getenv(kObjectPrefixVariable);
  return "/tavik-" + std::to_string(getuid()) + "-" + Escape(prefix ? prefix : "");
}

// Retires the object under the host name when every holder has ended. Only
// what an opener would join is looked at, and an object whose lock someone
// holds right now is in use and left alone.
void SweepIfAbandoned(const std::string& hostName) {
  int fd = open(HostPath(hostName).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return;
  struct stat st{};
  Mapping m;
  if (CheckOwnership(fd, hostName, st) && static_cast<size_t>(st.st_size) >= kHeaderSize) {
    m.size = kHeaderSize;  // the header is all it needs, however large the object
    m.base = mmap(nullptr, m.size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  }
  close(fd);
  if (m.base == MAP_FAILED) return;
  SegmentHeader* header = m.header();
  if (header->magic == kReadyMagic && TakenOver(&header->lock, pthread_mutex_trylock(&header->lock))) {
    RetireIfAbandoned(header, hostName, st);
    pthread_mutex_unlock(&header->lock);
  }
  m.Release();
}

}  // namespace

void SweepStaleSegments() {
  const std::string start = HostNameStart().substr(1);
  std::vector<std::string> hostNames;
  if (DIR* folder = opendir(kSharedMemoryFolder)) {
    while (const dirent* entry = readdir(folder)) {
      std::string name = entry->d_name;
      if (name.compare(0, start.size(), start) == 0) hostNames.push_back("/" + name);
    }
    closedir(folder);
  }
  // A refused object is no failed open: the thread's error stays as it was.
  const std::string savedError = objectError;
  for (const std::string& hostName : hostNames) SweepIfAbandoned(hostName);
  objectError = savedError;
}

std::unique_ptr<SharedSegment> OpenExistingSegment(const std::string& name, SegmentKind kind,
                                                   size_t minPayloadSize) {
  auto segment = SharedSegment::Open({name, kind, 0, false, {}, {}}, nullptr);
  if (segment && segment->PayloadSize() < minPayloadSize) {
    SetObjectError("\"" + name + "\" is damaged");
    return nullptr;
  }
  return segment;
}

SharedSegment::~SharedSegment() {
  if (!hostName_.empty()) {
    SegmentHeader* header = static_cast<SegmentHeader*>(base_);
    if (LockRobust(&header->lock)) {
      DropHolder(header, CurrentProcess());
      Step(ObjectStep::HolderDropped);
      if (PruneHolders(header) == 0 && !header->dead) {
        header->dead = 1;
        Step(ObjectStep::MarkedDead);
        RemoveNameIfStillOurs(hostName_, device_, inode_);
        Step(ObjectStep::NameRemoved);
      }
      pthread_mutex_unlock(&header->lock);
    }
  }
  munmap(base_, mappedSize_);
}

}  // namespace win::detail

namespace win {

std::string HostObjectName(const std::string& name) {
  if (name.empty()) return "";
  std::string host = detail::HostNameStart() + detail::Escape(name);
  return host.size() > detail::kMaxHostNameLength ? "" : host;
}

std::string LastObjectError() { return detail::objectError; }

void SetObjectStepHook(ObjectStepHook hook) { detail::stepHook.store(hook); }

void SweepStaleObjects() { detail::SweepStaleSegments(); }

void SetHolderTakenAsEnded(std::optional<pid_t> pid) {
  detail::holderTakenAsEnded.store(pid ? static_cast<int64_t>(*pid) : -1);
}

void SetExpectedObjectOwner(std::optional<uid_t> owner) {
  detail::expectedOwner.store(owner ? static_cast<int64_t>(*owner) : -1);
}

}  // namespace win

namespace {

// Objects whose every holder ended without closing them (a crash, a kill) can
// hold much memory; the layer clears this user's ones as it loads.
__attribute__((constructor)) void SweepStaleObjectsAtLoad() {
  try {
    win::detail::SweepStaleSegments();
  } catch (...) {
    // Nothing may escape a load; what is left is cleared by its next opener.
  }
}

}  // namespace

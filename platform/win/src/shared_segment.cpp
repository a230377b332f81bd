#include "shared_segment.h"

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

#include "futex.h"
#include "win/named_objects.h"

namespace win::detail {
namespace {

constexpr uint32_t kReadyMagic = 0x54415631;  // "TAV1"
constexpr size_t kHeaderSize = 4096;          // the object's data starts on its own page
constexpr int kMaxHolders = 128;
constexpr uint32_t kInitWaitMs = 2000;        // how long a creator may take to set up
constexpr int kOpenAttempts = 50;
constexpr size_t kMaxHostNameLength = 250;

thread_local std::string objectError;

struct Holder {
  int32_t pid;
  uint32_t count;
  uint64_t startTime;
};

}  // namespace

struct SegmentHeader {
  std::atomic<uint32_t> ready;
  uint32_t kind;
  uint64_t payloadSize;
  uint32_t dead;  // the name was removed; openers that still reach it start again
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

bool LockRobust(pthread_mutex_t* mutex) {
  int rc = pthread_mutex_lock(mutex);
  if (rc == EOWNERDEAD) {
    pthread_mutex_consistent(mutex);
    return true;
  }
  return rc == 0;
}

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
};

// Sets up a segment this process has just created under the name.
bool InitialiseNew(int fd, const SharedSegment::Request& request, const Self& self, Mapping& m) {
  m.size = kHeaderSize + request.payloadSize;
  if (ftruncate(fd, static_cast<off_t>(m.size)) != 0) {
    SetObjectError(ErrnoText("cannot size \"" + request.name + "\"", errno));
    return false;
  }
  m.base = mmap(nullptr, m.size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (m.base == MAP_FAILED) {
    SetObjectError(ErrnoText("cannot map \"" + request.name + "\"", errno));
    return false;
  }
  SegmentHeader* header = m.header();
  header->kind = static_cast<uint32_t>(request.kind);
  header->payloadSize = request.payloadSize;
  InitRobustMutex(&header->lock, false);
  header->holders[0] = Holder{self.pid, 1, self.startTime};
  if (request.initialize) request.initialize(static_cast<char*>(m.base) + kHeaderSize);
  header->ready.store(kReadyMagic, std::memory_order_release);
  WakeAll(&header->ready);
  return true;
}

// Joins an existing segment as one more holder.
AttachResult AttachExisting(int fd, const std::string& hostName, const SharedSegment::Request& request,
                            const Self& self, Mapping& m) {
  Deadline deadline = Deadline::After(kInitWaitMs);
  struct stat st{};
  // The creator sizes the segment right after creating it.
  while (true) {
    if (fstat(fd, &st) != 0) {
      SetObjectError(ErrnoText("cannot inspect \"" + request.name + "\"", errno));
      return AttachResult::Failed;
    }
    if (static_cast<size_t>(st.st_size) >= kHeaderSize) break;
    if (deadline.Passed()) {
      shm_unlink(hostName.c_str());  // its creator died before setting it up
      return AttachResult::Retry;
    }
    timespec nap{0, 1000000L};
    nanosleep(&nap, nullptr);
  }
  m.size = static_cast<size_t>(st.st_size);
  m.base = mmap(nullptr, m.size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (m.base == MAP_FAILED) {
    SetObjectError(ErrnoText("cannot map \"" + request.name + "\"", errno));
    return AttachResult::Failed;
  }
  SegmentHeader* header = m.header();
  while (header->ready.load(std::memory_order_acquire) != kReadyMagic) {
    if (deadline.Passed()) {
      shm_unlink(hostName.c_str());
      return AttachResult::Retry;
    }
    std::atomic<uint32_t>* word = &header->ready;
    uint32_t expected = header->ready.load();
    if (expected == kReadyMagic) break;
    WaitOnWords({&word, 1}, {&expected, 1}, deadline);
  }
  if (!LockRobust(&header->lock)) {
    SetObjectError("cannot lock \"" + request.name + "\"");
    return AttachResult::Failed;
  }
  AttachResult result = AttachResult::Attached;
  if (header->dead) {
    result = AttachResult::Retry;
  } else if (PruneHolders(header) == 0) {
    // Left by processes that all ended without closing it: start afresh.
    header->dead = 1;
    shm_unlink(hostName.c_str());
    result = AttachResult::Retry;
  } else if (header->kind != static_cast<uint32_t>(request.kind)) {
    SetObjectError("\"" + request.name + "\" exists as another kind of object");
    result = AttachResult::Failed;
  } else if (header->payloadSize > m.size - kHeaderSize) {
    SetObjectError("\"" + request.name + "\" is damaged");
    result = AttachResult::Failed;
  } else if (!AddHolder(header, self)) {
    SetObjectError("\"" + request.name + "\" has too many holders");
    result = AttachResult::Failed;
  }
  pthread_mutex_unlock(&header->lock);
  return result;
}

}  // namespace

SharedSegment::SharedSegment(std::string hostName, void* base, size_t mappedSize)
    : hostName_(std::move(hostName)),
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
    return std::unique_ptr<SharedSegment>(new SharedSegment("", base, size));
  }
  std::string hostName = HostObjectName(request.name);
  if (hostName.empty()) {
    SetObjectError("the name \"" + request.name + "\" is too long");
    return nullptr;
  }
  Self self = CurrentProcess();
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    if (request.create) {
      int fd = shm_open(hostName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd >= 0) {
        Mapping m;
        bool ok = InitialiseNew(fd, request, self, m);
        close(fd);
        if (ok) return std::unique_ptr<SharedSegment>(new SharedSegment(hostName, m.base, m.size));
        if (m.base != MAP_FAILED) munmap(m.base, m.size);
        shm_unlink(hostName.c_str());
        return nullptr;
      }
      if (errno != EEXIST) {
        SetObjectError(ErrnoText("cannot create \"" + request.name + "\"", errno));
        return nullptr;
      }
    }
    int fd = shm_open(hostName.c_str(), O_RDWR | O_CLOEXEC, 0);
    if (fd < 0) {
      if (errno == ENOENT && request.create) continue;  // removed meanwhile: create it
      SetObjectError(errno == ENOENT ? "\"" + request.name + "\" does not exist"
                                     : ErrnoText("cannot open \"" + request.name + "\"", errno));
      return nullptr;
    }
    Mapping m;
    AttachResult result = AttachExisting(fd, hostName, request, self, m);
    close(fd);
    if (result == AttachResult::Attached) {
      if (existed) *existed = true;
      return std::unique_ptr<SharedSegment>(new SharedSegment(hostName, m.base, m.size));
    }
    if (m.base != MAP_FAILED) munmap(m.base, m.size);
    if (result == AttachResult::Failed) return nullptr;
  }
  SetObjectError("\"" + request.name + "\" keeps changing; gave up");
  return nullptr;
}

std::unique_ptr<SharedSegment> OpenExistingSegment(const std::string& name, SegmentKind kind,
                                                   size_t minPayloadSize) {
  auto segment = SharedSegment::Open({name, kind, 0, false, {}}, nullptr);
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
      if (PruneHolders(header) == 0 && !header->dead) {
        header->dead = 1;
        shm_unlink(hostName_.c_str());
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
  const char* prefix = std::getenv(kObjectPrefixVariable);
  std::string host = "/tavik-" + std::to_string(getuid()) + "-" +
                     detail::Escape(std::string(prefix ? prefix : "") + name);
  return host.size() > detail::kMaxHostNameLength ? "" : host;
}

std::string LastObjectError() { return detail::objectError; }

}  // namespace win

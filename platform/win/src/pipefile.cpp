#include "win/pipefile.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "win/clock.h"
#include "win/last_error.h"
#include "win/registry.h"

namespace win {
namespace {

// Names of the key path and the events are cut to this length.
constexpr size_t kMaxNameLength = 79;
constexpr int kPipeBufferBytes = 1 << 20;  // a suggestion; the system may keep less
constexpr DWORD kSettleMs = 100;
constexpr size_t kDiscardPiece = 65536;

std::string Cut(const std::string& text) { return text.substr(0, kMaxNameLength); }

std::string ProcFd(DWORD pid, DWORD fd) {
  return "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
}

bool Refuse(std::string& why, DWORD error, const std::string& text) {
  why = text;
  SetLastError(error);
  return false;
}

}  // namespace

ssize_t PipefileIo::Write(int fd, const void* data, size_t size) { return write(fd, data, size); }

ssize_t PipefileIo::Read(int fd, void* buffer, size_t size) { return read(fd, buffer, size); }

bool PipefileIo::Waiting(int fd, size_t& count) {
  int waiting = 0;
  if (ioctl(fd, FIONREAD, &waiting) != 0 || waiting < 0) return false;
  count = static_cast<size_t>(waiting);
  return true;
}

bool PipefileIo::PublishRecord(const std::string& keyPath, DWORD pid, DWORD readPipe,
                               DWORD writePipe) {
  auto key = RegistryKey::Create(keyPath);
  return key && key->SetValues({RegistryValue::Dword("pid", pid), RegistryValue::Dword("readPipe", readPipe),
                                RegistryValue::Dword("writePipe", writePipe)});
}

uid_t PipefileIo::ExpectedOwner() { return getuid(); }

PipefileIo& PipefileIo::System() {
  static PipefileIo system;
  return system;
}

Pipefile::Pipefile(const std::string& channelName, PipefileIo* io, bool owner)
    : io_(io ? io : &PipefileIo::System()),
      registryPath_(Cut(std::string(kPipefileKey) + "\\" + channelName)),
      readEventName_(Cut(channelName + "ReadEvent")),
      writeEventName_(Cut(channelName + "WriteEvent")) {
  if (owner) CreateAsOwner();
}

Pipefile::Pipefile(const std::string& channelName, PipefileIo* io) : Pipefile(channelName, io, true) {}

void Pipefile::CreateAsOwner() {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
    SetLastError(ErrorFromErrno(errno));
    failed_ = true;
    return;
  }
  readEnd_ = ends[0];
  writeEnd_ = ends[1];
  (void)fcntl(writeEnd_, F_SETPIPE_SZ, kPipeBufferBytes);
  readEvent_ = NamedEvent::Create(readEventName_, false, false);
  writeEvent_ = NamedEvent::Create(writeEventName_, false, false);
  if (!readEvent_ || !writeEvent_) {
    failed_ = true;
    return;
  }
  // The events may be those of an earlier channel of the name, still
  // signalled. They are settled and reset before the record names this
  // channel: once it is published a peer can attach and write at once, and
  // a discard then would drop its first message.
  Discard();
  if (!io_->PublishRecord(registryPath_, static_cast<DWORD>(getpid()), static_cast<DWORD>(readEnd_),
                          static_cast<DWORD>(writeEnd_))) {
    CloseAll();
    failed_ = true;
  }
}

std::unique_ptr<Pipefile> Pipefile::Attach(const std::string& channelName, PipefileIo* io,
                                           std::string* why) {
  std::unique_ptr<Pipefile> channel(new Pipefile(channelName, io, false));
  std::string reason;
  if (channel->OpenAsPeer(reason)) return channel;
  if (why) *why = reason;
  return nullptr;
}

bool Pipefile::OpenAsPeer(std::string& why) {
  auto key = RegistryKey::Open(registryPath_);
  if (!key) return Refuse(why, ERROR_FILE_NOT_FOUND, "no record of \"" + registryPath_ + "\"");
  std::optional<DWORD> pid = key->GetDword("pid");
  std::optional<DWORD> readPipe = key->GetDword("readPipe");
  std::optional<DWORD> writePipe = key->GetDword("writePipe");
  if (!pid || !readPipe || !writePipe || *pid == 0) {
    return Refuse(why, ERROR_FILE_NOT_FOUND, "the record of \"" + registryPath_ + "\" is incomplete");
  }
  const std::string owner = "/proc/" + std::to_string(*pid);
  struct stat process{};
  if (stat(owner.c_str(), &process) != 0) {
    return Refuse(why, ERROR_FILE_NOT_FOUND, "the owner " + std::to_string(*pid) + " has ended");
  }
  if (process.st_uid != io_->ExpectedOwner()) {
    return Refuse(why, ERROR_ACCESS_DENIED,
                  "the owner " + std::to_string(*pid) + " runs as another user");
  }
  // Opening the owner's descriptors through /proc opens the same pipe anew,
  // with this process's own (non-blocking) file descriptions.
  readEnd_ = open(ProcFd(*pid, *readPipe).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (readEnd_ < 0) {
    return Refuse(why, ErrorFromErrno(errno),
                  "cannot open the read end of " + owner + ": " + std::strerror(errno));
  }
  writeEnd_ = open(ProcFd(*pid, *writePipe).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (writeEnd_ < 0) {
    return Refuse(why, ErrorFromErrno(errno),
                  "cannot open the write end of " + owner + ": " + std::strerror(errno));
  }
  struct stat readPipeStat{}, writePipeStat{};
  if (fstat(readEnd_, &readPipeStat) != 0 || fstat(writeEnd_, &writePipeStat) != 0 ||
      !S_ISFIFO(readPipeStat.st_mode) || readPipeStat.st_ino != writePipeStat.st_ino ||
      readPipeStat.st_dev != writePipeStat.st_dev) {
    return Refuse(why, ERROR_ACCESS_DENIED, "the record of \"" + registryPath_ + "\" names no pipe");
  }
  readEvent_ = NamedEvent::Open(readEventName_);
  writeEvent_ = NamedEvent::Open(writeEventName_);
  if (!readEvent_ || !writeEvent_) {
    return Refuse(why, ERROR_FILE_NOT_FOUND, "the events of \"" + registryPath_ + "\" do not exist");
  }
  return true;
}

Pipefile::~Pipefile() {
  if (writeEvent_) writeEvent_->Set();
  if (readEvent_) readEvent_->Set();
  CloseAll();
}

void Pipefile::CloseAll() {
  if (readEnd_ >= 0) close(readEnd_);
  if (writeEnd_ >= 0) close(writeEnd_);
  readEnd_ = writeEnd_ = -1;
  readEvent_.reset();
  writeEvent_.reset();
}

bool Pipefile::IsOpen() const {
  return !failed_ && readEvent_ && writeEvent_ && readEnd_ >= 0 && writeEnd_ >= 0;
}

bool Pipefile::TakeAbort() { return abort_.exchange(false); }

void Pipefile::Abort() {
  abort_.store(true);
  if (writeEvent_) writeEvent_->Set();
  if (readEvent_) readEvent_->Set();
}

void Pipefile::Discard() {
  Sleep(kSettleMs);
  if (!IsOpen()) return;
  char piece[kDiscardPiece];
  size_t waiting = 0;
  while (io_->Waiting(readEnd_, waiting) && waiting > 0) {
    std::lock_guard<std::mutex> lock(ioLock_);
    if (io_->Read(readEnd_, piece, std::min(waiting, sizeof(piece))) <= 0) break;
  }
  readEvent_->Reset();
  writeEvent_->Reset();
}

size_t Pipefile::Waiting() {
  size_t waiting = 0;
  if (!IsOpen() || !io_->Waiting(readEnd_, waiting)) return 0;
  return waiting;
}

bool Pipefile::Write(const void* data, size_t length, size_t& written) {
  written = 0;
  if (!IsOpen()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  const char* bytes = static_cast<const char*>(data);
  while (written < length) {
    const size_t chunk = std::min(length - written, kPipefileMaxChunk);
    size_t put = 0;
    StepResult result = WriteChunk(bytes + written, chunk, put);
    written += put;
    if (put > 0) readEvent_->Set();
    if (result == StepResult::Failed) return false;
    if (result == StepResult::Aborted || TakeAbort()) {
      SetLastError(ERROR_OPERATION_ABORTED);
      return false;
    }
  }
  return true;
}

// Puts the whole chunk into the pipe. While the pipe is full the reader is
// woken for what went in so far and the writer sleeps on the write event,
// which every read sets, so Abort also ends a write that waits for room.
Pipefile::StepResult Pipefile::WriteChunk(const char* data, size_t length, size_t& put) {
  while (put < length) {
    ssize_t n;
    {
      std::lock_guard<std::mutex> lock(ioLock_);
      n = io_->Write(writeEnd_, data + put, length - put);
    }
    if (n > 0) {
      put += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      readEvent_->Set();
      if (writeEvent_->Wait(INFINITE) != WAIT_OBJECT_0) {
        SetLastError(ERROR_GEN_FAILURE);
        return StepResult::Failed;
      }
      if (TakeAbort()) return StepResult::Aborted;
      continue;
    }
    SetLastError(n < 0 ? ErrorFromErrno(errno) : ERROR_GEN_FAILURE);
    return StepResult::Failed;
  }
  return StepResult::Done;
}

int Pipefile::Read(void* buffer, size_t length, size_t& got) {
  got = 0;
  if (!IsOpen()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return PIPEFILE_FAILED;
  }
  char* bytes = static_cast<char*>(buffer);
  bool waitFirst = false;
  while (got < length) {
    size_t step = 0;
    StepResult result = ReadStep(bytes + got, length - got, step, waitFirst);
    if (result == StepResult::Aborted) {
      SetLastError(ERROR_OPERATION_ABORTED);
      return PIPEFILE_ABORTED;
    }
    // A failed step is tried again once the read event has come.
    waitFirst = result == StepResult::Failed;
    got += step;
  }
  return PIPEFILE_DONE;
}

// One read of at most length bytes once some wait in the pipe.
Pipefile::StepResult Pipefile::ReadStep(char* buffer, size_t length, size_t& got, bool waitFirst) {
  size_t waiting = 0;
  if (!waitFirst && !io_->Waiting(readEnd_, waiting)) return StepResult::Failed;
  while (waiting == 0) {
    DWORD woke = readEvent_->Wait(INFINITE);
    if (TakeAbort()) return StepResult::Aborted;
    if (woke != WAIT_OBJECT_0 || !io_->Waiting(readEnd_, waiting)) return StepResult::Failed;
  }
  ssize_t n;
  {
    std::lock_guard<std::mutex> lock(ioLock_);
    n = io_->Read(readEnd_, buffer, length);
  }
  // Nothing read although bytes waited (someone else took them) or an
  // error: the step failed.
  if (n <= 0) return StepResult::Failed;
  got = static_cast<size_t>(n);
  writeEvent_->Set();
  return StepResult::Done;
}

}  // namespace win

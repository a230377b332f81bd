#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

#include "win/event.h"
#include "win/export.h"
#include "win/types.h"

namespace win {

// Results of Pipefile::Read (a failed step is retried inside Read and never
// returned).
inline constexpr int PIPEFILE_DONE = 0;
inline constexpr int PIPEFILE_FAILED = 2;
inline constexpr int PIPEFILE_ABORTED = 3;

// The registry key below which every channel publishes its record.
inline constexpr const char* kPipefileKey = "Software\\Norvale\\Pipefile";

// Writes go out in pieces of at most this many bytes.
inline constexpr size_t kPipefileMaxChunk = 0x80000;

// The system services of a channel. Tests replace single ones to count
// writes and reads, to make the record's publication fail, or to expect
// another owner than this user (they run as root).
class WIN_API PipefileIo {
 public:
  virtual ~PipefileIo() = default;
  // write(2) and read(2) on the channel's non-blocking descriptors.
  virtual ssize_t Write(int fd, const void* data, size_t size);
  virtual ssize_t Read(int fd, void* buffer, size_t size);
  // How many bytes wait in the pipe; false when that cannot be told.
  virtual bool Waiting(int fd, size_t& count);
  // Writes the record "pid", "readPipe", "writePipe" of the key in one
  // replacement; false when it cannot be written.
  virtual bool PublishRecord(const std::string& keyPath, DWORD pid, DWORD readPipe, DWORD writePipe);
  // The user an owner has to run as for Attach to trust its record.
  virtual uid_t ExpectedOwner();

  // The real services.
  static PipefileIo& System();
};

// A one-way byte channel between two processes of this user: an anonymous
// pipe whose owner publishes its process id and its two descriptors in the
// registry under the channel's name, and two named auto-reset events, the
// name + "ReadEvent" (set after bytes were written) and the name +
// "WriteEvent" (set after bytes were consumed). The record lives in this
// user's registry, and only a process of the owner's user can open the
// owner's descriptors, so no one else can put bytes into the channel.
class WIN_API Pipefile {
 public:
  // Creates the channel as its owner, lets 100 ms pass and resets both
  // events (they may be an earlier channel's), then publishes its record,
  // replacing any earlier record of the name. Nothing a peer writes after
  // the record appeared is dropped. Check IsOpen afterwards. The io services
  // (default: the system's) must outlive the channel.
  explicit Pipefile(const std::string& channelName, PipefileIo* io = nullptr);

  // Attaches as the other side of a channel whose record names a live owner
  // of this user: opens the owner's two pipe ends through /proc and the two
  // events. nullptr when it cannot (the last error and why say why).
  static std::unique_ptr<Pipefile> Attach(const std::string& channelName, PipefileIo* io = nullptr,
                                          std::string* why = nullptr);

  // Sets both events (releasing the other side's waiters) and closes the
  // pipe ends and events. The record stays.
  virtual ~Pipefile();
  Pipefile(const Pipefile&) = delete;
  Pipefile& operator=(const Pipefile&) = delete;

  // True when both events and both pipe ends are open.
  bool IsOpen() const;

  // Writes all bytes in pieces of at most kPipefileMaxChunk, setting the
  // read event after each; while the pipe is full, sleeps on the write event.
  // False when a write failed or an abort came (last error
  // ERROR_OPERATION_ABORTED); written tells how many bytes went into the
  // pipe, those of the piece during which the abort came included.
  bool Write(const void* data, size_t length, size_t& written);

  // Reads exactly length bytes, sleeping on the read event while none wait
  // and setting the write event after each read. PIPEFILE_DONE, or
  // PIPEFILE_ABORTED (last error ERROR_OPERATION_ABORTED, abort flag
  // cleared) when Abort ended it; got tells how many bytes were read. A
  // failed step waits for the read event again, so only Abort ends a read
  // whose other side has gone. A channel that is not open gives
  // PIPEFILE_FAILED (last error ERROR_INVALID_HANDLE) at once.
  int Read(void* buffer, size_t length, size_t& got);

  // Sets the abort flag and both events, so that a blocked Read or Write
  // returns. Safe from any thread.
  void Abort();

  // Lets 100 ms pass (on the replaceable clock), drops the bytes waiting in
  // the pipe and resets both events.
  void Discard();

  // The bytes written to the pipe that no one has read yet; 0 when the
  // channel is not open.
  size_t Waiting();

  const std::string& RegistryPath() const { return registryPath_; }
  const std::string& ReadEventName() const { return readEventName_; }
  const std::string& WriteEventName() const { return writeEventName_; }

 private:
  enum class StepResult { Done, Failed, Aborted };

  Pipefile(const std::string& channelName, PipefileIo* io, bool owner);
  void CreateAsOwner();
  bool OpenAsPeer(std::string& why);
  void CloseAll();
  StepResult ReadStep(char* buffer, size_t length, size_t& got, bool waitFirst);
  StepResult WriteChunk(const char* data, size_t length, size_t& put);
  bool TakeAbort();

  PipefileIo* io_;
  std::atomic<bool> abort_{false};
  std::unique_ptr<NamedEvent> writeEvent_;
  std::unique_ptr<NamedEvent> readEvent_;
  int readEnd_ = -1;
  int writeEnd_ = -1;
  std::string registryPath_;
  std::string readEventName_;
  std::string writeEventName_;
  bool failed_ = false;
  std::mutex ioLock_;  // around every read and write of the pipe
};

}  // namespace win

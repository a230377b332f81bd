#pragma once

// The sixteen shared-memory channels as this process sees them: the two
// events and the copy lock of each channel, the two shared tables and the
// buffers this process has opened. Set up when the library is loaded,
// released when it is unloaded.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "tavik/shared_block.h"
#include "win/event.h"
#include "win/mutex.h"

namespace qvshared {

inline constexpr int kChannelCount = 16;
inline constexpr int32_t kFailed = -1;

class Channels {
 public:
  Channels();
  ~Channels();

  int32_t GetMem(int bid, int32_t size);
  int32_t FreeMem(int bid);
  int32_t Write(int bid, int32_t size, const void* buf);
  int32_t Wait(int bid, int32_t msTimeout);
  int32_t SetBreak(int bid);
  int32_t ResetBreak(int bid);
  int32_t Read(int bid, int32_t size, void* buf);

  static bool Valid(int bid) { return bid >= 0 && bid < kChannelCount; }

 private:
  struct Buffer {
    std::mutex lock;  // this process's view: opened, used and closed by one thread at a time
    tavik::SharedBlockHandle mapping;
    void* view = nullptr;
  };

  // Bytes on their way between a caller's buffer and a channel. They belong
  // to this object while the caller's memory is touched, so a call that
  // faults there (and never returns) leaves them to be freed with the
  // library instead of losing them.
  struct Staged {
    std::unique_ptr<char[]> bytes;
    size_t size = 0;
    Staged* previous = nullptr;
    Staged* next = nullptr;
  };
  Staged* Stage(size_t size);
  void Unstage(Staged* staged);

  // Opens the channel's buffer in this process; the caller holds its lock.
  bool OpenBuffer(int bid, int32_t size);
  // Closes the channel's buffer in this process; the caller holds its lock.
  void CloseBuffer(int bid);
  int32_t Capacity(int bid) const;
  void SetCapacity(int bid, int32_t value);
  int32_t Stored(int bid) const;
  void SetStored(int bid, int32_t value);
  // Takes the channel's copy lock, shared by every process; false when it
  // could not be had within a bound. A lock whose holder died is taken over.
  bool LockCopy(int bid);
  void UnlockCopy(int bid);

  std::unique_ptr<win::NamedEvent> data_[kChannelCount];
  std::unique_ptr<win::NamedEvent> break_[kChannelCount];
  // Held by whoever copies into or out of the channel's buffer, so that a
  // read never takes half of one write and half of the next.
  std::unique_ptr<win::NamedMutex> copyLock_[kChannelCount];
  tavik::SharedBlockHandle capacityMapping_;
  tavik::SharedBlockHandle storedMapping_;
  int32_t* capacity_ = nullptr;  // the sixteen buffer sizes, shared by every process
  int32_t* stored_ = nullptr;    // the sixteen lengths of the last writes
  Buffer buffers_[kChannelCount];
  std::mutex stagingLock_;  // the list only, never while a caller's memory is touched
  Staged* staging_ = nullptr;  // the first of a list linked both ways
};

}  // namespace qvshared

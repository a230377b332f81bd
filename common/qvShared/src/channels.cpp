#include "channels.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "tavik/shared_channel_table.h"

namespace qvshared {
namespace {

constexpr size_t kTableBytes = kChannelCount * sizeof(int32_t);
static_assert(kChannelCount == tavik::kSharedChannelCount);

// The channel number in decimal between two texts.
std::string Numbered(const char* before, int bid, const char* after) {
  char text[64];
  std::snprintf(text, sizeof text, "%s%d%s", before, bid, after);
  return text;
}

std::string DataEventName(int bid) { return Numbered("Tavik_Shared", bid, ""); }
std::string BreakEventName(int bid) { return Numbered("b", bid, "Tavik_Shared"); }
std::string CopyLockName(int bid) { return Numbered("Tavik_SharedLock", bid, ""); }
// OpenSharedBlock puts "Tavik_" before these once more.
std::string BufferName(int bid) { return Numbered("Tavik_SharedMem", bid, ""); }
constexpr const char* kCapacityTableName = tavik::kSharedCapacityTableName;
constexpr const char* kStoredTableName = tavik::kSharedStoredTableName;
// Copies take well under a second even for the largest buffer; a holder that
// keeps the lock longer has been stopped, and the caller is refused instead.
constexpr win::DWORD kCopyLockBoundMs = 10000;

// A table of the sixteen entries; nullptr when it cannot be had, or when a
// table under that name is too small to hold them.
int32_t* OpenTable(tavik::SharedBlockHandle& mapping, const char* name) {
  bool created = false;
  void* view = tavik::OpenSharedBlock(created, mapping, kTableBytes, name);
  if (!view || mapping->Size() < kTableBytes) {
    mapping.reset();
    return nullptr;
  }
  return static_cast<int32_t*>(view);
}

}  // namespace

Channels::Channels() {
  for (int bid = 0; bid < kChannelCount; ++bid) {
    data_[bid] = win::NamedEvent::Create(DataEventName(bid), false, false);
    break_[bid] = win::NamedEvent::Create(BreakEventName(bid), false, false);
    copyLock_[bid] = win::NamedMutex::Create(CopyLockName(bid));
  }
  capacity_ = OpenTable(capacityMapping_, kCapacityTableName);
  stored_ = OpenTable(storedMapping_, kStoredTableName);
}

Channels::~Channels() {
  for (int bid = 0; bid < kChannelCount; ++bid) {
    std::lock_guard lock(buffers_[bid].lock);
    tavik::CloseSharedBlock(buffers_[bid].mapping, buffers_[bid].view);
  }
  // What calls that faulted on their caller's buffer left behind.
  while (staging_) Unstage(staging_);
}

// Table entries are single 32-bit words, read and written in one step.
int32_t Channels::Capacity(int bid) const {
  return capacity_ ? std::atomic_ref<int32_t>(capacity_[bid]).load() : 0;
}

void Channels::SetCapacity(int bid, int32_t value) {
  if (capacity_) std::atomic_ref<int32_t>(capacity_[bid]).store(value);
}

int32_t Channels::Stored(int bid) const {
  return stored_ ? std::atomic_ref<int32_t>(stored_[bid]).load() : 0;
}

void Channels::SetStored(int bid, int32_t value) {
  if (stored_) std::atomic_ref<int32_t>(stored_[bid]).store(value);
}

bool Channels::LockCopy(int bid) {
  if (!copyLock_[bid]) return false;
  const win::DWORD result = copyLock_[bid]->Wait(kCopyLockBoundMs);
  // An abandoned lock is whole again: a writer that died in its copy left
  // the stored size at 0, so what it half wrote is never read.
  return result == win::WAIT_OBJECT_0 || result == win::WAIT_ABANDONED;
}

void Channels::UnlockCopy(int bid) { copyLock_[bid]->Release(); }

bool Channels::OpenBuffer(int bid, int32_t size) {
  Buffer& b = buffers_[bid];
  bool created = false;
  b.view = tavik::OpenSharedBlock(created, b.mapping, static_cast<size_t>(size), BufferName(bid));
  return b.view != nullptr;
}

void Channels::CloseBuffer(int bid) {
  Buffer& b = buffers_[bid];
  if (!b.view && !b.mapping) return;
  tavik::CloseSharedBlock(b.mapping, b.view);
  SetCapacity(bid, 0);
}

int32_t Channels::GetMem(int bid, int32_t size) {
  if (!Valid(bid)) return kFailed;
  std::lock_guard lock(buffers_[bid].lock);
  if (buffers_[bid].view) {
    CloseBuffer(bid);
    SetStored(bid, 0);
  }
  if (size > 0 && OpenBuffer(bid, size)) {
    // An existing buffer keeps its creator's size: never promise more than
    // the bytes this process has mapped.
    size_t mapped = buffers_[bid].mapping->Size();
    SetCapacity(bid, static_cast<size_t>(size) <= mapped ? size : static_cast<int32_t>(mapped));
  }
  return 0;
}

int32_t Channels::FreeMem(int bid) {
  if (!Valid(bid)) return kFailed;
  std::lock_guard lock(buffers_[bid].lock);
  CloseBuffer(bid);
  SetStored(bid, 0);
  return 0;
}

Channels::Staged* Channels::Stage(size_t size) {
  auto staged = std::make_unique<Staged>();
  staged->bytes = std::make_unique<char[]>(size > 0 ? size : 1);
  staged->size = size;
  std::lock_guard lock(stagingLock_);
  staged->next = staging_;
  if (staging_) staging_->previous = staged.get();
  staging_ = staged.release();
  return staging_;
}

void Channels::Unstage(Staged* staged) {
  {
    std::lock_guard lock(stagingLock_);
    if (staged->previous) staged->previous->next = staged->next;
    if (staged->next) staged->next->previous = staged->previous;
    if (staging_ == staged) staging_ = staged->next;
  }
  delete staged;
}

int32_t Channels::Write(int bid, int32_t size, const void* buf) {
  if (!Valid(bid)) return kFailed;
  if (size > 0 && (!buf || size > Capacity(bid))) return kFailed;
  // The caller's bytes are copied in before the channel's lock is taken, so
  // a bad buffer faults with no lock held.
  Staged* staged = Stage(size > 0 ? static_cast<size_t>(size) : 0);
  if (staged->size > 0) std::memcpy(staged->bytes.get(), buf, staged->size);
  bool stored = false;
  {
    std::lock_guard lock(buffers_[bid].lock);
    const Buffer& b = buffers_[bid];
    if ((staged->size == 0 || (b.view && size <= Capacity(bid) && staged->size <= b.mapping->Size())) &&
        LockCopy(bid)) {
      // No block while the bytes change: a kill in the copy leaves none.
      SetStored(bid, 0);
      if (staged->size > 0) std::memcpy(b.view, staged->bytes.get(), staged->size);
      SetStored(bid, size);
      UnlockCopy(bid);
      stored = true;
    }
  }
  Unstage(staged);
  if (!stored || !data_[bid]) return kFailed;
  data_[bid]->Set();
  return 0;
}

int32_t Channels::Wait(int bid, int32_t msTimeout) {
  if (!Valid(bid) || !data_[bid] || !break_[bid]) return kFailed;
  // The break comes first, so it wins when both are set.
  win::NamedEvent* events[] = {break_[bid].get(), data_[bid].get()};
  win::DWORD timeout = msTimeout < 0 ? win::INFINITE : static_cast<win::DWORD>(msTimeout);
  if (win::WaitForEvents(events, timeout) != win::WAIT_OBJECT_0 + 1) return kFailed;
  // The size of a write that is still being copied is the one it ends with.
  if (!LockCopy(bid)) return kFailed;
  const int32_t stored = Stored(bid);
  UnlockCopy(bid);
  return stored;
}

int32_t Channels::SetBreak(int bid) {
  if (!Valid(bid)) return kFailed;
  if (break_[bid]) break_[bid]->Set();
  return 0;
}

int32_t Channels::ResetBreak(int bid) {
  if (!Valid(bid)) return kFailed;
  if (break_[bid]) break_[bid]->Reset();
  return 0;
}

int32_t Channels::Read(int bid, int32_t size, void* buf) {
  if (!Valid(bid)) return kFailed;
  if (size <= 0) return 0;
  if (!buf) return kFailed;
  int32_t capacity = Capacity(bid);
  if (size > capacity) return kFailed;
  // The bytes are taken under the channel's lock and copied out to the
  // caller after it is released, so a bad buffer faults with no lock held.
  Staged* staged = Stage(static_cast<size_t>(size));
  bool taken = false;
  {
    std::lock_guard lock(buffers_[bid].lock);
    Buffer& b = buffers_[bid];
    // A reader need not ask for the buffer itself: the writer's capacity will do.
    if ((b.view || capacity <= 0 || OpenBuffer(bid, capacity)) && b.view && staged->size <= b.mapping->Size() &&
        LockCopy(bid)) {
      if (Stored(bid) >= size) {
        std::memcpy(staged->bytes.get(), b.view, staged->size);
        taken = true;
      }
      UnlockCopy(bid);
    }
  }
  if (taken) std::memcpy(buf, staged->bytes.get(), staged->size);
  Unstage(staged);
  return taken ? 0 : kFailed;
}

}  // namespace qvshared

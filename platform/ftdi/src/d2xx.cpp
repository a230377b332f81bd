/*
 * Turns the C-style calls into calls on Device objects of the current backend. Opening puts a heap
 * record into a global table and hands out its address as the handle; later calls look the address
 * up there first, so a closed handle is refused rather than dereferenced. An overlapped read is
 * started here and finished by the backend's callback, which may run on another thread; the
 * record's lock, flag and condition variable tie the two together. Closing waits for a running
 * callback before the record is freed.
 */
#include "ftdi/d2xx.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>

#include "ftdi/backend.h"

namespace ftdi {
namespace {

constexpr size_t kSerialNumberSize = 16;
constexpr size_t kDescriptionSize = 64;

// One opened device behind an FT_HANDLE. A handle is used by one thread at
// a time, which also closes it; only the completion of a read comes from
// another thread.
struct OpenDevice {
  std::unique_ptr<Device> device;
  std::mutex lock;
  std::condition_variable readDone;
  // Set before BeginRead and cleared by whatever ends the read: its completion, a failed start or
  // a purge with PURGE_RXABORT. Guarded by lock, as are readRecord and lastError.
  bool readPending = false;
  OVERLAPPED* readRecord = nullptr;  // of the read in progress
  DWORD lastError = 0;
};

// Function-local statics, here and in Table, are built on first use, so a call made during static
// initialisation elsewhere finds them ready.
std::mutex& TableLock() {
  static std::mutex lock;
  return lock;
}

std::set<OpenDevice*>& Table() {
  static std::set<OpenDevice*> table;
  return table;
}

FT_HANDLE Register(std::unique_ptr<Device> device) {
  auto* open = new OpenDevice;
  open->device = std::move(device);
  std::lock_guard<std::mutex> guard(TableLock());
  Table().insert(open);
  return open;
}

// The open device of a handle; nullptr for a handle that is not open.
OpenDevice* Find(FT_HANDLE handle) {
  std::lock_guard<std::mutex> guard(TableLock());
  // Only addresses are compared, so a stale handle does no harm here. The result stays valid after
  // the guard ends because no other thread may close the handle meanwhile.
  auto it = Table().find(static_cast<OpenDevice*>(handle));
  return it == Table().end() ? nullptr : *it;
}

FT_STATUS Close(FT_HANDLE handle) {
  OpenDevice* open = nullptr;
  {
    std::lock_guard<std::mutex> guard(TableLock());
    auto it = Table().find(static_cast<OpenDevice*>(handle));
    if (it == Table().end()) return FT_INVALID_HANDLE;
    open = *it;
    // Out of the table first, so a second close gets FT_INVALID_HANDLE.
    Table().erase(it);
  }
  // Called with neither the table lock nor the record's lock held: it waits for a completion
  // already running, and that completion takes the record's lock. Afterwards no callback can reach
  // the record, so it can be deleted.
  open->device->CancelRead();
  delete open;
  return FT_OK;
}

// Cuts the text to size - 1 bytes and terminates it: a serial number of 20 characters keeps its
// first 15 in a 16-byte buffer. size must be at least 1, or size - 1 wraps around.
void CopyText(const std::string& text, char* destination, size_t size) {
  if (!destination) return;
  size_t n = std::min(text.size(), size - 1);
  std::memcpy(destination, text.data(), n);
  destination[n] = '\0';
}

// Takes the record's lock, so it must not be called with that lock held. Returning false lets
// callers record the error and fail in one statement.
bool FailW32(OpenDevice* open, DWORD error) {
  if (open) {
    std::lock_guard<std::mutex> guard(open->lock);
    open->lastError = error;
  }
  return false;
}

// The system error code a W32-style call leaves for a failed status.
DWORD ErrorOfStatus(FT_STATUS status) {
  return status == FT_INVALID_HANDLE ? 6 : 31;  // invalid handle, general failure
}

}  // namespace

FT_STATUS FT_SetVIDPID(DWORD vid, DWORD pid) { return CurrentBackend().AddVidPid(vid, pid); }

FT_STATUS FT_ListDevices(void* arg1, void* /*arg2*/, DWORD flags) {
  if (flags != FT_LIST_NUMBER_ONLY) return FT_NOT_SUPPORTED;
  if (!arg1) return FT_INVALID_PARAMETER;
  return CurrentBackend().CountDevices(*static_cast<DWORD*>(arg1));
}

FT_STATUS FT_Open(int index, FT_HANDLE* handle) {
  if (!handle) return FT_INVALID_PARAMETER;
  *handle = nullptr;
  if (index < 0) return FT_DEVICE_NOT_FOUND;
  std::unique_ptr<Device> device;
  FT_STATUS status = CurrentBackend().OpenByIndex(static_cast<DWORD>(index), device);
  if (status != FT_OK) return status;
  *handle = Register(std::move(device));
  return FT_OK;
}

FT_STATUS FT_Close(FT_HANDLE handle) { return Close(handle); }

FT_STATUS FT_GetDeviceInfo(FT_HANDLE handle, FT_DEVICE* type, DWORD* id, char* serialNumber,
                           char* description, void* /*dummy*/) {
  OpenDevice* open = Find(handle);
  if (!open) return FT_INVALID_HANDLE;
  DeviceInfo info;
  FT_STATUS status = open->device->GetInfo(info);
  if (status != FT_OK) return status;
  if (type) *type = info.type;
  if (id) *id = info.id;
  CopyText(info.serialNumber, serialNumber, kSerialNumberSize);
  CopyText(info.description, description, kDescriptionSize);
  return FT_OK;
}

FT_HANDLE FT_W32_CreateFile(const char* name, DWORD /*access*/, DWORD /*shareMode*/,
                            SECURITY_ATTRIBUTES* /*security*/, DWORD /*creation*/,
                            DWORD flagsAndAttributes, void* /*templateFile*/) {
  // Other attribute bits are masked off: FILE_FLAG_OVERLAPPED | FT_OPEN_BY_DESCRIPTION is
  // 0x40000002 and leaves 2. Both open flags together leave 3, which is refused below.
  DWORD by = flagsAndAttributes & (FT_OPEN_BY_DESCRIPTION | FT_OPEN_BY_SERIAL_NUMBER);
  if (!name || (by != FT_OPEN_BY_DESCRIPTION && by != FT_OPEN_BY_SERIAL_NUMBER)) return INVALID_HANDLE_VALUE;
  std::unique_ptr<Device> device;
  if (CurrentBackend().OpenByName(name, by, device) != FT_OK) return INVALID_HANDLE_VALUE;
  return Register(std::move(device));
}

bool FT_W32_CloseHandle(FT_HANDLE handle) { return Close(handle) == FT_OK; }

bool FT_W32_ReadFile(FT_HANDLE handle, void* buffer, DWORD toRead, DWORD* read, OVERLAPPED* overlapped) {
  OpenDevice* open = Find(handle);
  if (!open) return false;
  if (!buffer || !overlapped) return FailW32(open, 87);  // invalid parameter
  {
    std::lock_guard<std::mutex> guard(open->lock);
    if (open->readPending) {
      open->lastError = 87;
      return false;
    }
    // The record is prepared before BeginRead because a backend may complete the read inside that
    // call. The guard must end first for the same reason: the callback locks this non-recursive
    // mutex.
    open->readPending = true;
    open->readRecord = overlapped;
    overlapped->Internal = 1;
    overlapped->InternalHigh = 0;
    if (overlapped->hEvent) overlapped->hEvent->Reset();
  }
  FT_STATUS status = open->device->BeginRead(
      static_cast<uint8_t*>(buffer), toRead, [open, overlapped](DWORD transferred) {
        std::lock_guard<std::mutex> guard(open->lock);
        overlapped->InternalHigh = transferred;
        overlapped->Internal = 0;
        open->readPending = false;
        // Set after the count and Internal, so a thread woken by the event finds finished values.
        if (overlapped->hEvent) overlapped->hEvent->Set();
        open->readDone.notify_all();
      });
  std::lock_guard<std::mutex> guard(open->lock);
  // A refused read gets no completion, so the marks made above are taken back here.
  if (status != FT_OK) {
    open->readPending = false;
    overlapped->Internal = 0;
    open->lastError = ErrorOfStatus(status);
    return false;
  }
  // If the callback has already run, during BeginRead or just after it, the read counts as
  // completed at once.
  if (open->readPending) {
    open->lastError = ERROR_IO_PENDING;
    return false;
  }
  if (read) *read = static_cast<DWORD>(overlapped->InternalHigh);
  return true;
}

bool FT_W32_WriteFile(FT_HANDLE handle, const void* buffer, DWORD toWrite, DWORD* written,
                      OVERLAPPED* overlapped) {
  OpenDevice* open = Find(handle);
  if (!open) return false;
  if (!buffer && toWrite > 0) return FailW32(open, 87);
  DWORD count = 0;
  FT_STATUS status = open->device->Write(static_cast<const uint8_t*>(buffer), toWrite, count);
  if (written) *written = count;
  // Writes finish within the call, so the record is complete on return and the event is set even
  // when the write failed.
  if (overlapped) {
    overlapped->Internal = 0;
    overlapped->InternalHigh = count;
    if (overlapped->hEvent) overlapped->hEvent->Set();
  }
  if (status != FT_OK) return FailW32(open, ErrorOfStatus(status));
  return true;
}

bool FT_W32_GetOverlappedResult(FT_HANDLE handle, OVERLAPPED* overlapped, DWORD* transferred, bool wait) {
  OpenDevice* open = Find(handle);
  if (!open) return false;
  if (!overlapped) return FailW32(open, 87);
  std::unique_lock<std::mutex> guard(open->lock);
  if (overlapped->Internal != 0) {
    if (!wait) {
      open->lastError = ERROR_IO_INCOMPLETE;
      return false;
    }
    // The wait releases the lock, which the completion and a purge with PURGE_RXABORT need to
    // clear Internal and notify.
    open->readDone.wait(guard, [&] { return overlapped->Internal == 0; });
  }
  if (transferred) *transferred = static_cast<DWORD>(overlapped->InternalHigh);
  return true;
}

DWORD FT_W32_GetLastError(FT_HANDLE handle) {
  OpenDevice* open = Find(handle);
  if (!open) return 6;  // invalid handle
  std::lock_guard<std::mutex> guard(open->lock);
  return open->lastError;
}

bool FT_W32_PurgeComm(FT_HANDLE handle, DWORD flags) {
  OpenDevice* open = Find(handle);
  if (!open) return false;
  if (flags & PURGE_RXABORT) {
    // The read in progress ends with no bytes, and its event is set.
    open->device->CancelRead();
    // CancelRead drops the callback without calling it, so a read still marked pending is finished
    // here in its place. One that completed before the cancel has cleared the flag and keeps its
    // count. Locking before CancelRead could deadlock with a callback it waits for.
    std::lock_guard<std::mutex> guard(open->lock);
    if (open->readPending) {
      open->readPending = false;
      open->readRecord->Internal = 0;
      open->readRecord->InternalHigh = 0;
      if (open->readRecord->hEvent) open->readRecord->hEvent->Set();
      open->readDone.notify_all();
    }
  }
  FT_STATUS status = open->device->Purge(flags);
  return status == FT_OK || FailW32(open, ErrorOfStatus(status));
}

FT_STATUS FT_StopInTask(FT_HANDLE handle) {
  OpenDevice* open = Find(handle);
  return open ? open->device->StopInTask() : FT_INVALID_HANDLE;
}

FT_STATUS FT_RestartInTask(FT_HANDLE handle) {
  OpenDevice* open = Find(handle);
  return open ? open->device->RestartInTask() : FT_INVALID_HANDLE;
}

FT_STATUS FT_ResetDevice(FT_HANDLE handle) {
  OpenDevice* open = Find(handle);
  return open ? open->device->Reset() : FT_INVALID_HANDLE;
}

}  // namespace ftdi

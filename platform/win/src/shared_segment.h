#pragma once

// A block of shared memory that stands for one named object: a header that
// records which processes hold the object, then the object's own data. The
// name is removed when the last holder lets go, and an object whose holders
// all died is replaced on the next open, so a crash never leaves it unusable.

#include <pthread.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace win::detail {

enum class SegmentKind : uint32_t { FileMapping = 1, Event = 2, Mutex = 3 };

struct SegmentHeader;

class SharedSegment {
 public:
  // Sets up the object's data in a new segment (zero-filled before).
  using Initializer = std::function<void(void* payload)>;

  struct Request {
    std::string name;        // empty: an unnamed segment private to this process
    SegmentKind kind;
    size_t payloadSize = 0;  // used when a new segment is created
    bool create = true;      // false: only open an existing one
    Initializer initialize;
  };

  // Creates or opens the segment; nullptr with the thread's object error set.
  // existed tells whether another holder had it already.
  static std::unique_ptr<SharedSegment> Open(const Request& request, bool* existed);

  ~SharedSegment();
  SharedSegment(const SharedSegment&) = delete;
  SharedSegment& operator=(const SharedSegment&) = delete;

  void* Payload() const { return payload_; }
  size_t PayloadSize() const { return payloadSize_; }

 private:
  SharedSegment(std::string hostName, void* base, size_t mappedSize);

  std::string hostName_;
  void* base_;
  size_t mappedSize_;
  void* payload_;
  size_t payloadSize_;
};

// Opens an existing object of that kind whose data holds at least
// minPayloadSize bytes; nullptr (with the object error set) otherwise.
std::unique_ptr<SharedSegment> OpenExistingSegment(const std::string& name, SegmentKind kind,
                                                   size_t minPayloadSize);

// Sets the thread's object error text (read by LastObjectError).
void SetObjectError(const std::string& text);

// Locks a robust mutex shared between processes; a lock left by a dead owner
// is taken over and made consistent. False only when locking failed.
bool LockRobust(pthread_mutex_t* mutex);

// The name with every byte outside [A-Za-z0-9._-] written as %XX.
std::string Escape(const std::string& text);

// Initialises a robust mutex shared between processes.
void InitRobustMutex(pthread_mutex_t* mutex, bool recursive);

}  // namespace win::detail

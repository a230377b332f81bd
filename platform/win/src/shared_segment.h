#pragma once

// A block of shared memory that stands for one named object: a header that
// records which processes hold the object, then the object's own data.
//
// A new object is set up completely in a nameless segment and then linked
// under its name, which fails when the name is taken: an opener never sees
// a half-made object, and a living object is never replaced. The name is
// removed by the last holder, or when every holder died by the next opener
// or by the sweep each process makes as it loads the layer,
// always under the object's lock and only while the name still leads to
// that very segment, so a crash at any step never leaves the name unusable
// and a cleaner never removes a successor. Only objects of the expected
// user without group or other permissions are opened.

#include <pthread.h>
#include <sys/types.h>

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
  // Undoes what the initializer did to this process (a lock it took) when
  // the new segment lost the race for the name and is thrown away.
  using Discarder = std::function<void(void* payload)>;

  struct Request {
    std::string name;        // empty: an unnamed segment private to this process
    SegmentKind kind;
    size_t payloadSize = 0;  // used when a new segment is created
    bool create = true;      // false: only open an existing one
    Initializer initialize;
    Discarder discard;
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
  SharedSegment(std::string hostName, void* base, size_t mappedSize, dev_t device, ino_t inode);

  std::string hostName_;
  dev_t device_;  // which file the segment is, to tell it from a successor
  ino_t inode_;
  void* base_;
  size_t mappedSize_;
  void* payload_;
  size_t payloadSize_;
};

// Opens an existing object of that kind whose data holds at least
// minPayloadSize bytes; nullptr (with the object error set) otherwise.
std::unique_ptr<SharedSegment> OpenExistingSegment(const std::string& name, SegmentKind kind,
                                                   size_t minPayloadSize);

// Removes the names of this user's objects under the current name prefix
// whose every holder has ended; run when the layer loads.
void SweepStaleSegments();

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

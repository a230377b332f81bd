#pragma once

// Seams through which tests reach what they cannot cause otherwise: a
// process that dies at a chosen step of a named object's life, a holder
// taken as ended while it runs (so that no other process clears its objects
// first), and objects of another user (CI runs as root, which owns
// everything it creates).

#include <sys/types.h>

#include <optional>

#include "win/export.h"

namespace win {

// The steps at which a named object changes in shared memory.
enum class ObjectStep {
  NewSegmentOpened,  // a nameless segment made for a new object
  NewSegmentSized,
  NewSegmentReady,   // set up, not yet under its name
  NameLinked,        // under its name, not yet handed to the creator
  ExistingOpened,    // an opener has the named segment but has not joined it
  HolderDropped,     // a closer has left the holder table
  MarkedDead,        // the last closer has marked the object dead
  NameRemoved,       // and removed its name, still holding the object's lock
};

// Called at each step in this process; nullptr removes it.
using ObjectStepHook = void (*)(ObjectStep step);
WIN_API void SetObjectStepHook(ObjectStepHook hook);

// Removes this user's objects under the current name prefix whose every
// holder has ended, as the layer does when it loads.
WIN_API void SweepStaleObjects();

// A process whose holds on objects this process takes as ended although it
// still runs; nullopt: none.
WIN_API void SetHolderTakenAsEnded(std::optional<pid_t> pid);

// The user whose objects may be opened; nullopt: the effective user.
WIN_API void SetExpectedObjectOwner(std::optional<uid_t> owner);

}  // namespace win

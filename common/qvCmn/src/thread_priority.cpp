#include "cmn/thread_priority.h"

#include <sys/resource.h>
#include <unistd.h>

namespace cmn {
namespace {

struct PriorityRow {
  int32_t windowsPriority;
  int niceValue;
};

constexpr PriorityRow kPriorities[] = {
    {-15, 19},   // idle
    {-2, 10},    // lowest
    {-1, 5},     // below normal
    {0, 0},      // normal
    {1, -5},     // above normal
    {2, -10},    // highest
    {15, -20},   // time critical
};

}  // namespace

bool SetCurrentThreadPriority(int32_t priority) {
  for (const PriorityRow& row : kPriorities) {
    if (row.windowsPriority == priority) {
      // On Linux the nice value of a thread id applies to that thread alone.
      return setpriority(PRIO_PROCESS, id_t(gettid()), row.niceValue) == 0;
    }
  }
  return false;
}

}  // namespace cmn

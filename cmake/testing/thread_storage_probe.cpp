// A module with thread storage, which the C library allocates when a thread
// first uses it (thread_local in a library loaded at run time).
// TavikThreadStorageProbe() starts a thread that uses it and then waits for
// good, so that the leak check at the process's end finds the thread alive;
// it returns once the thread has used its storage. A thread's first
// allocation, here its storage block, sits 16 bytes into a page.
#include <unistd.h>

#include <atomic>
#include <thread>

namespace {
thread_local long counts[2];
std::atomic<bool> counted{false};
}  // namespace

extern "C" __attribute__((visibility("default"))) void TavikThreadStorageProbe() {
  std::thread([] {
    counts[0] += 1;
    counted.store(counts[0] == 1);
    counted.notify_one();
    for (;;) pause();
  }).detach();
  counted.wait(false);
}

#pragma once

// The one way work reaches the GUI thread from other threads (script
// workers, the automation interface). Every wait is bounded; work that
// returns nothing is posted and not waited for; once shutdown has begun,
// work from other threads is refused. Work asked for on the GUI thread itself
// runs at once, also during shutdown (Terminate may still use the modules).

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "scripting/shell_services.h"

namespace tavik {

enum class GuiWork {
  Done,      // the work ran (an exception of the work reached the caller)
  TimedOut,  // the GUI thread did not take it within the limit; it never runs
  Refused,   // shutdown has begun; it never runs
};

// The GUI thread could not take the work: the text says why.
class GuiThreadUnavailable : public std::runtime_error {
 public:
  explicit GuiThreadUnavailable(GuiWork why);
};

class GuiThreadService {
 public:
  static constexpr std::chrono::milliseconds kDefaultWaitLimit{5000};

  GuiThreadService(ShellServices& shell, std::chrono::milliseconds waitLimit);
  // Refuses and forgets whatever still waits.
  ~GuiThreadService();
  GuiThreadService(const GuiThreadService&) = delete;
  GuiThreadService& operator=(const GuiThreadService&) = delete;

  // Runs the work on the GUI thread and waits for its end. The caller gives
  // up the interpreter lock while it waits (when it holds it), so the GUI
  // thread can enter the interpreter meanwhile. Work that the GUI thread has
  // not started within the limit is withdrawn; work it has started is waited
  // for to its end, as it may write into the caller's variables.
  GuiWork Run(const std::function<void()>& work);
  // Run, with anything but Done thrown as GuiThreadUnavailable.
  void RunOrThrow(const std::function<void()>& work);
  // Queues the work for the GUI thread and returns at once; false when
  // refused. On the GUI thread the work runs at once (an exception of the
  // work reaches the caller). Posted work that fails is dropped.
  bool Post(std::function<void()> work);

  // From now on work from other threads is refused, and work still waiting
  // to be taken is withdrawn (its callers see Refused).
  void BeginShutdown();
  bool ShuttingDown() const;

  bool OnGuiThread() const { return shell_.IsGuiThread(); }
  std::chrono::milliseconds WaitLimit() const { return waitLimit_; }

 private:
  struct Task;
  // The task handed to the shell, or null when shutdown has begun.
  std::shared_ptr<Task> Queue(std::function<void()> work);
  void Forget(const std::shared_ptr<Task>& task);

  ShellServices& shell_;
  const std::chrono::milliseconds waitLimit_;
  mutable std::mutex mutex_;
  bool shuttingDown_ = false;
  std::vector<std::weak_ptr<Task>> waiting_;
};

}  // namespace tavik

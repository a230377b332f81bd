#include "scripting/gui_thread.h"

#include <condition_variable>
#include <exception>
#include <utility>

#include "pyengine/thread_state.h"

namespace tavik {
namespace {

const char* Reason(GuiWork why) {
  switch (why) {
    case GuiWork::TimedOut: return "the GUI thread did not take the work in time";
    case GuiWork::Refused: return "the application is shutting down";
    case GuiWork::Done: break;
  }
  return "the GUI thread did the work";
}

}  // namespace

GuiThreadUnavailable::GuiThreadUnavailable(GuiWork why) : std::runtime_error(Reason(why)) {}

// One piece of work on its way to the GUI thread.
struct GuiThreadService::Task {
  enum class State { Queued, Running, Done, Withdrawn };

  std::function<void()> work;
  std::mutex mutex;
  std::condition_variable changed;
  State state = State::Queued;
  std::exception_ptr failure;

  // On the GUI thread: runs the work unless it was withdrawn.
  void RunHere() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (state != State::Queued) return;
      state = State::Running;
    }
    std::exception_ptr caught;
    try {
      work();
    } catch (...) {
      caught = std::current_exception();
    }
    std::lock_guard<std::mutex> lock(mutex);
    failure = caught;
    state = State::Done;
    work = nullptr;
    changed.notify_all();
  }

  // Withdraws the work unless the GUI thread has taken it; true when withdrawn.
  bool Withdraw() {
    std::lock_guard<std::mutex> lock(mutex);
    if (state != State::Queued) return state == State::Withdrawn;
    state = State::Withdrawn;
    changed.notify_all();
    return true;
  }
};

GuiThreadService::GuiThreadService(ShellServices& shell, std::chrono::milliseconds waitLimit)
    : shell_(shell), waitLimit_(waitLimit) {}

GuiThreadService::~GuiThreadService() { BeginShutdown(); }

std::shared_ptr<GuiThreadService::Task> GuiThreadService::Queue(std::function<void()> work) {
  auto task = std::make_shared<Task>();
  task->work = std::move(work);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (shuttingDown_) return nullptr;
    std::erase_if(waiting_, [](const std::weak_ptr<Task>& kept) { return kept.expired(); });
    waiting_.push_back(task);
  }
  // The shell keeps the task alive until the GUI thread has seen it.
  shell_.PostToGuiThread([task] { task->RunHere(); });
  return task;
}

void GuiThreadService::Forget(const std::shared_ptr<Task>& task) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::erase_if(waiting_, [&](const std::weak_ptr<Task>& kept) { return kept.expired() || kept.lock() == task; });
}

GuiWork GuiThreadService::Run(const std::function<void()>& work) {
  if (shell_.IsGuiThread()) {
    work();
    return GuiWork::Done;
  }
  std::shared_ptr<Task> task = Queue(work);
  if (!task) return GuiWork::Refused;
  GuiWork result = GuiWork::Done;
  std::exception_ptr failure;
  {
    pyengine::ReleasedInterpreter released;
    std::unique_lock<std::mutex> lock(task->mutex);
    const auto taken = [&] { return task->state != Task::State::Queued; };
    if (!task->changed.wait_for(lock, waitLimit_, taken)) {
      lock.unlock();
      if (task->Withdraw()) result = GuiWork::TimedOut;
      lock.lock();
    }
    // Started work may write into the caller's variables: it ends first.
    task->changed.wait(lock, [&] { return task->state == Task::State::Done || task->state == Task::State::Withdrawn; });
    if (task->state == Task::State::Withdrawn && result == GuiWork::Done) result = GuiWork::Refused;
    failure = task->failure;
  }
  Forget(task);
  if (failure) std::rethrow_exception(failure);
  return result;
}

void GuiThreadService::RunOrThrow(const std::function<void()>& work) {
  const GuiWork result = Run(work);
  if (result != GuiWork::Done) throw GuiThreadUnavailable(result);
}

bool GuiThreadService::Post(std::function<void()> work) {
  if (shell_.IsGuiThread()) {
    work();
    return true;
  }
  std::shared_ptr<Task> task = Queue(std::move(work));
  return task != nullptr;
}

void GuiThreadService::BeginShutdown() {
  std::vector<std::weak_ptr<Task>> waiting;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    shuttingDown_ = true;
    waiting.swap(waiting_);
  }
  for (const std::weak_ptr<Task>& kept : waiting)
    if (std::shared_ptr<Task> task = kept.lock()) task->Withdraw();
}

bool GuiThreadService::ShuttingDown() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return shuttingDown_;
}

}  // namespace tavik

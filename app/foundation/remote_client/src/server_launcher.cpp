#include "remote/server_launcher.h"

#include <sys/resource.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "win/process.h"

namespace tavik::remote {
namespace {

enum class Phase { kIdle, kStarting, kRunning };

// How often the launcher looks at its process besides a kill request.
constexpr std::chrono::milliseconds kPollPeriod{200};
constexpr std::chrono::seconds kShutdownWait{5};
constexpr int kServerPriority = -10;

}  // namespace

// Shared by the launcher and its thread, so a detached thread never outlives it.
struct ServerLauncher::State {
  std::string folder;
  mutable std::mutex mutex;
  std::condition_variable changed;
  Phase phase = Phase::kIdle;
  std::unique_ptr<win::Process> process;
  bool killRequested = false;
  int address = 0;
  int mode = 1;
  std::thread thread;
};

namespace {

std::vector<std::string> ServerArguments(int address, int mode) {
  std::vector<std::string> arguments;
  if (mode == ServerLauncher::kVirtualMode) arguments.push_back("-V");
  arguments.push_back("-P");
  arguments.push_back(std::to_string(address));
  return arguments;
}

void RunServer(const std::shared_ptr<ServerLauncher::State>& state, int address, int mode) {
  auto process = win::Process::Start(state->folder + "/scpihost", ServerArguments(address, mode), state->folder);
  std::unique_lock<std::mutex> lock(state->mutex);
  if (!process) {
    state->phase = Phase::kIdle;
    state->changed.notify_all();
    return;
  }
  // Higher priority where permitted; otherwise the server runs at ours.
  setpriority(PRIO_PROCESS, id_t(process->Id()), kServerPriority);
  state->process = std::move(process);
  state->phase = Phase::kRunning;
  state->changed.notify_all();
  while (state->process->Wait(0) != win::WAIT_OBJECT_0) {
    state->changed.wait_for(lock, kPollPeriod, [&] { return state->killRequested; });
    if (state->killRequested) {
      state->killRequested = false;
      state->process->Kill();
      state->process->Wait(win::INFINITE);
    }
  }
  state->process.reset();
  state->phase = Phase::kIdle;
  state->changed.notify_all();
}

}  // namespace

ServerLauncher::ServerLauncher(std::string folder) : state_(std::make_shared<State>()) {
  state_->folder = std::move(folder);
}

ServerLauncher::~ServerLauncher() {
  WaitIdle(kShutdownWait);
  std::lock_guard<std::mutex> lock(state_->mutex);
  if (!state_->thread.joinable()) return;
  if (state_->phase == Phase::kIdle)
    state_->thread.join();
  else
    state_->thread.detach();
}

void ServerLauncher::Start(int address, int mode) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->address = address;
  state_->mode = mode;
  if (state_->phase != Phase::kIdle) return;
  // The previous launcher has ended (the phase is idle): collect its thread.
  if (state_->thread.joinable()) state_->thread.join();
  state_->phase = Phase::kStarting;
  state_->killRequested = false;
  state_->thread = std::thread(RunServer, state_, address, mode);
}

void ServerLauncher::Terminate() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  if (state_->phase != Phase::kRunning || !state_->process) return;
  state_->killRequested = true;
  state_->changed.notify_all();
}

bool ServerLauncher::Running() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->phase == Phase::kRunning && state_->process;
}

bool ServerLauncher::WaitIdle(std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lock(state_->mutex);
  return state_->changed.wait_for(lock, limit, [&] { return state_->phase == Phase::kIdle; });
}

int ServerLauncher::Address() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->address;
}

int ServerLauncher::Mode() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->mode;
}

}  // namespace tavik::remote

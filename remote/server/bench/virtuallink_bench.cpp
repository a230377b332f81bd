// Program messages per second through the virtual link of a running
// "scpihost -V": this process plays the controller on the link's channels
// and, on qvShared.so, the scripts that answer each request at once. Beside
// it, the same messages through the command processor in memory (the
// reference); the ratio of the two rates is the cost of the link.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "inprocesssession.h"
#include "win/event.h"
#include "win/pipefile.h"
#include "wirerecord.h"

extern char** environ;

namespace {

constexpr int kMessagesPerRun = 100;
constexpr auto kBound = std::chrono::seconds(30);

// The scripts' side of the channels, in a thread of this process: every
// request on channel 0 is accepted at once with a CommandStatus of 0.
class InstantPeer {
 public:
  InstantPeer() {
    const std::string path = std::string(TAVIK_STAGE_MEASDLL) + "/qvShared.so";
    library_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library_) return;
    getMem_ = reinterpret_cast<GetMem>(dlsym(library_, "GetSharedMem"));
    wait_ = reinterpret_cast<Wait>(dlsym(library_, "WaitSharedDataTimeout"));
    read_ = reinterpret_cast<Transfer>(dlsym(library_, "ReadSharedData"));
    write_ = reinterpret_cast<Transfer>(dlsym(library_, "WriteSharedData"));
    if (!getMem_ || !wait_ || !read_ || !write_) return;
    // The capacities the scripts give the channels they create.
    const int32_t capacities[][2] = {{1, 144}, {2, 0x18000}, {4, 8388608}, {6, 1024}};
    for (const auto& [channel, size] : capacities) getMem_(channel, size);
    thread_ = std::thread([this] { Serve(); });
  }
  ~InstantPeer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  bool Ready() const { return thread_.joinable(); }
  int64_t Answered() const { return answered_.load(); }
  // The server opens the scripts' channels with an empty record on channel
  // 3, once its link's channels are made and its loops run.
  bool AwaitServer() const { return wait_(3, 30000) == 0; }

 private:
  using GetMem = int32_t (*)(int32_t, int32_t);
  using Wait = int32_t (*)(int32_t, int32_t);
  using Transfer = int32_t (*)(int32_t, int32_t, void*);

  void Serve() {
    std::vector<uint8_t> request(0x18000);
    int32_t status[4] = {0, 0, 0, 0};
    while (!stop_) {
      const int32_t size = wait_(0, 100);
      if (size <= 0 || size > static_cast<int32_t>(request.size())) continue;
      if (read_(0, size, request.data()) != 0) continue;
      write_(1, sizeof status, status);
      ++answered_;
    }
  }

  void* library_ = nullptr;
  GetMem getMem_ = nullptr;
  Wait wait_ = nullptr;
  Transfer read_ = nullptr;
  Transfer write_ = nullptr;
  std::atomic<bool> stop_{false};
  std::atomic<int64_t> answered_{0};
  std::thread thread_;
};

// The staged server in virtual mode, started from measdll/ with its output
// dropped, and the controller's side of its three channels. The status
// records on "ControlPipe1" are drained as they come.
class VirtualLink {
 public:
  VirtualLink() {
    if (!peer_.Ready()) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, TAVIK_STAGE_MEASDLL);
    const std::string program = std::string(TAVIK_STAGE_MEASDLL) + "/scpihost";
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("-V"), nullptr};
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The link's channels are made and its loops run once the server has
    // opened the scripts' channels.
    if (pid_ < 0 || !peer_.AwaitServer()) return;
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    while (!(command_ && control_ && results_) && std::chrono::steady_clock::now() < deadline) {
      if (!command_) command_ = win::Pipefile::Attach(gpib::kCommandChannel);
      if (!control_) control_ = win::Pipefile::Attach(gpib::kControlChannel);
      if (!results_) results_ = win::Pipefile::Attach(gpib::kResultsChannel);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (control_) drain_ = std::thread([this] { Drain(); });
  }
  ~VirtualLink() {
    if (pid_ > 0) {
      if (auto halt = win::NamedEvent::Create("HalvernAsciiHaltEvent", true, false)) halt->Set();
      int status = 0;
      const auto deadline = std::chrono::steady_clock::now() + kBound;
      while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
          kill(pid_, SIGKILL);
          waitpid(pid_, &status, 0);
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    if (control_) control_->Abort();
    if (drain_.joinable()) drain_.join();
  }

  bool Ready() const { return command_ && control_ && results_; }
  const InstantPeer& Peer() const { return peer_; }

  // Sends one program message with END; a message holding a query is
  // followed by a talk request and its response is read up to the END.
  bool Exchange(const std::string& message) {
    if (!Send({gpib::kWireData, gpib::kWireEnd, 0, static_cast<int32_t>(message.size())}, message)) return false;
    if (message.find('?') == std::string::npos) return true;
    if (!Send({gpib::kWireTalkRequest, 0, 0, 0}, "")) return false;
    for (;;) {
      gpib::WireRecord header;
      if (!Read(*results_, &header, sizeof header)) return false;
      response_.resize(static_cast<size_t>(std::max(header.length, 0)));
      if (!response_.empty() && !Read(*results_, response_.data(), response_.size())) return false;
      if (header.flag == gpib::kWireEnd) return true;
    }
  }

 private:
  bool Send(const gpib::WireRecord& header, const std::string& data) {
    std::string record(reinterpret_cast<const char*>(&header), sizeof header);
    record += data;
    size_t written = 0;
    return command_->Write(record.data(), record.size(), written) && written == record.size();
  }
  static bool Read(win::Pipefile& channel, void* buffer, size_t length) {
    size_t got = 0;
    return channel.Read(buffer, length, got) == win::PIPEFILE_DONE && got == length;
  }
  void Drain() {
    gpib::WireRecord record;
    while (Read(*control_, &record, sizeof record)) {
    }
  }

  InstantPeer peer_;
  pid_t pid_ = -1;
  std::unique_ptr<win::Pipefile> command_, control_, results_;
  std::string response_;
  std::thread drain_;
};

// Started by the first benchmark that needs it, halted at the end of main.
std::unique_ptr<VirtualLink> theLink;

VirtualLink& Link() {
  if (!theLink) theLink = std::make_unique<VirtualLink>();
  return *theLink;
}

// The messages: a setting and a query answered in the server, and a setting
// the scripts accept.
const char* const kLocalQuery = "*ESE 1;*ESE?\n";
const char* const kForwardedSetting = ":FREQ:CENT 1E9\n";

void InProcess(benchmark::State& state, const char* message) {
  benchsession::InstantScripts scripts;
  benchsession::Session session(benchsession::Table::kWhole);
  std::string text;
  for (int i = 0; i < kMessagesPerRun; ++i) text += message;
  for (auto _ : state) session.Send(text);
  state.SetItemsProcessed(state.iterations() * kMessagesPerRun);
}

void ThroughVirtualLink(benchmark::State& state, const char* message) {
  VirtualLink& link = Link();
  if (!link.Ready()) {
    state.SkipWithError("the server's virtual link did not come up");
    return;
  }
  const bool forwarded = std::string(message).find('?') == std::string::npos;
  for (auto _ : state) {
    const int64_t before = link.Peer().Answered();
    for (int i = 0; i < kMessagesPerRun; ++i) {
      if (!link.Exchange(message)) {
        state.SkipWithError("the link failed");
        return;
      }
    }
    // A setting has no response: the run ends when the scripts have
    // answered every request.
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    while (forwarded && link.Peer().Answered() - before < kMessagesPerRun) {
      if (std::chrono::steady_clock::now() > deadline) {
        state.SkipWithError("the scripts were not asked");
        return;
      }
      std::this_thread::yield();
    }
  }
  state.SetItemsProcessed(state.iterations() * kMessagesPerRun);
}

BENCHMARK_CAPTURE(InProcess, local_query, kLocalQuery)->UseRealTime();
BENCHMARK_CAPTURE(ThroughVirtualLink, local_query, kLocalQuery)->UseRealTime();
BENCHMARK_CAPTURE(InProcess, forwarded_setting, kForwardedSetting)->UseRealTime();
BENCHMARK_CAPTURE(ThroughVirtualLink, forwarded_setting, kForwardedSetting)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // The server started here and this process share their own named objects
  // and registry, apart from any other server on the machine.
  const std::string prefix = "linkbench" + std::to_string(getpid()) + "_";
  setenv("TAVIK_OBJECT_PREFIX", prefix.c_str(), 1);
  char registry[] = "/tmp/linkbench-registry-XXXXXX";
  const bool ownRegistry = mkdtemp(registry) != nullptr;
  if (ownRegistry) setenv("TAVIK_REGISTRY", registry, 1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  theLink.reset();
  if (ownRegistry) std::filesystem::remove_all(registry);
  return 0;
}

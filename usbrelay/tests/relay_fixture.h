#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ftdi/simulated_bus.h"
#include "relay_build_settings.h"
#include "relay_program.h"
#include "win/named_pipe.h"

namespace tarnwick::test {

constexpr int kWaitMs = 10000;  // bound of every wait for the relay's threads

// The instrument side: the servers of both pipes, the texts that come on
// the data pipe, and orders sent on the control pipe.
class InstrumentSide {
 public:
  InstrumentSide()
      : controlServer_(win::NamedPipeServer::Create(kControlPipeName)),
        dataServer_(win::NamedPipeServer::Create(kDataPipeName)) {}

  ~InstrumentSide() {
    if (data_) data_->Disconnect();
    if (reader_.joinable()) reader_.join();
  }

  bool Serving() const { return controlServer_ && dataServer_; }

  // Takes the relay's connections (after its start) and begins reading texts.
  bool Accept() {
    control_ = controlServer_->Accept(kWaitMs);
    data_ = dataServer_->Accept(kWaitMs);
    if (!control_ || !data_) return false;
    reader_ = std::thread([this] { ReadTexts(); });
    return true;
  }

  void Order(const std::string& bytes) {
    size_t written = 0;
    ASSERT_TRUE(control_->Write(bytes.data(), bytes.size(), written));
  }
  void CloseControl() { control_->Disconnect(); }

  // The next zero-terminated text on the data pipe; nullopt when none came.
  std::optional<std::string> NextText() {
    std::unique_lock<std::mutex> guard(lock_);
    if (!changed_.wait_for(guard, std::chrono::milliseconds(kWaitMs), [&] { return !texts_.empty() || ended_; }))
      return std::nullopt;
    if (texts_.empty()) return std::nullopt;
    std::string text = texts_.front();
    texts_.pop_front();
    return text;
  }

  // Every byte that came on the data pipe once the relay has closed it.
  std::string AllBytesAfterClose() {
    std::unique_lock<std::mutex> guard(lock_);
    changed_.wait_for(guard, std::chrono::milliseconds(kWaitMs), [&] { return ended_; });
    return bytes_;
  }

 private:
  void ReadTexts() {
    char chunk[256];
    std::string partial;
    size_t got = 0;
    while (data_->Read(chunk, sizeof chunk, got)) {
      std::lock_guard<std::mutex> guard(lock_);
      bytes_.append(chunk, got);
      for (size_t i = 0; i < got; ++i) {
        if (chunk[i] == '\0') {
          texts_.push_back(partial);
          partial.clear();
        } else {
          partial += chunk[i];
        }
      }
      changed_.notify_all();
    }
    std::lock_guard<std::mutex> guard(lock_);
    ended_ = true;
    changed_.notify_all();
  }

  std::unique_ptr<win::NamedPipeServer> controlServer_, dataServer_;
  std::unique_ptr<win::NamedPipe> control_, data_;
  std::thread reader_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<std::string> texts_;
  std::string bytes_;
  bool ended_ = false;
};

// The lines the main window shows.
class RecordingView : public LogView {
 public:
  void AppendLine(const std::string& text) override { lines.push_back(text); }
  std::vector<std::string> lines;
};

// The relay on a simulated USB bus with its main window driven by the test
// thread as the GUI thread.
class RelayFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    prefix_ = "relay" + std::to_string(getpid()) + info->name();
    prefix_.resize(std::min<size_t>(prefix_.size(), 40));
    setenv("TAVIK_OBJECT_PREFIX", prefix_.c_str(), 1);
    ftdi::SetBackend(&bus_);
    instrument_ = std::make_unique<InstrumentSide>();
    ASSERT_TRUE(instrument_->Serving());
  }

  void TearDown() override {
    program_.reset();
    instrument_.reset();
    if (window_) win::DestroyWindowHandle(window_);
    ftdi::SetBackend(nullptr);
    unsetenv("TAVIK_OBJECT_PREFIX");
  }

  // Makes the program with its window and runs its start-up.
  bool StartRelay(const std::vector<std::string>& arguments) {
    program_ = std::make_unique<RelayProgram>(ParseSwitches(arguments), [this](const std::string& text) {
      std::lock_guard<std::mutex> guard(logLock_);
      messageBoxes_.push_back(text);
    });
    program_->Shared().log.SetObserver([this](int level, const std::string& text) {
      std::lock_guard<std::mutex> guard(logLock_);
      logged_.emplace_back(level, text);
      logChanged_.notify_all();
    });
    window_ = win::CreateWindowHandle("TarnwickUsbServer test", [this](const win::MSG& message) {
      if (!closed_ && program_->HandleMessage(message, view_)) closed_ = true;
    });
    return program_->Start(window_);
  }

  // Handles the window's messages until the condition holds; false when it
  // did not within the bound.
  template <typename Condition>
  bool PumpUntil(Condition condition) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      win::MSG message;
      if (win::GetMessage(message, 20)) {
        if (!closed_ && program_->HandleMessage(message, view_)) closed_ = true;
      }
    }
    return true;
  }

  // Waits until a line with this text has been logged, at any level.
  bool WaitForLogged(const std::string& text) {
    std::unique_lock<std::mutex> guard(logLock_);
    return logChanged_.wait_for(guard, std::chrono::milliseconds(kWaitMs), [&] { return CountLoggedLocked(text) > 0; });
  }
  int CountLogged(const std::string& text) {
    std::lock_guard<std::mutex> guard(logLock_);
    return CountLoggedLocked(text);
  }

  std::vector<uint8_t> Identification(int times) const {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < times; ++i) bytes.insert(bytes.end(), std::begin(kIdentificationBlock), std::end(kIdentificationBlock));
    return bytes;
  }

  std::shared_ptr<ftdi::SimulatedDevice> NewAdapter(const std::string& description = "Tarnwick Probe Adapter") {
    return ftdi::SimulatedBus::MakeDevice(kAdapterDeviceId, description);
  }
  std::shared_ptr<ftdi::SimulatedDevice> NewOtherFtdiDevice() {
    return ftdi::SimulatedBus::MakeDevice(0x04036001, "FT232R USB UART");
  }

  // Starts the relay with the instrument side serving and takes its connections.
  void StartServed(const std::vector<std::string>& arguments) {
    ASSERT_TRUE(StartRelay(arguments));
    ASSERT_TRUE(instrument_->Accept());
  }

  // Orders "terminate" and handles the window's messages until it closed.
  void Terminate() {
    instrument_->Order(std::string("terminate", 10));
    ASSERT_TRUE(PumpUntil([&] { return closed_; }));
  }

  ftdi::SimulatedBus bus_;
  std::unique_ptr<InstrumentSide> instrument_;
  std::unique_ptr<RelayProgram> program_;
  win::HWND window_ = 0;
  bool closed_ = false;
  RecordingView view_;
  std::mutex logLock_;
  std::condition_variable logChanged_;
  std::vector<std::pair<int, std::string>> logged_;
  std::vector<std::string> messageBoxes_;

 private:
  int CountLoggedLocked(const std::string& text) const {
    int n = 0;
    for (const auto& line : logged_) n += line.second == text;
    return n;
  }
  std::string prefix_;
};

}  // namespace tarnwick::test

#include "scpiserver.h"

#include <chrono>
#include <cstdio>

#include "commandcontext.h"
#include "commandtable.h"
#include "halverngpibdriver.h"
#include "parsetree.h"
#include "pterror.h"
#include "sharedbridge.h"
#include "statushand.h"
#include "virtualgpibdriver.h"
#include "win/clock.h"

namespace scpihost {

namespace {

constexpr win::DWORD kThreadBoundMs = 10000;
constexpr int kSystemPackage = 1;
// The user event's bit of the status byte register.
constexpr int32_t kUserStatusBit = 0;

// The one server of the process, for the drivers' plain callbacks.
ScpiServer* theServer = nullptr;

bool PollThroughServer() { return theServer != nullptr && theServer->PollServerEvents(); }

// The drivers' message sink: the text up to length bytes or its NUL.
void PrintDriverMessage(const char* text, int length) {
  if (length > 0) std::fprintf(stderr, "%.*s", length, text);
}

bool IsSet(win::NamedEvent& event) { return event.Wait(0) == win::WAIT_OBJECT_0; }

std::unique_ptr<win::NamedEvent> MakeEvent(const char* name, bool manualReset) {
  return win::NamedEvent::Create(name, manualReset, false);
}

GpibAddressState StartupState(const ServerOptions& options) {
  return {true, options.secondaryEnabled, options.primaryAddress, options.secondaryAddress, false};
}

}  // namespace

ScpiServer::ScpiServer(const ServerOptions& options) : options_(options), startup_(StartupState(options)) {
  theServer = this;
}

ScpiServer::~ScpiServer() {
  if (driverThread_.joinable()) driverThread_.detach();
  theServer = nullptr;
}

int ScpiServer::StartServer() {
  halt_ = MakeEvent(kHaltEventName, true);
  commandsUnloaded_ = MakeEvent("", false);
  driverStop_ = MakeEvent("", true);
  addressEvent_ = MakeEvent(kAddressEventName, true);
  userEvent_ = MakeEvent(kUserEventName, true);
  readerStarted_ = MakeEvent("", false);
  writerStarted_ = MakeEvent("", false);
  readerEnded_ = MakeEvent("", false);
  writerEnded_ = MakeEvent("", false);
  driverThreadDone_ = MakeEvent("", false);

  driverThread_ = std::thread([this] { DriverThread(); });
  readerStarted_->Wait(kThreadBoundMs);
  writerStarted_->Wait(kThreadBoundMs);

  vond::SharedBridge& bridge = vond::SharedBridge::Instance();
  bridge.SetHooks({[this] { RequestShutdown(); }, [this](int32_t address) { SetPrimaryAddress(address); }});
  bool opened = false;
  {
    std::lock_guard<std::mutex> hold(addressLock_);
    opened = deviceOpened_;
  }
  bridge.OpenSharedChannels(opened);
  return 0;
}

std::unique_ptr<gpib::QueuedGpibDriver> ScpiServer::MakeDriver(vond::StatusHandler* status) {
  auto readerHook = [this] { SignalReaderStarted(); };
  auto writerHook = [this] { SignalWriterStarted(); };
  if (options_.virtualDriver) {
    std::fputs("Attaching to virtual GPIB Driver\n", stdout);
    std::fflush(stdout);
    auto driver = std::make_unique<gpib::VirtualGpibDriver>(0, driverStop_.get(), status, nullptr);
    driver->SetThreadHooks(readerHook, writerHook);
    return driver;
  }
  std::fputs("Attaching to Physical GPIB Driver\n", stdout);
  std::fflush(stdout);
  auto driver = std::make_unique<gpib::HalvernGpibDriver>(0, driverStop_.get(), status, &PollThroughServer);
  driver->SetThreadHooks(readerHook, writerHook);
  return driver;
}

void ScpiServer::DriverThread() {
  auto status = std::make_unique<vond::StatusHandler>();
  std::unique_ptr<gpib::QueuedGpibDriver> driver = MakeDriver(status.get());
  driver->SetMessageSink(&PrintDriverMessage);
  const bool opened = driver->OpenDevice("GPIB0", 1, 0);
  {
    std::lock_guard<std::mutex> hold(addressLock_);
    driver_ = driver.get();
    status_ = status.get();
    deviceOpened_ = opened;
  }
  vond::SharedBridge::Instance().PublishStatusHandler(status.get(), driver.get());
  if (!opened) {
    std::fputs("Unable to open GPIB driver\n", stderr);
    Unpublish();
    driver.reset();
    driverThreadEnded_ = true;
    driverThreadDone_->Set();
    return;
  }
  ApplyGpibAddress(true);
  LoadSystemCommands(true);
  auto processor = std::make_unique<vond::CommandContext>(*tree_, status.get());
  // The driver is destroyed only once both loops have run, even when a halt
  // comes before their threads begin.
  // The threads hold the driver itself: its owner lets go of it before
  // the destructor waits for them.
  driver->ExpectLoops();
  gpib::QueuedGpibDriver* loops = driver.get();
  std::thread reader([this, loops] {
    loops->RunReader();
    readerEnded_->Set();
  });
  std::thread writer([this, loops] {
    loops->RunWriter();
    writerEnded_->Set();
  });
  // The processor starts once both loops have told the server they run.
  WaitForLoops();
  processor->Run(*driver);

  Unpublish();
  // Destroying the driver ends both of its loops.
  driver.reset();
  processor.reset();
  LoadSystemCommands(false);
  const bool readerDone = readerEnded_->Wait(kThreadBoundMs) == win::WAIT_OBJECT_0;
  const bool writerDone = writerEnded_->Wait(kThreadBoundMs) == win::WAIT_OBJECT_0;
  readerDone ? reader.join() : reader.detach();
  writerDone ? writer.join() : writer.detach();
  driverThreadEnded_ = true;
  driverThreadDone_->Set();
}

void ScpiServer::Unpublish() {
  {
    std::lock_guard<std::mutex> hold(addressLock_);
    deviceOpened_ = false;
    driver_ = nullptr;
    status_ = nullptr;
  }
  vond::SharedBridge::Instance().PublishStatusHandler(nullptr, nullptr);
}

bool ScpiServer::PollServerEvents() {
  if (IsSet(*halt_)) return true;
  if (IsSet(*addressEvent_)) {
    addressEvent_->Reset();
    ApplyGpibAddress(false);
  } else if (IsSet(*userEvent_)) {
    userEvent_->Reset();
    SetUserStatusBit();
  }
  return false;
}

void ScpiServer::SetUserStatusBit() {
  std::lock_guard<std::mutex> hold(addressLock_);
  if (driver_ != nullptr && status_ != nullptr) {
    status_->SetConditionBit(vond::StatusHandler::kStatusByte, kUserStatusBit, *driver_);
  }
}

bool ScpiServer::ApplyGpibAddress(bool fromStartup) {
  std::lock_guard<std::mutex> hold(addressLock_);
  if (!deviceOpened_ || driver_ == nullptr) return false;
  if (fromStartup) current_ = startup_;
  const GpibAddressState state = current_;
  driver_->SetOnline(state.online);
  driver_->SetBusAddress(state.primaryAddress, state.secondaryEnabled ? state.secondaryAddress + 96 : 0);
  driver_->SetEndOfString(state.endOfString, 10, true);
  return state.online;
}

void ScpiServer::SetPrimaryAddress(int32_t address) {
  if (address < 0 || address > 30) return;
  {
    std::lock_guard<std::mutex> hold(addressLock_);
    current_ = {true, false, address, 0, true};
  }
  ApplyGpibAddress(false);
}

GpibAddressState ScpiServer::CurrentAddressState() {
  std::lock_guard<std::mutex> hold(addressLock_);
  return current_;
}

void ScpiServer::RequestShutdown() {
  halt_->Set();
  commandsUnloaded_->Set();
}

void ScpiServer::RequestDriverStop() { driverStop_->Set(); }
void ScpiServer::SignalReaderStarted() {
  CountLoop();
  readerStarted_->Set();
}

void ScpiServer::SignalWriterStarted() {
  CountLoop();
  writerStarted_->Set();
}

void ScpiServer::CountLoop() {
  {
    std::lock_guard<std::mutex> hold(loopsLock_);
    ++loopsRunning_;
  }
  loopsChanged_.notify_all();
}

void ScpiServer::WaitForLoops() {
  std::unique_lock<std::mutex> hold(loopsLock_);
  loopsChanged_.wait_for(hold, std::chrono::milliseconds(kThreadBoundMs), [this] { return loopsRunning_ == 2; });
}

void ScpiServer::LoadSystemCommands(bool load) {
  std::lock_guard<std::mutex> hold(treeLock_);
  if (load) {
    if (++treeLoads_ != 1) return;
    tree_ = std::make_unique<vond::ParseTree>();
    vond::PtError error;
    vond::RegisterSystemCommands(*tree_, kSystemPackage, error);
    if (error.GetCode() != vond::PtError::kNone) {
      // No desktop to show a message box on: the caption and the text go to
      // standard error.
      char text[vond::PtError::kTextBufferSize];
      std::fprintf(stderr, "Error loading system commands\n%s\n", error.GetText(text, sizeof text));
    }
    return;
  }
  if (treeLoads_ == 0 || --treeLoads_ != 0) return;
  tree_.reset();
  commandsUnloaded_->Set();
}

void ScpiServer::RunEventLoop() {
  // The virtual driver never polls the server's events, so the loop serves
  // the address and user events itself in virtual mode.
  const bool serveAll = options_.virtualDriver;
  win::NamedEvent* events[] = {commandsUnloaded_.get(), halt_.get(), addressEvent_.get(), userEvent_.get()};
  const std::span<win::NamedEvent* const> waitFor(events, serveAll ? 4 : 3);
  for (;;) {
    const win::DWORD result = win::WaitForEvents(waitFor, win::INFINITE);
    if (result == win::WAIT_OBJECT_0) {
      RequestDriverStop();
      break;
    }
    if (result == win::WAIT_OBJECT_0 + 1) {
      RequestDriverStop();
      // A request waiting for the scripts would hold the driver thread.
      vond::SharedBridge::Instance().Halt();
      if (driverThreadEnded_) break;
      win::Sleep(100);
    } else if (result == win::WAIT_OBJECT_0 + 2) {
      if (!serveAll && CurrentAddressState().online) {
        win::Sleep(10);
      } else {
        ApplyGpibAddress(false);
        addressEvent_->Reset();
      }
    } else if (result == win::WAIT_OBJECT_0 + 3) {
      userEvent_->Reset();
      SetUserStatusBit();
    } else {
      break;
    }
  }
  driverThreadDone_->Wait(kThreadBoundMs);
}

int ScpiServer::ShutdownServer() {
  vond::SharedBridge::Instance().CloseSharedChannels();
  // A driver thread that did not end within its bound is left behind.
  if (driverThread_.joinable()) driverThreadEnded_ ? driverThread_.join() : driverThread_.detach();
  halt_.reset();
  commandsUnloaded_.reset();
  driverStop_.reset();
  addressEvent_.reset();
  userEvent_.reset();
  readerStarted_.reset();
  writerStarted_.reset();
  readerEnded_.reset();
  writerEnded_.reset();
  driverThreadDone_.reset();
  return 0;
}

}  // namespace scpihost

#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "gpibdevicedriver.h"
#include "gpiblibrary.h"
#include "win/event.h"

namespace vond {
class StatusHandler;
}

namespace gpib {

// The GPIB device driver of a board on a real bus, through the GPIB library
// bound by name. It opens board "GPIB0" with the device's addresses and
// settings, keeps the online gate, the addresses and the end-of-string mode
// on the board, and publishes the status byte for serial polls with the
// service request when an enabled bit is set.
//
// Program and response messages do not yet travel over the board: the
// reader only polls the server's events while online, the writer waits for
// the stop event, and the parser reads the end of its input once the driver
// stops.
class HalvernGpibDriver : public vond::GpibDeviceDriver {
 public:
  // True when the server is halting.
  using PollFunction = bool (*)();

  // The stop event and the status handler stay the caller's and must
  // outlive the driver. The library defaults to "GPIB-32.DLL".
  HalvernGpibDriver(int value, win::NamedEvent* driverStop, vond::StatusHandler* statusHandler,
                    PollFunction poll, std::shared_ptr<GpibLibrary> library = nullptr);
  // Waits until both loops have ended.
  ~HalvernGpibDriver() override;

  // Called by the loops once they run.
  void SetThreadHooks(std::function<void()> readerStarted, std::function<void()> writerStarted);

  // --- GPIB device driver ---------------------------------------------------
  bool OpenDevice(const char* boardName, int primaryAddress, int secondaryAddress) override;
  bool SetBusAddress(int primaryAddress, int secondaryAddress) override;
  void SetOnline(bool on) override;
  void SetEndOfString(bool enable, int eosChar, bool binary) override;
  void RunReader() override;
  void RunWriter() override;
  void SetMessageSink(MessageSink sink) override;
  void SetTrace(bool on) override;
  bool IsTracing() override;

  // --- Device operations ----------------------------------------------------
  void DevRead(vond::DriverMsg& message) override;
  void DevReadHighPriority(vond::DriverMsg& message, bool wait) override;
  void DevReadBytes(uint8_t* buffer, int maxLength, int& count, const uint8_t* classTable,
                    unsigned classMask, bool acceptAll, vond::DriverMsg& message) override;
  void DevClearDone() override {}
  bool DevPushBack(const vond::DriverMsg&) override { return true; }
  void DevWrite2(const char* data, int length) override { DevWrite(data, length); }
  void DevWrite(const char*, int) override {}
  void DevSendMessage(const vond::DriverMsg&) override {}
  void DevNotifyQuery(int) override {}
  void DevSetStatusByte(uint16_t stb, uint16_t sre) override;
  bool DevEchoMode() override { return false; }
  int32_t DevCharAttribute() override { return 1; }

  int BoardHandle() const { return board_; }

 private:
  // Waits for the stop event and gives the parser the end of its input.
  void EndOfInput(vond::DriverMsg& message);
  void Trace(const char* text);

  win::NamedEvent* driverStop_;
  vond::StatusHandler* statusHandler_;
  PollFunction poll_;
  std::shared_ptr<GpibLibrary> library_;
  int board_ = -1;
  std::mutex busLock_;
  std::unique_ptr<win::NamedEvent> online_;
  std::atomic<bool> readerRunning_{false};
  std::atomic<bool> writerRunning_{false};
  std::atomic<MessageSink> sink_{nullptr};
  std::atomic<bool> trace_{false};
  std::function<void()> readerStarted_;
  std::function<void()> writerStarted_;
};

}  // namespace gpib

#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "gpiblibrary.h"
#include "queuedgpibdriver.h"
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
// The reader polls the board status: it reads program messages while the
// device is a listener, turns device clear and trigger into driver messages
// and opens the talk window while the device is a talker. The writer sends
// the responses in that window: the data bytes without EOI, then the
// terminating LF alone with EOI.
class HalvernGpibDriver : public QueuedGpibDriver {
 public:
  // True when the server is halting.
  using PollFunction = bool (*)();
  // 66560 bytes read at a time, an appended LF and the terminating NUL.
  static constexpr int32_t kListenRead = 66560;
  static constexpr int32_t kListenBuffer = kListenRead + 2;
  static constexpr int kWriteAttempts = 100;

  // The stop event and the status handler stay the caller's and must
  // outlive the driver. The library defaults to "GPIB-32.DLL".
  HalvernGpibDriver(int value, win::NamedEvent* driverStop, vond::StatusHandler* statusHandler,
                    PollFunction poll, std::shared_ptr<GpibLibrary> library = nullptr);
  // Waits until both loops have ended.
  ~HalvernGpibDriver() override;

  // --- GPIB device driver ---------------------------------------------------
  bool OpenDevice(const char* boardName, int primaryAddress, int secondaryAddress) override;
  bool SetBusAddress(int primaryAddress, int secondaryAddress) override;
  void SetOnline(bool on) override;
  void SetEndOfString(bool enable, int eosChar, bool binary) override;
  void RunReader() override;
  void RunWriter() override;

  // --- Device operations ----------------------------------------------------
  void DevClearDone() override;
  void DevSetStatusByte(uint16_t stb, uint16_t sre) override;

  int BoardHandle() const { return board_; }

 private:
  // One pass of the reader; false when the driver stops.
  bool ReadPass();
  // Waits, with the board idle, until the device is addressed or a bus event
  // comes; false when the driver stops.
  bool IdleUntilAddressed(int& status);
  // Reads one program message while the device is a listener.
  void Listen();
  // Queues the first bytes of the buffer as a chunk and then a trigger; the
  // bytes behind them, up to total, move to the start of the buffer.
  void TriggerAfter(std::unique_ptr<char[]>& buffer, int32_t before, int32_t total);
  // Queues a chunk of the message; the buffer is the chunk's own.
  void QueueChunk(std::unique_ptr<char[]> buffer, int32_t received, bool end);
  // One pass of the writer; false when the driver stops.
  bool WritePass();
  // Sends the bytes without EOI; false when the driver stopped meanwhile.
  bool WriteData(const char* data, int32_t length);
  void WriteEndOfResponse();
  void PostAction(mepe::Action action) override;
  // Trace text that both prefixes follow again.
  void TraceLine(const char* text);
  bool Stopped();

  PollFunction poll_;
  std::shared_ptr<GpibLibrary> library_;
  int board_ = -1;
  std::mutex busLock_;
  std::unique_ptr<win::NamedEvent> online_;
  std::unique_ptr<win::NamedEvent> talk_;
  bool talking_ = false;
  int lastStatus_ = 0;
  std::atomic<bool> readPrefixDue_{true};
  std::atomic<bool> writePrefixDue_{true};
};

}  // namespace gpib

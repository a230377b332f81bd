#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "queuedgpibdriver.h"
#include "win/event.h"
#include "win/pipefile.h"
#include "wirerecord.h"

namespace vond {
class StatusHandler;
}

namespace gpib {

// The GPIB device driver of a bus emulated by another program: program
// messages and bus events come in on "CommandPipe1", responses go out on
// "ResultsPipe1" and status-byte updates on "ControlPipe1". Towards the
// parser it keeps the three message queues, the message exchange control
// and the message-available bit like the board driver.
//
// Three threads use it: the parser (device operations), the reader
// (RunReader) and the writer (RunWriter). Locks, when several are held, are
// taken in the order output, push-back, response, exchange.
// The sizes of the chunks in which incoming data is queued.
inline constexpr int32_t kChunkSizes[4] = {256, 4096, 65536, 262144};

// The next chunk size for a record of total bytes: back to the smallest when
// the record is shorter than the size in use, else one step larger (at most
// the largest). index (0..3) is the size in use and is updated.
int32_t NextChunkSize(int32_t total, int32_t& index);

class VirtualGpibDriver : public QueuedGpibDriver {
 public:
  using PollFunction = void (*)();

  // Creates the queues and the channels "CommandPipe1", "ControlPipe1" and
  // "ResultsPipe1" in that order. The stop event and the status handler stay
  // the caller's and must outlive the driver.
  VirtualGpibDriver(int value, win::NamedEvent* driverStop, vond::StatusHandler* statusHandler,
                    PollFunction poll);
  // Aborts the channels, waits at most 10 s for both loops to end, then
  // empties the queues.
  ~VirtualGpibDriver() override;

  // --- GPIB device driver ---------------------------------------------------
  bool OpenDevice(const char* boardName, int primaryAddress, int secondaryAddress) override;
  bool SetBusAddress(int primaryAddress, int secondaryAddress) override;
  void SetOnline(bool on) override;
  void SetEndOfString(bool enable, int eosChar, bool binary) override;
  void RunReader() override;
  void RunWriter() override;
  // Called by the writer each time it finds "Output" empty, right before it
  // clears message available; set before the loops start (a test commits a
  // response there, the moment a commit from the parser can meet it).
  void SetOutputFoundEmptyHook(std::function<void()> hook) { outputFoundEmpty_ = std::move(hook); }

  // --- Device operations ----------------------------------------------------
  void DevClearDone() override;
  void DevSetStatusByte(uint16_t stb, uint16_t sre) override;

 private:
  enum class Loop { kContinue, kStop };

  Loop ReadStep();
  Loop WriteStep();
  // Sends a response message, its bytes and the final line feed, once the
  // controller asks to read.
  Loop SendResponse(const OutputEntry& taken);
  void ReadDataRecord(const WireRecord& header, Loop& loop);
  void TalkWindow(bool open);

  // Posts a query error or deadlock for the parser; also drops the
  // responses waiting in "Output".
  void PostAction(mepe::Action action) override;

  bool SendRecord(int32_t kind, int32_t value, const char* data, int32_t length, int32_t flag);
  void WriteChannel(win::Pipefile& channel, const void* data, size_t length);

  PollFunction poll_;

  std::mutex outputLock_;
  std::mutex controlLock_;
  std::mutex responseLock_;
  std::mutex channelWriteLock_;

  std::unique_ptr<win::NamedEvent> talkRequest_;
  std::atomic<bool> talkFlag_{false};
  int primaryAddress_ = 0;
  int secondaryAddress_ = 0;
  int eosChar_ = 10;
  std::unique_ptr<win::Pipefile> commandPipe_;
  std::unique_ptr<win::Pipefile> controlPipe_;
  std::unique_ptr<win::Pipefile> resultsPipe_;
  std::function<void()> outputFoundEmpty_;
  bool responseComplete_ = false;
  int32_t chunkIndex_ = 0;
};

}  // namespace gpib

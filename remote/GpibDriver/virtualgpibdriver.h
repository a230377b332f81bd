#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "gpibdevicedriver.h"
#include "ipqueue.h"
#include "mepe.h"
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

class VirtualGpibDriver : public vond::GpibDeviceDriver {
 public:
  using PollFunction = void (*)();
  static constexpr int32_t kQueueCapacity = 256;

  // Creates the queues and the channels "CommandPipe1", "ControlPipe1" and
  // "ResultsPipe1" in that order. The stop event and the status handler stay
  // the caller's and must outlive the driver.
  VirtualGpibDriver(int value, win::NamedEvent* driverStop, vond::StatusHandler* statusHandler,
                    PollFunction poll);
  // Aborts the channels, waits at most 10 s for both loops to end, then
  // empties the queues.
  ~VirtualGpibDriver() override;

  // Called by the loops once they run (the server counts its started threads).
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
  void DevClearDone() override;
  bool DevPushBack(const vond::DriverMsg& message) override;
  void DevWrite2(const char* data, int length) override;
  void DevWrite(const char* data, int length) override;
  void DevSendMessage(const vond::DriverMsg& message) override;
  void DevNotifyQuery(int selector) override;
  void DevSetStatusByte(uint16_t stb, uint16_t sre) override;
  bool DevEchoMode() override { return false; }
  int32_t DevCharAttribute() override { return 1; }

  // The message exchange control, for inspection.
  Mepe& Exchange() { return mepe_; }

 private:
  // The program message entry being read byte by byte.
  struct PartialEntry {
    vond::DriverMsg message;
    std::unique_ptr<char[]> data;
    int32_t length = 0;
    int32_t cursor = 0;
    bool end = false;
    bool active = false;
    int32_t Left() const { return length - cursor; }
  };

  enum class Loop { kContinue, kStop };

  Loop ReadStep();
  Loop WriteStep();
  void ReadDataRecord(const WireRecord& header, Loop& loop);
  void DeviceClear();
  void TalkWindow(bool open);

  // Gives an event to the exchange control and posts its action; call with
  // the exchange lock held.
  void GiveEvent(int32_t event);
  // Posts a query error or deadlock for the parser; also drops the
  // responses waiting in "Output".
  void PostAction(mepe::Action action);
  // Empties "Output" and clears message available.
  void DiscardOutput();

  void WaitForInput();
  bool InputWaiting();  // with the push-back lock held
  void NormalInput(vond::DriverMsg& message);
  // Takes the next entry into the partial slot; false when there was none.
  // With the push-back lock held.
  bool LoadEntry(vond::DriverMsg& message);
  // Copies bytes of the partial entry; true when the read should stop.
  bool BulkBytes(uint8_t* buffer, int maxLength, int& count, const uint8_t* classTable,
                 unsigned classMask, bool acceptAll, vond::DriverMsg& message);
  void EndPartial();
  // Ends an entry without bytes left: its own message, END when it carried
  // END.
  void EndWithOwnMessage(vond::DriverMsg& message);
  void MakeRoomInOutput();
  void PutEof();

  bool SendRecord(int32_t kind, int32_t value, const char* data, int32_t length, int32_t flag);
  void WriteChannel(win::Pipefile& channel, const void* data, size_t length);
  void SetMessageAvailable(bool on);

  win::NamedEvent* driverStop_;
  vond::StatusHandler* statusHandler_;
  PollFunction poll_;
  Ipqueue loPriIn_;
  Ipqueue hiPriIn_;
  Ipqueue output_;
  Mepe mepe_;

  std::mutex outputLock_;
  std::mutex pushBackLock_;
  std::mutex exchangeLock_;
  std::mutex controlLock_;
  std::mutex responseLock_;
  std::mutex channelWriteLock_;
  // Counts the discards of "Output"; taken with the entry under the lock.
  std::mutex discardLock_;
  std::atomic<uint32_t> outputEpoch_{0};
  // The entries with response bytes in "Output"; changed under the lock.
  std::atomic<int32_t> outputData_{0};

  std::unique_ptr<win::NamedEvent> clearRequest_;
  std::unique_ptr<win::NamedEvent> talkRequest_;
  std::atomic<bool> talkFlag_{false};
  PartialEntry partial_;
  std::optional<vond::DriverMsg> pushedBack_;
  std::atomic<int32_t> clearPending_{0};
  std::atomic<bool> readerRunning_{false};
  std::atomic<bool> writerRunning_{false};
  std::atomic<MessageSink> sink_{nullptr};
  std::atomic<bool> trace_{false};
  int primaryAddress_ = 0;
  int secondaryAddress_ = 0;
  int eosChar_ = 10;
  std::unique_ptr<win::Pipefile> commandPipe_;
  std::unique_ptr<win::Pipefile> controlPipe_;
  std::unique_ptr<win::Pipefile> resultsPipe_;
  std::atomic<bool> aborted_{false};
  bool responseComplete_ = false;
  int32_t chunkIndex_ = 0;
  std::function<void()> readerStarted_;
  std::function<void()> writerStarted_;
};

}  // namespace gpib

#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "gpibdevicedriver.h"
#include "ipqueue.h"
#include "mepe.h"
#include "win/event.h"

namespace vond {
class StatusHandler;
}

namespace gpib {

// The parser's side of a GPIB device driver, shared by the board driver and
// the virtual link: the three message queues ("LoPriIn" for program message
// bytes and bus events in order, "HiPriIn" for events that overtake them,
// "Output" for responses), the message exchange control, the partially read
// input entry with push-back, and the message-available bit.
//
// The bus threads of the derived driver fill "LoPriIn" and "HiPriIn" and
// drain "Output"; the parser thread calls the device operations.
//
// A response message leaves whole or not at all. Its bytes are held on the
// parser's side until the processor ends the response (which it does only
// after it has told the exchange control that the program message was
// parsed to its end), so an interrupted query is decided before the first
// byte is queued. The whole message then goes into "Output" as one entry
// (the bytes with the end-of-response message), or nowhere when an exchange
// error or a device clear came meanwhile. Bytes written while such an error
// waits for the parser (a late answer of an interrupted query) are dropped
// as they arrive.
class QueuedGpibDriver : public vond::GpibDeviceDriver {
 public:
  static constexpr int32_t kQueueCapacity = 256;

  // The stop event and the status handler stay the caller's and must
  // outlive the driver.
  QueuedGpibDriver(int value, win::NamedEvent* driverStop, vond::StatusHandler* statusHandler);

  // Called by the loops once they run (the server counts its started threads).
  void SetThreadHooks(std::function<void()> readerStarted, std::function<void()> writerStarted);
  // Counts both loops as running before their threads begin, so that a
  // driver destroyed before then still waits for them. Call right before
  // starting the threads that run RunReader and RunWriter.
  void ExpectLoops();

  // --- Device operations ----------------------------------------------------
  void DevRead(vond::DriverMsg& message) override;
  void DevReadHighPriority(vond::DriverMsg& message, bool wait) override;
  void DevReadBytes(uint8_t* buffer, int maxLength, int& count, const uint8_t* classTable,
                    unsigned classMask, bool acceptAll, vond::DriverMsg& message) override;
  bool DevPushBack(const vond::DriverMsg& message) override;
  void DevWrite2(const char* data, int length) override;
  void DevWrite(const char* data, int length) override;
  void DevSendMessage(const vond::DriverMsg& message) override;
  void DevNotifyQuery(int selector) override;
  bool DevEchoMode() override { return false; }
  int32_t DevCharAttribute() override { return 1; }

  // The message exchange control, for inspection.
  Mepe& Exchange() { return mepe_; }

 protected:
  // An entry of "Output" as the writer takes it.
  struct OutputEntry {
    IpqueueEntry entry;
    // The count of discards of "Output" when it was taken.
    uint32_t epoch = 0;
  };

  // Index of the event that ended the wait.
  static size_t WaitAny(std::initializer_list<win::NamedEvent*> events);

  // Gives an event to the exchange control and posts its action; call with
  // the exchange lock held.
  void GiveEvent(int32_t event);
  // Tells the parser of an exchange error (query error or deadlock).
  virtual void PostAction(mepe::Action action) = 0;
  // Starts clearing and queues the action's message in "HiPriIn"; first
  // empties "Output" and sets the query error bit when asked.
  void PostExchangeError(mepe::Action action, bool dropOutput, bool queryError);
  // Empties "Output" and clears message available.
  void DiscardOutput();
  // Drops the bytes of the response being formatted; called by the parser
  // when it is done clearing (DevClearDone).
  void DropHeldResponse();
  void SetMessageAvailable(bool on);
  // Clears message available unless "Output" holds a response. The test and
  // the clear run under the discard lock, as the commit's put and set do, so
  // a response committed between them keeps its bit.
  void ClearMessageAvailableUnlessQueued();
  // Sets the query error bit of the standard event status register.
  void SetQueryError();
  // Sets or clears the clearing state that makes the writer drop output.
  void SetClearing(bool on);

  // Queues a chunk of program message bytes; end when it ends with END.
  // Tells the exchange control first; waits while "LoPriIn" is full.
  void QueueInput(std::unique_ptr<char[]> data, int32_t length, bool end);
  // Queues a trigger in order with the program message bytes.
  void QueueTrigger();
  // The controller's device clear: drops the input and the output and tells
  // the parser ahead of any further input.
  void DeviceClear();

  // The head of "Output"; false when it was empty.
  bool TakeOutput(OutputEntry& taken);
  // Carries out an "Output" message that needs no bus traffic (query errors,
  // device clear, the marker loop-back); false for any other kind.
  bool ApplyOutputMessage(const vond::DriverMsg& message);
  // True when "Output" was discarded after the entry was taken.
  bool Discarded(const OutputEntry& taken) const { return outputEpoch_ != taken.epoch; }

  win::NamedEvent* driverStop_;
  vond::StatusHandler* statusHandler_;
  Ipqueue loPriIn_;
  Ipqueue hiPriIn_;
  Ipqueue output_;
  Mepe mepe_;
  std::mutex exchangeLock_;
  // Set while output is being discarded after a device clear or an exchange
  // error, until the parser is done clearing.
  std::unique_ptr<win::NamedEvent> clearRequest_;
  // Set whenever no clearing is under way, so a wait for its end needs no polling.
  std::unique_ptr<win::NamedEvent> clearEnded_;
  std::atomic<int32_t> clearPending_{0};
  // The entries with response bytes in "Output"; changed under the discard lock.
  std::atomic<int32_t> outputData_{0};
  // The driver has stopped: reads give the end of input.
  std::atomic<bool> aborted_{false};
  std::atomic<bool> readerRunning_{false};
  std::atomic<bool> writerRunning_{false};
  std::function<void()> readerStarted_;
  std::function<void()> writerStarted_;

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
  // Queues the held response as one "Output" entry ending the response
  // message; drops it instead when clearing started since (an exchange
  // error or a device clear the parser has not handled yet).
  void CommitResponse(const vond::DriverMsg& end);

  std::mutex pushBackLock_;
  // Counts the discards of "Output"; taken with the entry under the lock.
  std::mutex discardLock_;
  std::atomic<uint32_t> outputEpoch_{0};
  PartialEntry partial_;
  std::optional<vond::DriverMsg> pushedBack_;
  // The bytes of the response message being formatted; parser thread only.
  std::string heldResponse_;
  bool responseHeld_ = false;
};

}  // namespace gpib

#pragma once

#include <cstdint>
#include <mutex>

#include "eeinfo.h"
#include "eeinfoq.h"
#include "intset.h"
#include "statusbytesink.h"
#include "statusreg.h"

namespace vond {

// The status structure of the server: the QUEStionable, OPERation, standard
// event status and status byte registers, the error/event queue and the list
// of codes that may enter it. One lock serialises the driver thread, the GPIB
// drivers' threads and the scripts' control thread. Every operation that can
// change the status byte ends by telling the sink, but only when the status
// byte's condition or enable really changed.
class StatusHandler {
 public:
  // Register numbers used by every caller.
  enum Register : int32_t {
    kQuestionable = 0,
    kOperation = 1,
    kStandardEvent = 2,
    kStatusByte = 3,
  };
  // Bits of the status byte.
  enum StatusByteBit : int32_t {
    kUserEventBit = 0,
    kErrorQueueBit = 2,
    kQuestionableSummaryBit = 3,
    kMessageAvailableBit = 4,
    kEventStatusBit = 5,
    kMasterSummaryBit = 6,
    kOperationSummaryBit = 7,
  };
  static constexpr int32_t kQueueCapacity = 32;
  static constexpr int32_t kEnableListCapacity = 32;
  static constexpr int32_t kNoBit = -1;

  // The enables of the standard event status register and of the status
  // byte start at 0, those of OPERation and QUEStionable at 0x7fff.
  StatusHandler();
  StatusHandler(const StatusHandler&) = delete;
  StatusHandler& operator=(const StatusHandler&) = delete;

  // *CLS: empties the queue; condition and event of every register become
  // 0, but message available (status byte bit 4), which belongs to the
  // output queue, stays.
  void Clear(StatusByteSink& sink);
  // :STATus:PRESet: OPERation and QUEStionable enable 0, PTR 0x7fff, NTR 0;
  // the enable list becomes -499..-100.
  void Preset(StatusByteSink& sink);
  void SetConditionBit(int32_t reg, int32_t bit, StatusByteSink& sink);
  void ClearConditionBit(int32_t reg, int32_t bit, StatusByteSink& sink);
  // Reading the standard event status register this way also clears it.
  uint16_t ReadCondition(int32_t reg, StatusByteSink& sink);
  // Reads and clears the event.
  uint16_t ReadEvent(int32_t reg, StatusByteSink& sink);
  uint16_t GetEnable(int32_t reg);
  // The status byte register drops bit 6 of the value.
  void SetEnable(int32_t reg, uint16_t value, StatusByteSink& sink);
  uint16_t GetPtr(int32_t reg);
  void SetPtr(int32_t reg, uint16_t value);
  uint16_t GetNtr(int32_t reg);
  void SetNtr(int32_t reg, uint16_t value);
  void SetErrorEnableList(const IntSet& list);

  // Records an error (a kind-1 record): sets the standard event bit of its
  // class and queues it when the enable list holds its code.
  void PushError(const EeInfo& error, StatusByteSink& sink);
  // The oldest queued entry, or code 0 when the queue is empty.
  void PopError(EeRecord& out, StatusByteSink& sink);
  int32_t ErrorCount();

  // False for execution errors (-200..-299) and device-dependent errors
  // (-300..-399 but -350), after which the next message unit is processed;
  // true for every other error.
  static bool SkipsRestOfMessage(const EeInfo& error);
  // The standard event status bit that an error/event code sets, or kNoBit.
  static int32_t EsrBitForCode(int32_t code);

  void CheckInvariants();

 private:
  StatusReg& Reg(int32_t reg);
  // Runs operation under the lock.
  template <class Operation>
  auto Locked(Operation operation);
  // Runs operation under the lock and then tells the sink when the status
  // byte changed.
  template <class Operation>
  auto Changing(StatusByteSink& sink, Operation operation);
  void BeginOperation() const;
  void Notify(StatusByteSink& sink);
  void UpdateQueueBit(StatusByteSink& sink);
  void PresetEnableList();

  EeInfoQueue queue_;
  StatusByteReg statusByte_;
  StatusReg questionable_;
  StatusReg operation_;
  StatusReg standardEvent_;
  IntSet enableList_;
  std::mutex lock_;
};

}  // namespace vond

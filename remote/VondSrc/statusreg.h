#pragma once

#include <cstdint>

namespace vond {

// One 15-bit status register of IEEE 488.2 / SCPI: condition, transition
// filters, event and enable. Whenever its event or enable changes it reports
// (event AND enable) != 0 as the summary bit of its parent register.
class StatusReg {
 public:
  static constexpr uint16_t kAllBits = 0x7fff;
  static constexpr int32_t kHighestBit = 14;

  // No parent; condition and event 0; filters and enable 0x7fff.
  StatusReg() = default;
  // Reports its summary into bit summaryBit (0..14) of parent.
  StatusReg(StatusReg* parent, int32_t summaryBit);
  StatusReg(const StatusReg&) = delete;
  StatusReg& operator=(const StatusReg&) = delete;
  virtual ~StatusReg() = default;

  // condition := 0, event := 0; enable and filters stay.
  virtual void Clear();
  // A rising condition bit that passes the positive filter sets its event bit.
  virtual void SetConditionBit(int32_t bit);
  // A falling condition bit that passes the negative filter clears its event bit.
  virtual void ClearConditionBit(int32_t bit);
  virtual void SetEnable(uint16_t value);
  virtual void SetEnableBit(int32_t bit);
  virtual void ClearEnableBit(int32_t bit);

  // The event before clearing it.
  uint16_t ReadAndClearEvent();
  // The filters only store the value: the event is not touched.
  void SetPtr(uint16_t value);
  void SetNtr(uint16_t value);

  uint16_t GetCondition() const { return condition_; }
  uint16_t GetEvent() const { return event_; }
  uint16_t GetPtr() const { return ptr_; }
  uint16_t GetNtr() const { return ntr_; }
  uint16_t GetEnable() const { return enable_; }

  void CheckInvariants() const;

 protected:
  static uint16_t BitMask(int32_t bit);
  static void CheckValue(uint16_t value);
  // Condition and event keep only the bits of kept; then the summary.
  void ClearAllBut(uint16_t kept);
  void UpdateSummary();
  void SetParent(StatusReg* parent, int32_t summaryBit);

 private:
  StatusReg* parent_ = nullptr;
  int32_t summaryBit_ = 0;
  uint16_t condition_ = 0;
  uint16_t event_ = 0;
  uint16_t ptr_ = kAllBits;
  uint16_t ntr_ = kAllBits;
  uint16_t enable_ = kAllBits;
};

// The status byte register: its own parent, with the master summary (MSS) in
// bit 6 of its condition. Its enable is the service request enable, which
// never holds bit 6. Notes whether its condition or enable changed.
class StatusByteReg : public StatusReg {
 public:
  static constexpr int32_t kMasterSummaryBit = 6;

  StatusByteReg();

  void Clear() override;
  void SetConditionBit(int32_t bit) override;
  void ClearConditionBit(int32_t bit) override;
  void SetEnable(uint16_t value) override;
  void SetEnableBit(int32_t bit) override;
  void ClearEnableBit(int32_t bit) override;
  // Clear, but the bits of kept stay as they are.
  void ClearKeeping(uint16_t kept);

  bool HasChanged() const { return conditionChanged_ || enableChanged_; }
  void ResetChanged();

 private:
  template <class Operation>
  void WatchCondition(Operation operation);
  template <class Operation>
  void WatchEnable(Operation operation);

  bool conditionChanged_ = false;
  bool enableChanged_ = false;
};

}  // namespace vond

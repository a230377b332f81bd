#pragma once

#include <cstdint>

namespace driver {

// The run operations that callers start by name.
enum class RunOperation { Start, Stop, Abort, Next, StartAgain, Init };

// What the board model asks of the acquisition run: its operations, its start
// flag and its status word. The run state machine implements it; until one is
// attached the run commands change nothing.
class RunControl {
 public:
  // Status word bits that callers set by name.
  static constexpr uint16_t kContinuousFlag = 1024;
  static constexpr uint16_t kContSingleFlag = 2048;

  virtual ~RunControl() = default;
  virtual void Operate(RunOperation operation) = 0;
  virtual bool StartFlag() const = 0;
  virtual uint16_t StatusWord() const = 0;
  virtual void SetStatusFlag(uint16_t flag, bool on) = 0;
};

}  // namespace driver

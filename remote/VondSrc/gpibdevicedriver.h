#pragma once

#include <atomic>
#include <cstring>

#include "devicedriver.h"

namespace vond {

// The interface that both GPIB device drivers (the board driver and the
// virtual link) implement on top of the device operations: attaching to the
// bus, addresses, the online gate, end-of-string handling, the bodies of the
// reader and writer threads, and tracing.
class GpibDeviceDriver : public DeviceDriver {
 public:
  // Trace output: a text and its length.
  using MessageSink = void (*)(const char* text, int length);

  explicit GpibDeviceDriver(int value) : DeviceDriver(value) {}

  // Attaches to the bus; a negative address is left unchanged.
  virtual bool OpenDevice(const char* boardName, int primaryAddress, int secondaryAddress) = 0;
  // Changes the addresses; a negative one is left unchanged.
  virtual bool SetBusAddress(int primaryAddress, int secondaryAddress) = 0;
  // Opens or closes the gate that both I/O threads wait on.
  virtual void SetOnline(bool on) = 0;
  virtual void SetEndOfString(bool enable, int eosChar, bool binary) = 0;
  // Bodies of the input and output threads; return when the driver halts.
  virtual void RunReader() = 0;
  virtual void RunWriter() = 0;
  // A null sink also switches tracing off.
  void SetMessageSink(MessageSink sink) {
    sink_ = sink;
    if (!sink) trace_ = false;
  }
  void SetTrace(bool on) { trace_ = on; }
  bool IsTracing() const { return trace_; }

 protected:
  // Gives the text to the sink while tracing is on.
  void TraceText(const char* text, int length) {
    MessageSink sink = sink_;
    if (trace_ && sink) sink(text, length);
  }
  void TraceText(const char* text) { TraceText(text, static_cast<int>(std::strlen(text))); }

 private:
  std::atomic<MessageSink> sink_{nullptr};
  std::atomic<bool> trace_{false};
};

}  // namespace vond

#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "devicedriver.h"

namespace vondtest {

// A device driver over scripted input that records everything it is asked to
// do. Normal input is a queue of messages; high-priority input overtakes it.
// Markers sent to it come back on its high-priority input at once, as a bus
// device's writer does when its output reaches them. When the script runs
// dry it answers end of file, so that it never delivers an empty message.
class ScriptedDevice : public vond::DeviceDriver {
 public:
  ScriptedDevice() : DeviceDriver(7) {}

  // Each byte as a character with this origin code.
  void FeedText(const std::string& text, int32_t origin = vond::DriverMsg::kPlainByte) {
    for (unsigned char c : text) {
      vond::DriverMsg message;
      message.SetChar(c, origin);
      input.push_back(message);
    }
  }
  void FeedEvent(int32_t kind) { input.push_back(vond::DriverMsg::MakeEvent(kind)); }
  void FeedMarker(int32_t value) {
    vond::DriverMsg message;
    message.SetMarker(value);
    input.push_back(message);
  }
  void FeedHighPriority(int32_t kind) { highPriority.push_back(vond::DriverMsg::MakeEvent(kind)); }

  std::deque<vond::DriverMsg> input;
  std::deque<vond::DriverMsg> highPriority;
  std::vector<vond::DriverMsg> pushedBack;
  bool acceptPushBack = true;
  bool deliverEmpty = false;
  bool echoMode = false;

  std::string written;        // DevWrite
  std::string written2;       // DevWrite2
  std::string output;         // both, in call order
  std::vector<int32_t> sent;  // kinds of DevSendMessage, in order
  std::vector<int> notifications;
  int clearDoneCount = 0;
  int statusByte = -1;
  int serviceRequestEnable = -1;
  int32_t charAttribute = 1;
  int readHighPriorityWaits = 0;
  int readHighPriorityPolls = 0;  // looks without waiting
  // Called after every write, as a bus driver queues response data.
  std::function<void()> onWrite;

  void DevRead(vond::DriverMsg& message) override {
    if (deliverEmpty) {
      message = vond::DriverMsg();
      return;
    }
    if (!highPriority.empty()) {
      message = highPriority.front();
      highPriority.pop_front();
    } else if (!pushedBack.empty()) {
      message = pushedBack.back();
      pushedBack.pop_back();
    } else if (!input.empty()) {
      message = input.front();
      input.pop_front();
    } else {
      message = vond::DriverMsg::MakeEvent(vond::DriverMsg::kEndOfFile);
    }
  }
  void DevReadHighPriority(vond::DriverMsg& message, bool wait) override {
    ++(wait ? readHighPriorityWaits : readHighPriorityPolls);
    message = vond::DriverMsg();
    if (!highPriority.empty()) {
      message = highPriority.front();
      highPriority.pop_front();
    }
  }
  void DevReadBytes(uint8_t* buffer, int maxLength, int& count, const uint8_t* classTable,
                    unsigned classMask, bool acceptAll, vond::DriverMsg& message) override {
    count = 0;
    while (count < maxLength) {
      DevRead(message);
      if (!message.IsChar()) return;
      if (!acceptAll && (classTable[message.GetByte()] & classMask) == 0) return;
      buffer[count++] = message.GetByte();
      message.SetKind(vond::DriverMsg::kEmpty);
    }
  }
  void DevClearDone() override { ++clearDoneCount; }
  bool DevPushBack(const vond::DriverMsg& message) override {
    if (!acceptPushBack) return false;
    pushedBack.push_back(message);
    return true;
  }
  void DevWrite2(const char* data, int length) override {
    written2.append(data, length);
    output.append(data, length);
    if (onWrite) onWrite();
  }
  void DevWrite(const char* data, int length) override {
    written.append(data, length);
    output.append(data, length);
    if (onWrite) onWrite();
  }
  void DevSendMessage(const vond::DriverMsg& message) override {
    sent.push_back(message.Kind());
    if (message.IsMarker()) highPriority.push_back(message);
  }
  void DevNotifyQuery(int selector) override { notifications.push_back(selector); }
  void DevSetStatusByte(uint16_t stb, uint16_t sre) override {
    statusByte = stb;
    serviceRequestEnable = sre;
  }
  bool DevEchoMode() override { return echoMode; }
  int32_t DevCharAttribute() override { return charAttribute; }
};

}  // namespace vondtest

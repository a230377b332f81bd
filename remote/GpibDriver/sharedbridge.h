#pragma once

// The bridge between the remote-control server and the measurement scripts:
// binds the channel library qvShared at run time, sends the forwarding
// handlers' requests on channel 0, waits for and checks the scripts'
// answers (channel 1 status, channel 2 results, channel 4 FETCh/READ data),
// and applies the scripts' control messages (channel 6). Also holds the two
// FORMat settings that shape FETCh and READ data.
//
// Requests are made from the driver thread only, one at a time; the three
// listener threads fill their buffers and then signal it.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tavik/shared_message.h"

namespace win {
class NamedEvent;
}

namespace vond {

class DtoList;
class EeInfo;
class StatusByteSink;
class StatusHandler;

// What the bridge needs of the server; the server fills them before it opens
// the bridge.
struct BridgeHooks {
  // Asks the server to end (the scripts' zero CommandResult).
  std::function<void()> requestShutdown;
  // A control message of kind 1.
  std::function<void(int32_t)> setPrimaryAddress;
};

// Takes the scripts' place behind the bridge in tests and benchmarks: each
// request is handed over at once, on the requesting thread, instead of
// going out on the channels.
class ScriptsStandIn {
 public:
  virtual ~ScriptsStandIn() = default;
  // One request record as it would go out on channel 0. Answers the
  // CommandStatus word (0: accepted); for an accepted query, answer receives
  // the record the scripts would write back: the CommandResult, or for FETCh
  // and READ the QueryResponse.
  virtual int32_t Take(const uint8_t* request, std::size_t length, std::vector<uint8_t>& answer) = 0;
};

class SharedBridge {
 public:
  static constexpr int32_t kSystemError = -310;
  static constexpr std::size_t kStatusBufferSize = 144;
  static constexpr std::size_t kResultBufferSize = tavik::kRequestCapacity;
  static constexpr std::size_t kResponseBufferSize = 8388608;
  static constexpr std::size_t kControlBufferSize = 1024;
  static constexpr int32_t kQueryOffset = 100000;
  // An AskString answer holds at most this many characters and the NUL.
  static constexpr std::size_t kTextBufferSize = 1024;

  enum ByteOrder : int32_t { kNormal = 0, kSwapped = 1 };
  enum DataFormat : int32_t { kReal32 = 1, kReal64 = 2 };

  SharedBridge();
  ~SharedBridge();
  SharedBridge(const SharedBridge&) = delete;
  SharedBridge& operator=(const SharedBridge&) = delete;

  // The server's own bridge.
  static SharedBridge& Instance();

  void SetHooks(BridgeHooks hooks);
  // Publishes (or withdraws, with nulls) the status handler and the driver
  // that receives the status byte; control messages of kinds 2 and 3 act
  // through them.
  void PublishStatusHandler(StatusHandler* status, StatusByteSink* sink);
  // The folder qvShared is loaded from; by default the program's own folder.
  void SetLibraryFolder(std::string folder);

  // Loads qvShared and binds its seven functions; false (nothing kept) when
  // the library or a name is missing.
  bool LoadSharedLibrary();
  bool OpenSharedChannels(bool deviceOpened);
  void CloseSharedChannels();
  // Routes every request to standIn until it is withdrawn with null; refused
  // (false) while the channels are open. The stand-in must outlive its use.
  bool AttachStandIn(ScriptsStandIn* standIn);
  // The server halts: a pending or later request ends with -310, the
  // listener threads stop waiting for the scripts.
  void Halt();
  bool IsOpen() const { return open_.load(); }
  // How many of the three listener threads still run.
  int32_t RunningListeners() const { return listeners_.load(); }

  // Requests: 0 when the scripts accepted, else the error.
  int32_t SendIntegers(int32_t id, int32_t count, const int32_t* values);
  int32_t SendIntegerItemsAndKeyword(int32_t id, int32_t count, const int32_t* values, int32_t keyword);
  int32_t SendIntegersKeywordAndDoubles(int32_t id, int32_t count, const int32_t* values, int32_t keyword,
                                        int32_t n, const double* doubles);
  int32_t SendIntegerItemsAndStrings(int32_t id, int32_t count, const int32_t* values, int32_t n,
                                     const char* const* texts);
  int32_t SendIntegersStringAndDouble(int32_t id, int32_t count, const int32_t* values, const char* text,
                                      double value);
  int32_t SendIntegerDoublePair(int32_t id, int32_t count, const int32_t* values, int32_t integer,
                                double value);
  // n double items and nothing else.
  int32_t SendDoubles(int32_t id, int32_t n, const double* values);

  // Sends a query (id + 100000) with the integers, a keyword item (NONE for
  // keyword < 0) and an optional text, and waits for its CommandResult.
  int32_t QueryWithKeyword(int32_t id, int32_t count, const int32_t* values, int32_t keyword,
                           const char* text);
  int32_t AskIntegers(int32_t id, int32_t count, const int32_t* values, int32_t n, int32_t* out);
  int32_t AskIntegersWithKeyword(int32_t id, int32_t count, const int32_t* values, int32_t keyword, int32_t n,
                                 int32_t* out);
  int32_t AskDouble(int32_t id, int32_t count, const int32_t* values, double& out);
  int32_t AskDoubleWithKeyword(int32_t id, int32_t count, const int32_t* values, int32_t keyword, double& out);
  // out holds kTextBufferSize bytes; a longer answer is refused with -223.
  int32_t AskString(int32_t id, int32_t count, const int32_t* values, char* out);
  int32_t AskDoubleWithString(int32_t id, int32_t count, const int32_t* values, const char* text, double& out);
  int32_t AskStringWithString(int32_t id, int32_t count, const int32_t* values, const char* text, char* out);
  int32_t AskStringList(int32_t id, int32_t max, std::vector<std::string>& out);
  // n is the result's item count; answers the CommandResult's word1.
  int32_t AskItemCount(int32_t id, int32_t count, const int32_t* values, int32_t& n);
  // The 8-byte value fields of result items first..first+n-1, unchecked.
  int32_t CopyResultValues(int32_t first, std::array<uint8_t, 8>* values, int32_t n);
  // A FETCh or READ query: the QueryResponse items become response values.
  int32_t QueryResponseData(int32_t id, int32_t count, const int32_t* values, DtoList& responses,
                            EeInfo& result);

  void SetByteOrder(int32_t order) { byteOrder_ = order; }
  int32_t GetByteOrder() const { return byteOrder_; }
  void SetDataFormat(int32_t format) { dataFormat_ = format; }
  int32_t GetDataFormat() const { return dataFormat_; }

  // selector 0 OPERation, 1 QUEStionable, 2 standard event status, 3 status
  // byte; mask bits 0..14 set or clear the condition bit from values.
  void ApplyStatusBits(int32_t selector, int32_t values, int32_t mask);

 private:
  struct Library;
  struct Events;

  // Sends the first length bytes of the request buffer; the CommandStatus.
  int32_t SendRequest(std::size_t length);
  int32_t SendBuilt(tavik::SharedMessageBuilder& builder);
  void StartRequest(tavik::SharedMessageBuilder& builder, int32_t word0, int32_t count, const int32_t* values);
  // Waits for the CommandResult (or with response the QueryResponse), or
  // the halt; false on the halt.
  bool WaitArrived(bool response);
  // The current CommandResult, with at least n items; else -230.
  int32_t OpenResult(tavik::SharedMessageReader& reader, int32_t n) const;
  int32_t AskTextInto(int32_t status, char* out);

  void ResultChannelThread();
  void ResponseChannelThread();
  void ControlChannelThread();
  // After a failed wait: true when the thread must end.
  bool EndAfterFailedWait();
  void WriteEmpty(int32_t channel);

  ScriptsStandIn* standIn_ = nullptr;
  std::vector<uint8_t> standInAnswer_;
  std::unique_ptr<Library> lib_;
  std::unique_ptr<Events> events_;
  std::string folder_;
  BridgeHooks hooks_;
  std::mutex statusLock_;
  StatusHandler* status_ = nullptr;
  StatusByteSink* sink_ = nullptr;

  std::vector<uint8_t> request_;
  std::vector<uint8_t> statusRecord_;
  std::vector<uint8_t> result_;
  std::vector<uint8_t> response_;
  std::vector<uint8_t> control_;
  std::size_t resultLength_ = 0;
  std::size_t responseLength_ = 0;

  int32_t byteOrder_ = kNormal;
  int32_t dataFormat_ = kReal32;
  std::atomic<bool> controlGate_{false};
  std::atomic<bool> open_{false};
  std::atomic<bool> closing_{false};
  std::atomic<bool> halted_{false};
  std::atomic<int32_t> listeners_{0};
  std::thread resultThread_;
  std::thread responseThread_;
  std::thread controlThread_;
};

// Reverses the width bytes of each of n elements, in place.
void SwapElementBytes(uint8_t* data, int32_t width, std::size_t n);
// n float64 values become float32 in place, element i at bytes 4i..4i+3;
// front to back, so no value is overwritten before it is read. Any alignment.
void DoublesToFloats(uint8_t* data, std::size_t n);

}  // namespace vond

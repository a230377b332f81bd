#include "sharedbridge.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <utility>

#include "blockdto.h"
#include "dtolist.h"
#include "eeinfo.h"
#include "numericdto.h"
#include "statushand.h"
#include "stringdto.h"
#include "win/event.h"
#include "win/library.h"

namespace vond {
namespace {

using tavik::SharedMessageBuilder;
using tavik::SharedMessageReader;

constexpr win::DWORD kThreadBoundMs = 10000;
// A wait that failed for no reason is tried again after this pause.
constexpr auto kRetryPause = std::chrono::milliseconds(10);

constexpr int32_t kRequestChannel = 0;
constexpr int32_t kStatusChannel = 1;
constexpr int32_t kResultChannel = 2;
constexpr int32_t kResultAckChannel = 3;
constexpr int32_t kResponseChannel = 4;
constexpr int32_t kResponseAckChannel = 5;
constexpr int32_t kControlChannel = 6;
constexpr int32_t kControlAckChannel = 7;
// Only the server waits on these: a break on them never takes a record from
// the scripts.
constexpr int32_t kServerWaitChannels[] = {kStatusChannel, kResultChannel, kResponseChannel, kControlChannel};

constexpr int32_t kStatusRegisterOf[] = {1, 0, 2, 3};  // by control selector

std::string ProgramFolder() {
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string(".") : self.parent_path().string();
}

}  // namespace

struct SharedBridge::Library {
  using ChannelFn = int32_t (*)(int32_t);
  using SizeFn = int32_t (*)(int32_t, int32_t);
  using DataFn = int32_t (*)(int32_t, int32_t, void*);
  using ConstDataFn = int32_t (*)(int32_t, int32_t, const void*);

  win::HMODULE module = nullptr;
  ChannelFn freeSharedMem = nullptr;
  SizeFn getSharedMem = nullptr;
  ConstDataFn writeSharedData = nullptr;
  ChannelFn waitSharedData = nullptr;
  DataFn readSharedData = nullptr;
  ChannelFn resetSharedBreak = nullptr;
  ChannelFn setSharedBreak = nullptr;
};

struct SharedBridge::Events {
  Events() {
    for (auto* slot : {&resultArrived, &responseArrived, &resultStarted, &responseStarted, &controlStarted,
                       &resultEnded, &responseEnded, &controlEnded, &closing}) {
      *slot = win::NamedEvent::Create("", false, false);
    }
    halted = win::NamedEvent::Create("", true, false);
  }
  std::unique_ptr<win::NamedEvent> resultArrived, responseArrived, resultStarted, responseStarted,
      controlStarted, resultEnded, responseEnded, controlEnded, closing;
  // Manual-reset: once the server halts, every later wait ends too.
  std::unique_ptr<win::NamedEvent> halted;
};

SharedBridge::SharedBridge()
    : request_(tavik::kRequestCapacity),
      statusRecord_(kStatusBufferSize),
      result_(kResultBufferSize),
      response_(kResponseBufferSize),
      control_(kControlBufferSize) {}

SharedBridge::~SharedBridge() {
  CloseSharedChannels();
  if (lib_ && lib_->module) win::FreeLibrary(lib_->module);
}

SharedBridge& SharedBridge::Instance() {
  static SharedBridge bridge;
  return bridge;
}

void SharedBridge::SetHooks(BridgeHooks hooks) { hooks_ = std::move(hooks); }

void SharedBridge::PublishStatusHandler(StatusHandler* status, StatusByteSink* sink) {
  std::lock_guard lock(statusLock_);
  status_ = status;
  sink_ = sink;
}

void SharedBridge::SetLibraryFolder(std::string folder) { folder_ = std::move(folder); }

bool SharedBridge::LoadSharedLibrary() {
  if (lib_) return true;
  auto lib = std::make_unique<Library>();
  lib->module = win::LoadLibraryFromFolder(folder_.empty() ? ProgramFolder() : folder_, "qvShared.dll");
  if (!lib->module) return false;
  bool complete = true;
  auto bind = [&](auto& slot, const char* name) {
    void* address = win::GetProcAddress(lib->module, name);
    complete = complete && address != nullptr;
    slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(address);
  };
  bind(lib->freeSharedMem, "FreeSharedMem");
  bind(lib->getSharedMem, "GetSharedMem");
  bind(lib->writeSharedData, "WriteSharedData");
  bind(lib->waitSharedData, "WaitSharedData");
  bind(lib->readSharedData, "ReadSharedData");
  bind(lib->resetSharedBreak, "ResetSharedBreak");
  bind(lib->setSharedBreak, "SetSharedBreak");
  if (!complete) {
    win::FreeLibrary(lib->module);
    return false;
  }
  lib_ = std::move(lib);
  return true;
}

bool SharedBridge::OpenSharedChannels(bool deviceOpened) {
  byteOrder_ = kNormal;
  dataFormat_ = kReal32;
  if (open_ || !LoadSharedLibrary()) return open_;
  closing_ = false;
  halted_ = false;
  lib_->getSharedMem(kRequestChannel, static_cast<int32_t>(tavik::kRequestCapacity));
  for (int32_t channel : {kResultChannel, kStatusChannel, kResponseChannel, kControlChannel}) {
    lib_->resetSharedBreak(channel);
  }
  events_ = std::make_unique<Events>();
  listeners_ = 3;
  resultThread_ = std::thread([this] { ResultChannelThread(); });
  responseThread_ = std::thread([this] { ResponseChannelThread(); });
  controlThread_ = std::thread([this] { ControlChannelThread(); });
  events_->resultStarted->Wait(kThreadBoundMs);
  events_->responseStarted->Wait(kThreadBoundMs);
  events_->controlStarted->Wait(kThreadBoundMs);
  controlGate_ = deviceOpened;
  open_ = true;
  WriteEmpty(kResultAckChannel);
  return true;
}

void SharedBridge::Halt() {
  if (!events_) return;
  halted_ = true;
  events_->halted->Set();
  for (int32_t channel : kServerWaitChannels) lib_->setSharedBreak(channel);
}

void SharedBridge::CloseSharedChannels() {
  if (!open_) return;
  closing_ = true;
  events_->closing->Set();
  Halt();
  // Each thread ends on its break (or has ended already); a thread that
  // still does not answer is left behind rather than waited for forever.
  std::pair<std::thread*, win::NamedEvent*> threads[] = {{&resultThread_, events_->resultEnded.get()},
                                                         {&responseThread_, events_->responseEnded.get()},
                                                         {&controlThread_, events_->controlEnded.get()}};
  bool allEnded = true;
  for (auto& [thread, ended] : threads) {
    if (ended->Wait(kThreadBoundMs) == win::WAIT_OBJECT_0 && thread->joinable()) {
      thread->join();
    } else if (thread->joinable()) {
      thread->detach();
      allEnded = false;
    }
  }
  open_ = false;
  // A thread left behind may still touch the events: they are kept for it.
  if (allEnded) {
    events_.reset();
  } else {
    static_cast<void>(events_.release());
  }
  lib_->freeSharedMem(kRequestChannel);
}

void SharedBridge::WriteEmpty(int32_t channel) { lib_->writeSharedData(channel, 0, nullptr); }

bool SharedBridge::AttachStandIn(ScriptsStandIn* standIn) {
  if (open_) return false;
  standIn_ = standIn;
  standInAnswer_.clear();
  return true;
}

int32_t SharedBridge::SendRequest(std::size_t length) {
  if (standIn_ != nullptr) {
    standInAnswer_.clear();
    return standIn_->Take(request_.data(), length, standInAnswer_);
  }
  if (!open_ || halted_) return kSystemError;
  lib_->writeSharedData(kRequestChannel, static_cast<int32_t>(length), request_.data());
  const int32_t n = lib_->waitSharedData(kStatusChannel);
  if (n <= 0 || halted_) return kSystemError;
  const auto size = std::min<std::size_t>(static_cast<std::size_t>(n), kStatusBufferSize);
  if (lib_->readSharedData(kStatusChannel, static_cast<int32_t>(size), statusRecord_.data()) != 0) {
    return kSystemError;
  }
  // A CommandStatus is read for its word1 alone.
  if (size < 8) return tavik::kDataCorrupt;
  int32_t word1;
  std::memcpy(&word1, statusRecord_.data() + 4, sizeof word1);
  return word1;
}

void SharedBridge::StartRequest(SharedMessageBuilder& builder, int32_t word0, int32_t count,
                                const int32_t* values) {
  builder.Start(word0);
  for (int32_t i = 0; i < count; ++i) builder.AddInteger(values[i]);
}

int32_t SharedBridge::SendBuilt(SharedMessageBuilder& builder) {
  std::size_t length = 0;
  if (const int32_t status = builder.Finish(length); status != 0) return status;
  return SendRequest(length);
}

int32_t SharedBridge::SendIntegers(int32_t id, int32_t count, const int32_t* values) {
  return SendIntegerItemsAndKeyword(id, count, values, tavik::kKeywordNone);
}

int32_t SharedBridge::SendIntegerItemsAndKeyword(int32_t id, int32_t count, const int32_t* values,
                                                 int32_t keyword) {
  return SendIntegersKeywordAndDoubles(id, count, values, keyword, 0, nullptr);
}

int32_t SharedBridge::SendIntegersKeywordAndDoubles(int32_t id, int32_t count, const int32_t* values,
                                                    int32_t keyword, int32_t n, const double* doubles) {
  SharedMessageBuilder builder(request_.data(), request_.size());
  StartRequest(builder, id, count, values);
  if (keyword >= 0) builder.AddKeyword(keyword);
  for (int32_t i = 0; i < n; ++i) builder.AddDouble(doubles[i]);
  return SendBuilt(builder);
}

int32_t SharedBridge::SendIntegerItemsAndStrings(int32_t id, int32_t count, const int32_t* values, int32_t n,
                                                 const char* const* texts) {
  SharedMessageBuilder builder(request_.data(), request_.size());
  StartRequest(builder, id, count, values);
  for (int32_t i = 0; i < n; ++i) builder.AddString(texts[i], std::strlen(texts[i]));
  return SendBuilt(builder);
}

int32_t SharedBridge::SendIntegersStringAndDouble(int32_t id, int32_t count, const int32_t* values,
                                                  const char* text, double value) {
  SharedMessageBuilder builder(request_.data(), request_.size());
  StartRequest(builder, id, count, values);
  builder.AddString(text, std::strlen(text));
  builder.AddDouble(value);
  return SendBuilt(builder);
}

int32_t SharedBridge::SendIntegerDoublePair(int32_t id, int32_t count, const int32_t* values, int32_t integer,
                                            double value) {
  SharedMessageBuilder builder(request_.data(), request_.size());
  StartRequest(builder, id, count, values);
  builder.AddInteger(integer);
  builder.AddDouble(value);
  return SendBuilt(builder);
}

int32_t SharedBridge::SendDoubles(int32_t id, int32_t n, const double* values) {
  return SendIntegersKeywordAndDoubles(id, 0, nullptr, tavik::kKeywordNone, n, values);
}

bool SharedBridge::WaitArrived(bool response) {
  if (standIn_ != nullptr) {
    std::vector<uint8_t>& buffer = response ? response_ : result_;
    const std::size_t length = std::min(standInAnswer_.size(), buffer.size());
    std::memcpy(buffer.data(), standInAnswer_.data(), length);
    (response ? responseLength_ : resultLength_) = length;
    return true;
  }
  // The halt comes first: once the server halts no answer is taken.
  win::NamedEvent* events[] = {events_->halted.get(),
                               response ? events_->responseArrived.get() : events_->resultArrived.get()};
  return win::WaitForEvents(events, win::INFINITE) == win::WAIT_OBJECT_0 + 1;
}

int32_t SharedBridge::QueryWithKeyword(int32_t id, int32_t count, const int32_t* values, int32_t keyword,
                                       const char* text) {
  SharedMessageBuilder builder(request_.data(), request_.size());
  StartRequest(builder, id + kQueryOffset, count, values);
  builder.AddKeyword(keyword);
  if (text) builder.AddString(text, std::strlen(text));
  if (const int32_t status = SendBuilt(builder); status != 0) return status;
  return WaitArrived(false) ? 0 : kSystemError;
}

int32_t SharedBridge::OpenResult(SharedMessageReader& reader, int32_t n) const {
  if (reader.Open(result_.data(), resultLength_) != 0 || reader.ItemCount() < n) return tavik::kDataCorrupt;
  return 0;
}

int32_t SharedBridge::AskIntegers(int32_t id, int32_t count, const int32_t* values, int32_t n, int32_t* out) {
  return AskIntegersWithKeyword(id, count, values, tavik::kKeywordNone, n, out);
}

int32_t SharedBridge::AskIntegersWithKeyword(int32_t id, int32_t count, const int32_t* values, int32_t keyword,
                                             int32_t n, int32_t* out) {
  if (const int32_t status = QueryWithKeyword(id, count, values, keyword, nullptr); status != 0) return status;
  SharedMessageReader reader;
  if (const int32_t status = OpenResult(reader, n); status != 0) return status;
  for (int32_t i = 0; i < n; ++i) {
    if (const int32_t status = reader.Integer(i, out[i]); status != 0) return status;
  }
  return 0;
}

int32_t SharedBridge::AskDouble(int32_t id, int32_t count, const int32_t* values, double& out) {
  return AskDoubleWithKeyword(id, count, values, tavik::kKeywordNone, out);
}

int32_t SharedBridge::AskDoubleWithKeyword(int32_t id, int32_t count, const int32_t* values, int32_t keyword,
                                           double& out) {
  if (const int32_t status = QueryWithKeyword(id, count, values, keyword, nullptr); status != 0) return status;
  SharedMessageReader reader;
  if (const int32_t status = OpenResult(reader, 1); status != 0) return status;
  return reader.Double(0, out);
}

int32_t SharedBridge::AskTextInto(int32_t status, char* out) {
  if (status != 0) return status;
  SharedMessageReader reader;
  if (const int32_t opened = OpenResult(reader, 1); opened != 0) return opened;
  const char* text = nullptr;
  std::size_t length = 0;
  if (const int32_t read = reader.String(0, text, length); read != 0) return read;
  if (length >= kTextBufferSize) return tavik::kTooMuchData;
  std::memcpy(out, text, length);
  out[length] = 0;
  return 0;
}

int32_t SharedBridge::AskString(int32_t id, int32_t count, const int32_t* values, char* out) {
  return AskTextInto(QueryWithKeyword(id, count, values, tavik::kKeywordNone, nullptr), out);
}

int32_t SharedBridge::AskStringWithString(int32_t id, int32_t count, const int32_t* values, const char* text,
                                          char* out) {
  return AskTextInto(QueryWithKeyword(id, count, values, tavik::kKeywordNone, text), out);
}

int32_t SharedBridge::AskDoubleWithString(int32_t id, int32_t count, const int32_t* values, const char* text,
                                          double& out) {
  if (const int32_t status = QueryWithKeyword(id, count, values, tavik::kKeywordNone, text); status != 0) {
    return status;
  }
  SharedMessageReader reader;
  if (const int32_t status = OpenResult(reader, 1); status != 0) return status;
  return reader.Double(0, out);
}

int32_t SharedBridge::AskStringList(int32_t id, int32_t max, std::vector<std::string>& out) {
  out.clear();
  if (const int32_t status = QueryWithKeyword(id, 0, nullptr, tavik::kKeywordNone, nullptr); status != 0) {
    return status;
  }
  SharedMessageReader reader;
  if (const int32_t status = OpenResult(reader, 0); status != 0) return status;
  if (reader.ItemCount() > max) return tavik::kTooMuchData;
  for (int32_t i = 0; i < reader.ItemCount(); ++i) {
    const char* text = nullptr;
    std::size_t length = 0;
    if (const int32_t status = reader.String(i, text, length); status != 0) {
      out.clear();
      return status;
    }
    out.emplace_back(text, length);
  }
  return 0;
}

int32_t SharedBridge::AskItemCount(int32_t id, int32_t count, const int32_t* values, int32_t& n) {
  n = 0;
  if (const int32_t status = QueryWithKeyword(id, count, values, tavik::kKeywordNone, nullptr); status != 0) {
    return status;
  }
  SharedMessageReader reader;
  if (const int32_t status = OpenResult(reader, 0); status != 0) return status;
  n = reader.ItemCount();
  return reader.Word1();
}

int32_t SharedBridge::CopyResultValues(int32_t first, std::array<uint8_t, 8>* values, int32_t n) {
  SharedMessageReader reader;
  if (OpenResult(reader, first + n) != 0) return tavik::kDataCorrupt;
  for (int32_t i = 0; i < n; ++i) reader.RawValue(first + i, values[i].data());
  return 0;
}

int32_t SharedBridge::QueryResponseData(int32_t id, int32_t count, const int32_t* values, DtoList& responses,
                                        EeInfo& result) {
  SharedMessageBuilder builder(request_.data(), request_.size());
  StartRequest(builder, id + kQueryOffset, count, values);
  if (const int32_t status = SendBuilt(builder); status != 0) return status;
  if (!WaitArrived(true)) return kSystemError;
  SharedMessageReader reader;
  if (reader.Open(response_.data(), responseLength_) != 0) return tavik::kDataCorrupt;
  if (reader.Word1() != 0) return reader.Word1();
  for (int32_t i = 0; i < reader.ItemCount(); ++i) {
    BaseDto* value = nullptr;
    switch (reader.Type(i)) {
      case tavik::kItemInteger: {
        int32_t number = 0;
        reader.Integer(i, number);
        value = new NumericDto(number, NrfDto::kIntegerFormat);
        break;
      }
      case tavik::kItemDouble: {
        double number = 0;
        reader.Double(i, number);
        value = new NumericDto(number, NrfDto::kExponentialFormat);
        break;
      }
      case tavik::kItemString: {
        const char* text = nullptr;
        std::size_t length = 0;
        if (reader.String(i, text, length) != 0) return tavik::kDataCorrupt;
        value = new StringDto(text, static_cast<int32_t>(length), true, true);
        break;
      }
      case tavik::kItemIntegerArray:
      case tavik::kItemDoubleArray: {
        std::size_t offset = 0, bytes = 0;
        if (reader.Array(i, reader.Type(i), offset, bytes) != 0) return tavik::kDataCorrupt;
        uint8_t* payload = response_.data() + offset;
        std::size_t width = 4;
        const std::size_t n = reader.Type(i) == tavik::kItemIntegerArray ? bytes / 4 : bytes / 8;
        if (reader.Type(i) == tavik::kItemDoubleArray) {
          if (dataFormat_ == kReal32) {
            DoublesToFloats(payload, n);
          } else {
            width = 8;
          }
        }
        if (byteOrder_ == kSwapped) SwapElementBytes(payload, static_cast<int32_t>(width), n);
        value = new BlockDto(payload, static_cast<int32_t>(n * width), true, true);
        break;
      }
      default:
        return tavik::kDataCorrupt;
    }
    if (!AppendResponse(responses, value, result)) return tavik::kDataCorrupt;
  }
  return 0;
}

void SharedBridge::ApplyStatusBits(int32_t selector, int32_t values, int32_t mask) {
  if (selector < 0 || selector > 3) return;
  std::lock_guard lock(statusLock_);
  if (!status_ || !sink_) return;
  const int32_t reg = kStatusRegisterOf[selector];
  for (int32_t bit = 0; bit < 15; ++bit) {
    if ((mask & (1 << bit)) == 0) continue;
    if (values & (1 << bit)) {
      status_->SetConditionBit(reg, bit, *sink_);
    } else {
      status_->ClearConditionBit(reg, bit, *sink_);
    }
  }
}

bool SharedBridge::EndAfterFailedWait() {
  if (closing_) return true;
  std::this_thread::sleep_for(kRetryPause);
  return closing_;
}

void SharedBridge::ResultChannelThread() {
  events_->resultStarted->Set();
  for (;;) {
    const int32_t n = lib_->waitSharedData(kResultChannel);
    if (n <= 0) {
      if (EndAfterFailedWait()) break;
      continue;
    }
    const auto size = std::min<std::size_t>(static_cast<std::size_t>(n), kResultBufferSize);
    if (lib_->readSharedData(kResultChannel, static_cast<int32_t>(size), result_.data()) != 0) continue;
    resultLength_ = size;
    int32_t word0 = -1;
    if (size >= 4) std::memcpy(&word0, result_.data(), sizeof word0);
    if (word0 == 0) {
      // Halted before the server hears of it, so that no request made
      // meanwhile waits for scripts that have stopped answering.
      Halt();
      if (hooks_.requestShutdown) hooks_.requestShutdown();
      events_->closing->Wait(kThreadBoundMs);
      --listeners_;
      events_->resultEnded->Set();
      WriteEmpty(kResultAckChannel);
      return;
    }
    WriteEmpty(kResultAckChannel);
    events_->resultArrived->Set();
  }
  --listeners_;
  events_->resultEnded->Set();
}

void SharedBridge::ResponseChannelThread() {
  events_->responseStarted->Set();
  for (;;) {
    const int32_t n = lib_->waitSharedData(kResponseChannel);
    if (n == 0) break;
    if (n < 0) {
      if (halted_ || EndAfterFailedWait()) break;
      continue;
    }
    const auto size = std::min<std::size_t>(static_cast<std::size_t>(n), kResponseBufferSize);
    if (lib_->readSharedData(kResponseChannel, static_cast<int32_t>(size), response_.data()) != 0) continue;
    responseLength_ = size;
    WriteEmpty(kResponseAckChannel);
    events_->responseArrived->Set();
  }
  --listeners_;
  events_->responseEnded->Set();
}

void SharedBridge::ControlChannelThread() {
  events_->controlStarted->Set();
  for (;;) {
    const int32_t n = lib_->waitSharedData(kControlChannel);
    if (n == 0) break;
    if (n < 0) {
      if (halted_ || EndAfterFailedWait()) break;
      continue;
    }
    const auto size = std::min<std::size_t>(static_cast<std::size_t>(n), kControlBufferSize);
    if (lib_->readSharedData(kControlChannel, static_cast<int32_t>(size), control_.data()) == 0 && size >= 16 &&
        controlGate_) {
      int32_t word[4];
      std::memcpy(word, control_.data(), sizeof word);
      switch (word[0]) {
        case 1:
          if (hooks_.setPrimaryAddress) hooks_.setPrimaryAddress(word[1]);
          break;
        case 2:
          ApplyStatusBits(word[1], word[2], word[3]);
          break;
        case 3:
          ApplyStatusBits(2, word[1] != 0 ? 1 : 0, 1);
          break;
        default:
          break;
      }
    }
    WriteEmpty(kControlAckChannel);
  }
  --listeners_;
  events_->controlEnded->Set();
}

void SwapElementBytes(uint8_t* data, int32_t width, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) std::reverse(data + i * width, data + (i + 1) * width);
}

void DoublesToFloats(uint8_t* data, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    double value;
    std::memcpy(&value, data + 8 * i, sizeof value);
    const auto narrow = static_cast<float>(value);
    std::memcpy(data + 4 * i, &narrow, sizeof narrow);
  }
}

}  // namespace vond

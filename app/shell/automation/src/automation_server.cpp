#include "shell/automation_server.h"

#include <cstdint>
#include <cstring>

namespace tavik {
namespace {

// Requests are small: a name and a value.
constexpr uint32_t kMaxFrame = 1u << 20;

bool ReadAll(win::NamedPipe& pipe, void* buffer, size_t size) {
  char* at = static_cast<char*>(buffer);
  while (size > 0) {
    size_t got = 0;
    if (!pipe.Read(at, size, got) || got == 0) return false;
    at += got;
    size -= got;
  }
  return true;
}

void PutInt(std::string& out, int32_t value) {
  const uint32_t v = uint32_t(value);
  for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
}

void PutText(std::string& out, const std::string& text) {
  PutInt(out, int32_t(text.size()));
  out += text;
}

// Reads little-endian fields from a payload; every read checks the bounds.
class Fields {
 public:
  explicit Fields(const std::string& data) : data_(data) {}
  bool Int(int32_t& value) {
    if (data_.size() - at_ < 4) return false;
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(uint8_t(data_[at_ + size_t(i)])) << (8 * i);
    at_ += 4;
    value = int32_t(v);
    return true;
  }
  bool Text(std::string& text) {
    int32_t size = 0;
    if (!Int(size) || size < 0 || data_.size() - at_ < size_t(size)) return false;
    text = data_.substr(at_, size_t(size));
    at_ += size_t(size);
    return true;
  }
  bool AtEnd() const { return at_ == data_.size(); }

 private:
  const std::string& data_;
  size_t at_ = 0;
};

}  // namespace

std::string AutomationServer::PipeName(const std::string& buildName) {
  return "\\\\.\\pipe\\InternalCommand" + buildName;
}

std::unique_ptr<AutomationServer> AutomationServer::Start(TDataModulePython& module, const std::string& pipeName) {
  auto server = win::NamedPipeServer::Create(pipeName);
  if (!server) return nullptr;
  return std::unique_ptr<AutomationServer>(new AutomationServer(module, std::move(server)));
}

AutomationServer::AutomationServer(TDataModulePython& module, std::unique_ptr<win::NamedPipeServer> server)
    : module_(module), server_(std::move(server)) {
  acceptThread_ = std::thread([this] { AcceptLoop(); });
}

AutomationServer::~AutomationServer() {
  server_->Stop();
  acceptThread_.join();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Connection& connection : connections_) connection.pipe->Disconnect();
  }
  // The connection threads no longer add or remove entries once ended.
  for (Connection& connection : connections_) connection.thread.join();
}

void AutomationServer::CollectEnded() {
  std::list<Connection> ended;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = connections_.begin(); it != connections_.end();) {
      auto next = std::next(it);
      if (it->ended) ended.splice(ended.end(), connections_, it);
      it = next;
    }
  }
  for (Connection& connection : ended) connection.thread.join();
}

void AutomationServer::AcceptLoop() {
  while (true) {
    std::unique_ptr<win::NamedPipe> accepted = server_->Accept(win::INFINITE);
    if (!accepted) return;  // stopped
    CollectEnded();
    std::lock_guard<std::mutex> lock(mutex_);
    ++live_;
    Connection& connection = connections_.emplace_back();
    connection.pipe = std::move(accepted);
    connection.thread = std::thread([this, &connection] {
      Serve(*connection.pipe);
      // The object is gone before the client sees the end (at once): a
      // client that has seen it may close the program straight away.
      {
        std::lock_guard<std::mutex> lock(mutex_);
        connection.ended = true;
        --live_;
      }
      connection.pipe->Disconnect();
    });
  }
}

void AutomationServer::Serve(win::NamedPipe& pipe) {
  while (true) {
    uint8_t header[4];
    if (!ReadAll(pipe, header, sizeof header)) return;
    const uint32_t size = uint32_t(header[0]) | uint32_t(header[1]) << 8 | uint32_t(header[2]) << 16 |
                          uint32_t(header[3]) << 24;
    if (size > kMaxFrame) return;
    std::string request(size, '\0');
    if (!ReadAll(pipe, request.data(), size)) return;
    std::string reply;
    if (!Answer(request, reply)) return;  // a malformed request ends the connection
    std::string frame;
    PutText(frame, reply);
    size_t written = 0;
    if (!pipe.Write(frame.data(), frame.size(), written)) return;
  }
}

bool AutomationServer::Answer(const std::string& request, std::string& reply) {
  Fields fields(request);
  int32_t code = 0;
  std::string name, value;
  if (!fields.Int(code) || !fields.Text(name)) return false;
  if (code == kSetMenuValue && !fields.Text(value)) return false;
  if ((code != kGetMenuValue && code != kSetMenuValue) || !fields.AtEnd()) return false;

  bool hasMenu = false;
  module_.Gui().Run([&] { hasMenu = module_.Forms().MenuForm() != nullptr; });
  int errorCode = kNoMenuForm;
  std::string result;
  if (hasMenu) {
    if (code == kGetMenuValue)
      module_.GetMenuCommandValue(name, result, errorCode);
    else
      module_.SetMenuCommandValue(name, value, errorCode);
  }
  PutInt(reply, errorCode);
  PutText(reply, result);
  return true;
}

}  // namespace tavik

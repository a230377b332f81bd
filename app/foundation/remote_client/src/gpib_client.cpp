#include "remote/gpib_client.h"

#include <algorithm>
#include <vector>

namespace tavik::remote {
namespace {

constexpr int kOpenTimeout = gpib::T300ms;
constexpr int kClearedTimeout = gpib::T3s;
constexpr int kMaxTimeout = gpib::T1000s;

}  // namespace

void GpibClient::SetCalls(const GpibCalls* calls) {
  std::lock_guard<std::mutex> lock(mutex_);
  calls_ = calls;
  descriptor_ = kClosed;
}

bool GpibClient::Failed() const { return (*calls_->ibsta & (gpib::ERR | gpib::TIMO)) != 0; }

int GpibClient::Initiate() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!calls_) return kClosed;
  try {
    if (descriptor_ == kClosed) {
      const int board = calls_->ibfindA("GPIB0");
      calls_->ibonl(board, 0);
      const int device = calls_->ibdev(0, 1, 0, kOpenTimeout, 1, 0);
      if (device < 0) return device;
      descriptor_ = device;
    }
    calls_->ibclr(descriptor_);
    // Every opening resets the stored read/write timeout.
    timeout_ = kClearedTimeout;
  } catch (...) {
    // A fault inside the library: the client keeps what it reached.
  }
  return descriptor_;
}

void GpibClient::Terminate() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!calls_ || descriptor_ < 0) return;
  const int device = descriptor_;
  descriptor_ = kClosed;
  try {
    calls_->ibonl(device, 0);
  } catch (...) {
  }
}

template <typename Transfer>
int GpibClient::Exchange(int address, Transfer transfer) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!calls_ || descriptor_ < 0) return kFailed;
  int status = kFailed;
  bool timeoutSet = false;
  int previousTimeout = 0;
  try {
    calls_->ibpad(descriptor_, address);
    calls_->ibtmo(descriptor_, timeout_);
    previousTimeout = *calls_->iberr;
    timeoutSet = true;
    status = transfer(status);
  } catch (...) {
    // A fault inside the library: the status is what the transfer reached.
  }
  if (timeoutSet) {
    try {
      calls_->ibtmo(descriptor_, previousTimeout);
    } catch (...) {
    }
  }
  return status;
}

int GpibClient::SendCommand(int address, const std::string& data) {
  return Exchange(address, [&](int& status) {
    calls_->ibwrt(descriptor_, data.data(), int32_t(data.size()));
    if (!Failed()) status = 0;
    return status;
  });
}

std::pair<int, std::string> GpibClient::SendQuery(int address, const std::string& query) {
  std::string reply;
  const int status = Exchange(address, [&](int& status) {
    if (!query.empty()) {
      calls_->ibwrt(descriptor_, query.data(), int32_t(query.size()));
      if (Failed()) return status;
    }
    std::vector<char> buffer(kReadSize);
    calls_->ibrd(descriptor_, buffer.data(), kReadSize);
    int32_t count = *calls_->ibcnt;
    if (Failed() || count <= 0) return status;
    status = 0;
    reply.assign(buffer.data(), size_t(std::min<int32_t>(count, kReadSize)));
    while (count == kReadSize) {
      calls_->ibrd(descriptor_, buffer.data(), kReadSize);
      count = *calls_->ibcnt;
      if (Failed() || count <= 0) break;
      reply.append(buffer.data(), size_t(std::min<int32_t>(count, kReadSize)));
    }
    return status;
  });
  if (status != 0) reply.clear();
  return {status, reply};
}

int GpibClient::SerialPoll(int address) {
  return Exchange(address, [&](int& status) {
    char byte = 0;
    calls_->ibrsp(descriptor_, &byte);
    if (!Failed()) status = int(static_cast<unsigned char>(byte));
    return status;
  });
}

bool GpibClient::SetTimeout(int code) {
  if (code < gpib::TNONE || code > kMaxTimeout) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  timeout_ = code;
  return true;
}

int GpibClient::Timeout() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return timeout_;
}

int GpibClient::Descriptor() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return descriptor_;
}

}  // namespace tavik::remote

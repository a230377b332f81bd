#include "win/serial.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "text_case.h"

namespace win {
namespace {

thread_local std::string lastError;

bool Fail(const std::string& what) {
  lastError = what + ": " + std::strerror(errno);
  return false;
}

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

struct BaudEntry {
  DWORD rate;
  speed_t speed;
};

constexpr BaudEntry kBaudRates[] = {
    {110, B110},     {300, B300},     {600, B600},       {1200, B1200},     {2400, B2400},
    {4800, B4800},   {9600, B9600},   {19200, B19200},   {38400, B38400},   {57600, B57600},
    {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
};

std::optional<speed_t> SpeedOf(DWORD rate) {
  for (const BaudEntry& entry : kBaudRates)
    if (entry.rate == rate) return entry.speed;
  return std::nullopt;
}

using Clock = std::chrono::steady_clock;

// Milliseconds left until the deadline for poll: -1 without a deadline.
int PollTimeout(const std::optional<Clock::time_point>& deadline) {
  if (!deadline) return -1;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(left);
}

std::optional<Clock::time_point> DeadlineFor(size_t size, DWORD multiplier, DWORD constant) {
  const uint64_t total = uint64_t(size) * multiplier + constant;
  if (total == 0) return std::nullopt;
  return Clock::now() + std::chrono::milliseconds(total);
}

// Waits until the descriptor is ready for the events or the deadline passes.
// 1 ready, 0 time-out, -1 error.
int WaitReady(int fd, short events, int timeoutMs) {
  pollfd p{fd, events, 0};
  for (;;) {
    const int n = poll(&p, 1, timeoutMs);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n;
    if (p.revents & (events | POLLHUP | POLLERR)) return 1;
    return 0;
  }
}

}  // namespace

std::optional<std::string> ComPortDevice(const std::string& portName) {
  std::string name = portName;
  if (name.rfind("\\\\.\\", 0) == 0) name = name.substr(4);
  const char* setting = std::getenv(kComPortsVariable);
  if (!setting || name.empty()) return std::nullopt;
  const std::string text = setting;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    const std::string entry = text.substr(start, end - start);
    const size_t eq = entry.find('=');
    if (eq != std::string::npos && detail::EqualNoCase(Trim(entry.substr(0, eq)), name)) {
      const std::string device = Trim(entry.substr(eq + 1));
      if (!device.empty()) return device;
    }
    start = end + 1;
  }
  return std::nullopt;
}

std::unique_ptr<SerialPort> SerialPort::Open(const std::string& portName) {
  const std::optional<std::string> device = ComPortDevice(portName);
  if (!device) {
    lastError = "no device for port \"" + portName + "\"";
    return nullptr;
  }
  const int fd = open(device->c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    Fail("cannot open \"" + *device + "\"");
    return nullptr;
  }
  // Not shared: one holder at a time, among processes as well.
  if (!isatty(fd)) {
    errno = ENOTTY;
    Fail("\"" + *device + "\" is no serial device");
    close(fd);
    return nullptr;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    Fail("port \"" + portName + "\" is in use");
    close(fd);
    return nullptr;
  }
  ioctl(fd, TIOCEXCL);
  return std::unique_ptr<SerialPort>(new SerialPort(fd));
}

SerialPort::~SerialPort() {
  ioctl(fd_, TIOCNXCL);
  close(fd_);
}

bool SerialPort::SetLine(const SerialLine& line) {
  const std::optional<speed_t> speed = SpeedOf(line.baudRate);
  if (!speed) {
    errno = EINVAL;
    return Fail("unsupported baud rate " + std::to_string(line.baudRate));
  }
  termios t{};
  if (tcgetattr(fd_, &t) != 0) return Fail("cannot read the line settings");
  cfmakeraw(&t);
  t.c_cflag &= ~(PARENB | CSTOPB | CSIZE | CRTSCTS);
  t.c_cflag |= CS8 | CLOCAL | CREAD;
  t.c_iflag &= ~(IXON | IXOFF | IXANY);
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  if (cfsetispeed(&t, *speed) != 0 || cfsetospeed(&t, *speed) != 0) return Fail("cannot set the baud rate");
  if (tcsetattr(fd_, TCSANOW, &t) != 0) return Fail("cannot set the line");
  // DTR and RTS off; a device without modem lines (a pseudo terminal) has
  // nothing to lower.
  int lines = TIOCM_DTR | TIOCM_RTS;
  if (ioctl(fd_, TIOCMBIC, &lines) != 0 && errno != ENOTTY && errno != EINVAL) {
    return Fail("cannot lower DTR and RTS");
  }
  return true;
}

bool SerialPort::SetTimeouts(const SerialTimeouts& timeouts) {
  timeouts_ = timeouts;
  return true;
}

bool SerialPort::Purge() {
  if (tcflush(fd_, TCIOFLUSH) != 0) return Fail("cannot purge the port");
  return true;
}

bool SerialPort::Write(const void* data, size_t size, size_t& written) {
  written = 0;
  const auto deadline = DeadlineFor(size, timeouts_.writeTotalMultiplier, timeouts_.writeTotalConstant);
  const auto* bytes = static_cast<const unsigned char*>(data);
  while (written < size) {
    const ssize_t n = ::write(fd_, bytes + written, size - written);
    if (n > 0) {
      written += size_t(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return Fail("cannot write to the port");
    const int ready = WaitReady(fd_, POLLOUT, PollTimeout(deadline));
    if (ready < 0) return Fail("cannot wait for the port");
    if (ready == 0) {
      lastError = "write time-out";
      return false;
    }
  }
  return true;
}

bool SerialPort::Read(void* data, size_t size, size_t& read) {
  read = 0;
  const auto deadline = DeadlineFor(size, timeouts_.readTotalMultiplier, timeouts_.readTotalConstant);
  auto* bytes = static_cast<unsigned char*>(data);
  while (read < size) {
    const ssize_t n = ::read(fd_, bytes + read, size - read);
    if (n > 0) {
      read += size_t(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EIO) {
      // A pseudo terminal whose other end is closed: nothing will come.
      // Wait out the read time as a silent line would, without spinning.
      const int left = PollTimeout(deadline);
      if (left > 0) poll(nullptr, 0, left);
      break;
    }
    if (n < 0 && errno != EAGAIN) return Fail("cannot read from the port");
    // Nothing waiting: wait for more within the total time and, once bytes
    // came, within the interval.
    int timeoutMs = PollTimeout(deadline);
    if (timeouts_.readInterval != 0 && read > 0) {
      const int interval = static_cast<int>(timeouts_.readInterval);
      timeoutMs = timeoutMs < 0 ? interval : std::min(timeoutMs, interval);
    }
    if (timeoutMs == 0) break;
    const int ready = WaitReady(fd_, POLLIN, timeoutMs);
    if (ready < 0) return Fail("cannot wait for the port");
    if (ready == 0) break;
  }
  return true;
}

std::string LastSerialError() { return lastError; }

}  // namespace win

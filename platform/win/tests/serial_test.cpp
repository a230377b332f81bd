/*
 * Tests serial ports without hardware by mapping COM names to pseudo terminals through the
 * environment variable named by kComPortsVariable. SerialPort::Open looks the name up there, so
 * the variable has to be set before a port is opened. The test then writes and reads at the master
 * end while the port works on the device end. The last test covers StopService, which has nothing
 * to do with ports.
 */
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "temp_folder.h"
#include "win/serial.h"
#include "win/service.h"

namespace {

using wintest::ScopedEnv;

// A pseudo terminal: the port opens its device end, the test plays the peer
// on the other.
class Pty {
 public:
  // Both ends stay open for the life of the object, so the pair outlasts a port that is closed and
  // opened again.
  Pty() {
    char name[256] = {};
    EXPECT_EQ(openpty(&master_, &device_, name, nullptr, nullptr), 0);
    path_ = name;
  }
  ~Pty() {
    close(master_);
    close(device_);
  }
  const std::string& path() const { return path_; }
  int peer() const { return master_; }
  int device() const { return device_; }
  void Send(const std::string& bytes) const { ASSERT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  // What the port has written, waiting at most a few seconds for n bytes.
  std::string Receive(size_t n) const {
    // Collects pieces until n bytes are there, since one read may return fewer. The 5000 ms limit
    // holds for each poll, not for the whole call, and a time-out or error returns what came so
    // far.
    std::string got;
    while (got.size() < n) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 5000) <= 0) break;
      char buffer[256];
      // Never asks for more than is still missing, so bytes after the first n stay queued for a
      // later call.
      const ssize_t k = read(master_, buffer, std::min(sizeof buffer, n - got.size()));
      if (k <= 0) break;
      got.append(buffer, size_t(k));
    }
    return got;
  }

 private:
  int master_ = -1;
  int device_ = -1;
  std::string path_;
};

// COM1 opened on a pseudo terminal, with the line set.
class PortOnPty : public ::testing::Test {
 protected:
  void SetUp() override {
    port_ = win::SerialPort::Open("COM1");
    ASSERT_NE(port_, nullptr);
    ASSERT_TRUE(port_->SetLine({9600}));
  }
  // The order of these members matters: the setting needs the path of the pair, and destruction in
  // reverse closes the port first, then restores the variable, then closes the pair.
  Pty pty_;
  ScopedEnv env_{win::kComPortsVariable, ("COM1=" + pty_.path()).c_str()};
  std::unique_ptr<win::SerialPort> port_;
};

TEST(ComPortDevice, MapsPortNamesBySetting) {
  // Covers blanks around name and path, a name in lower case and an entry without a path, which
  // counts as no port.
  ScopedEnv env(win::kComPortsVariable, " com1 = /dev/pts/7 ;COM3=/dev/ttyUSB0;COM4=");
  struct Case {
    const char* name;
    const char* device;  // null: no such port
  } cases[] = {
      {"COM1", "/dev/pts/7"}, {"com1", "/dev/pts/7"}, {"\\\\.\\COM3", "/dev/ttyUSB0"},
      {"COM2", nullptr},      {"COM4", nullptr},      {"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto device = win::ComPortDevice(c.name);
    if (c.device) {
      ASSERT_TRUE(device.has_value());
      EXPECT_EQ(*device, c.device);
    } else {
      EXPECT_FALSE(device.has_value());
    }
  }
}

TEST(ComPortDevice, NoSettingNoPorts) {
  ScopedEnv env(win::kComPortsVariable, nullptr);
  EXPECT_FALSE(win::ComPortDevice("COM1").has_value());
  EXPECT_EQ(win::SerialPort::Open("COM1"), nullptr);
  EXPECT_NE(win::LastSerialError().find("COM1"), std::string::npos);
}

TEST(SerialPort, OpensNotShared) {
  Pty pty;
  ScopedEnv env(win::kComPortsVariable, ("COM1=" + pty.path()).c_str());
  auto first = win::SerialPort::Open("COM1");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(win::SerialPort::Open("COM1"), nullptr);
  // Closing the first port must give the device free again; the device end held by Pty does not
  // count as a second user.
  first.reset();
  EXPECT_NE(win::SerialPort::Open("COM1"), nullptr);
}

TEST(SerialPort, RefusesAFileThatIsNoTerminal) {
  wintest::TempFolder folder;
  folder.Touch("plain");
  ScopedEnv env(win::kComPortsVariable, ("COM1=" + (folder.path() / "plain").string()).c_str());
  EXPECT_EQ(win::SerialPort::Open("COM1"), nullptr);
}

TEST(SerialPort, SetsARawLine) {
  Pty pty;
  ScopedEnv env(win::kComPortsVariable, ("COM1=" + pty.path()).c_str());
  auto port = win::SerialPort::Open("COM1");
  ASSERT_NE(port, nullptr);
  ASSERT_TRUE(port->SetLine({9600}));
  termios t{};
  // Reading the settings at the master end checks what reached the terminal, not what the port
  // believes it has set.
  ASSERT_EQ(tcgetattr(pty.peer(), &t), 0);  // a pty's settings read from either end
  EXPECT_EQ(cfgetispeed(&t), B9600);
  EXPECT_EQ(cfgetospeed(&t), B9600);
  EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
  // No parity, one stop bit and no hardware handshake; the checks below rule out line editing,
  // echo, signals, software flow control and newline translation.
  EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  EXPECT_FALSE(port->SetLine({12345}));
}

TEST_F(PortOnPty, WritesAndReadsBytesUnchanged) {
  ASSERT_TRUE(port_->SetTimeouts({0, 1, 20, 0, 10000}));
  // The explicit length keeps the bytes from the NUL on, where a plain literal would end.
  const std::string out("?\r\n\x00\xff", 5);
  size_t written = 0;
  ASSERT_TRUE(port_->Write(out.data(), out.size(), written));
  EXPECT_EQ(written, out.size());
  EXPECT_EQ(pty_.Receive(out.size()), out);

  // 0x11 and 0x13 are XON and XOFF, which a line with software flow control would swallow; the
  // newline and the NUL must come through as well.
  pty_.Send(std::string("a\n\x00\x11\x13", 5));
  char in[256] = {};
  size_t read = 0;
  ASSERT_TRUE(port_->Read(in, sizeof in, read));  // fewer bytes: ends at the time-out
  EXPECT_EQ(std::string(in, read), std::string("a\n\x00\x11\x13", 5));
}

TEST_F(PortOnPty, ReadReturnsOnceAllBytesCame) {
  // The 600000 is far above the 60 second bound below, so a read that sat out its time-out instead
  // of stopping at three bytes would fail.
  ASSERT_TRUE(port_->SetTimeouts({0, 1, 600000, 0, 10000}));
  pty_.Send("abc");
  char in[3] = {};
  size_t read = 0;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(port_->Read(in, 3, read));
  EXPECT_EQ(std::string(in, read), "abc");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
}

TEST(SerialPort, SilentPeerGivesNoBytes) {
  Pty pty;
  ScopedEnv env(win::kComPortsVariable, ("COM1=" + pty.path()).c_str());
  auto port = win::SerialPort::Open("COM1");
  ASSERT_NE(port, nullptr);
  ASSERT_TRUE(port->SetTimeouts({0, 0, 5, 0, 10000}));
  char in[1] = {};
  // Starts at 99 so that the zero must come from Read; silence is a success with no bytes, not an
  // error.
  size_t read = 99;
  ASSERT_TRUE(port->Read(in, 1, read));
  EXPECT_EQ(read, 0u);
}

TEST_F(PortOnPty, PurgeDropsWaitingInput) {
  ASSERT_TRUE(port_->SetTimeouts({0, 0, 5, 0, 10000}));
  pty_.Send("stale");
  // Wait until the bytes have reached the port's side before purging.
  pollfd p{pty_.device(), POLLIN, 0};
  // poll sees the bytes without taking them, so they are still waiting when Purge runs.
  ASSERT_EQ(poll(&p, 1, 5000), 1);
  char probe[8] = {};
  size_t read = 0;
  ASSERT_TRUE(port_->Purge());
  ASSERT_TRUE(port_->Read(probe, sizeof probe, read));
  EXPECT_EQ(read, 0u);
}

TEST(StopService, NoServicesExist) {
  EXPECT_EQ(win::StopService("Mzr400aSvc"), win::ERROR_SERVICE_DOES_NOT_EXIST);
}

}  // namespace

#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace bridgetest {

// The scripts' side of the channels: scripts_peer.py in a second process,
// driven one line at a time over pipes.
class ScriptsPeer {
 public:
  // Starts the peer on the staged qvShared.so and waits for "ready".
  ScriptsPeer();
  ~ScriptsPeer();
  ScriptsPeer(const ScriptsPeer&) = delete;
  ScriptsPeer& operator=(const ScriptsPeer&) = delete;

  bool Ready() const { return ready_; }
  void Send(const std::string& line);
  // The next answer line; "<none>" when none came within timeoutMs.
  std::string Answer(int timeoutMs = 15000);
  std::string Call(const std::string& line, int timeoutMs = 15000);
  // SIGKILL, as a crashed scripts process.
  void Kill();

 private:
  pid_t pid_ = -1;
  int toPeer_ = -1;
  int fromPeer_ = -1;
  std::string pending_;
  bool ready_ = false;
};

// A request as the peer printed it (hex), described as
// "<word0> [item item ...]" with items "i2", "d1.5", "k2", "n", "s'text'@144";
// any deviation from the server's layout shows up in the text.
std::string DescribeRequest(const std::string& hex);

std::string Hex(const std::string& text);

}  // namespace bridgetest

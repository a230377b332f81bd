#include "scriptspeer.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>

extern char** environ;

namespace bridgetest {

ScriptsPeer::ScriptsPeer() {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, in[1]);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  const std::string script = std::string(BRIDGE_TEST_DIR) + "/scripts_peer.py";
  const std::string library = std::string(TAVIK_STAGE_MEASDLL) + "/qvShared.so";
  char* argv[] = {const_cast<char*>("/usr/bin/python3"), const_cast<char*>(script.c_str()),
                  const_cast<char*>(library.c_str()), nullptr};
  const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  close(out[1]);
  toPeer_ = in[1];
  fromPeer_ = out[0];
  if (spawned != 0) {
    pid_ = -1;
    return;
  }
  ready_ = Answer() == "ready";
}

ScriptsPeer::~ScriptsPeer() {
  if (toPeer_ >= 0) close(toPeer_);
  if (pid_ > 0) {
    // The peer ends at the end of its input; one still blocked in a wait is killed.
    struct pollfd p = {fromPeer_, POLLIN, 0};
    for (int i = 0; i < 50 && waitpid(pid_, nullptr, WNOHANG) == 0; ++i) poll(&p, 0, 10);
    if (waitpid(pid_, nullptr, WNOHANG) == 0) Kill();
  }
  if (fromPeer_ >= 0) close(fromPeer_);
}

void ScriptsPeer::Kill() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

void ScriptsPeer::Send(const std::string& line) {
  const std::string text = line + "\n";
  if (write(toPeer_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) pending_ += "<broken>\n";
}

std::string ScriptsPeer::Answer(int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (const auto end = pending_.find('\n'); end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    struct pollfd p = {fromPeer_, POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return "<none>";
    char chunk[65536];
    const ssize_t n = read(fromPeer_, chunk, sizeof chunk);
    if (n <= 0) return "<none>";
    pending_.append(chunk, static_cast<std::size_t>(n));
  }
}

std::string ScriptsPeer::Call(const std::string& line, int timeoutMs) {
  Send(line);
  return Answer(timeoutMs);
}

namespace {

std::string Bytes(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return bytes;
}

int32_t Word(const std::string& bytes, std::size_t at) {
  int32_t value = 0;
  if (at + 4 <= bytes.size()) std::memcpy(&value, bytes.data() + at, 4);
  return value;
}

std::string Real(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

}  // namespace

std::string Hex(const std::string& text) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : text) {
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  return hex;
}

std::string DescribeRequest(const std::string& hex) {
  if (hex.find_first_not_of("0123456789abcdef") != std::string::npos) return "no request: " + hex;
  const std::string bytes = Bytes(hex);
  if (bytes.size() < 16) return "short " + hex;
  std::string text = std::to_string(Word(bytes, 0));
  if (Word(bytes, 4) != 0 || Word(bytes, 12) != 0) text += " header-not-zero";
  const int32_t count = Word(bytes, 8);
  std::size_t expected = 16 + 16 * static_cast<std::size_t>(count);
  text += " [";
  for (int32_t i = 0; i < count; ++i) {
    const std::size_t at = 16 + 16 * static_cast<std::size_t>(i);
    if (i > 0) text += ' ';
    if (Word(bytes, at + 4) != 0) text += "reserved!";
    switch (Word(bytes, at)) {
      case -1:
        text += Word(bytes, at + 8) == -1 ? "n" : "n?";
        break;
      case 0:
        text.append("i").append(std::to_string(Word(bytes, at + 8)));
        break;
      case 1: {
        double value = 0;
        std::memcpy(&value, bytes.data() + at + 8, 8);
        text.append("d").append(Real(value));
        break;
      }
      case 5:
        text.append("k").append(std::to_string(Word(bytes, at + 8)));
        break;
      case 2: {
        const int32_t offset = Word(bytes, at + 8);
        const std::string rest = offset >= 0 && static_cast<std::size_t>(offset) < bytes.size() ? bytes.substr(offset) : "";
        const std::string s = rest.substr(0, rest.find('\0'));
        text.append("s'").append(s).append("'@").append(std::to_string(offset));
        expected = std::max<std::size_t>(expected, static_cast<std::size_t>(offset) + s.size() + 1);
        break;
      }
      default:
        text.append("?").append(std::to_string(Word(bytes, at)));
    }
  }
  text += "]";
  if (bytes.size() != expected) text.append(" length ").append(std::to_string(bytes.size()));
  return text;
}

}  // namespace bridgetest

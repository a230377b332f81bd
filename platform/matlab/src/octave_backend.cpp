/*
 * Runs Octave as a child process and exchanges commands and replies with it over one socket.
 * Construction makes a temporary folder, spawns the program and sends a trivial command; if any of
 * this fails, the backend stays disconnected. Execute is the single path for commands, and the
 * matrix and text calls build on it, passing their data through one transfer file that is
 * overwritten each time. Calls must come one after another, since nothing here locks the socket or
 * that file. When an exchange breaks down, Stop releases everything and later calls report not
 * connected.
 */
#include "octave_backend.h"

#include "matlab/engine_text.h"
#include "matlab/mat.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>

extern char** environ;

namespace matlab {
namespace {

// Has to be a text that no command prints as a line of its own, because ReadReply ends the reply
// at the first one.
constexpr const char* kSentinel = "<<<tavik-engine-end>>>";
constexpr const char* kErrorMark = "\n??? ";

bool IsIdentifier(const std::string& name) { return IsVariableName(name.c_str()); }

// A text as a single-quoted engine string.
std::string Quoted(const std::string& text) {
  std::string out(1, '\'');
  // The text it's becomes 'it''s', so a quote in the folder's path does not end the string early.
  out += EscapeQuotes(text);
  out += '\'';
  return out;
}

}  // namespace

OctaveBackend::OctaveBackend(const std::string& program, int timeoutMs) : timeoutMs_(timeoutMs) {
  if (!Start(program)) {
    // Start can fail halfway, with the folder or the socket already in place; Stop releases
    // whatever exists.
    Stop();
    return;
  }
  // Set before the first command because Execute refuses to run while disconnected. That command
  // shows that the program really answers, which a successful spawn alone does not.
  connected_ = true;
  std::string ignored;
  if (Execute("1;", ignored) != kOk) Stop();
}

OctaveBackend::~OctaveBackend() {
  if (connected_) Quit();
  Stop();
}

bool OctaveBackend::Start(const std::string& program) {
  const char* base = std::getenv("TMPDIR");
  std::string folderPattern = std::string(base && *base ? base : "/tmp") + "/tavik-engine-XXXXXX";
  std::vector<char> buffer(folderPattern.begin(), folderPattern.end());
  // mkdtemp writes the final name into its argument, which therefore has to be a writable,
  // terminated buffer.
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) return false;
  // Stored only once the folder exists, since Stop deletes whatever folder_ names.
  folder_ = buffer.data();

  int ends[2];
  // Close-on-exec keeps these two descriptors out of the engine; the copies made by dup2 below do
  // not inherit the flag and become its 0, 1 and 2.
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd = 0; fd <= 2; ++fd) posix_spawn_file_actions_adddup2(&actions, ends[1], fd);
  std::vector<std::string> args = {program, "--quiet", "--norc", "--no-history", "--no-line-editing",
                                   "--no-window-system"};
  std::vector<char*> argv;
  // These pointers lead into the strings of args, so args must not change before the spawn.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int rc = posix_spawnp(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // If this process kept the engine's end open, recv would never report end of stream after the
  // engine exits.
  close(ends[1]);
  socket_ = ends[0];
  // pid_ is unspecified after a failed spawn; -1 keeps Stop from waiting for or killing an
  // unrelated process.
  if (rc != 0) pid_ = -1;
  return rc == 0;
}

bool OctaveBackend::SendAll(const std::string& text) {
  std::size_t sent = 0;
  while (sent < text.size()) {
    pollfd p{socket_, POLLOUT, 0};
    if (poll(&p, 1, timeoutMs_) <= 0) return false;
    // MSG_NOSIGNAL turns writing to an engine that has gone into an error return; otherwise
    // SIGPIPE could end this process. A send may take only part of the text, so the loop goes on
    // from sent.
    const ssize_t n = send(socket_, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

bool OctaveBackend::ReadReply(std::string& reply) {
  const std::string end = std::string("\n") + kSentinel + "\n";
  // Fixed once for the whole reply, so an engine that keeps trickling output cannot extend the
  // wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs_);
  std::string received;
  char chunk[4096];
  for (;;) {
    // Searches all the text received so far, because the sentinel may be split between two reads.
    const std::size_t at = received.find(end);
    if (at != std::string::npos) {
      // The newline before the sentinel is dropped too: "a = 1\n" followed by the end mark gives
      // back exactly "a = 1\n".
      reply = received.substr(0, at);
      return true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Must come before poll, which takes a negative timeout as waiting without limit.
    if (left.count() <= 0) return false;
    pollfd p{socket_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
    const ssize_t n = recv(socket_, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    received.append(chunk, static_cast<std::size_t>(n));
  }
}

long OctaveBackend::Execute(const std::string& command, std::string& output) {
  output.clear();
  if (!connected_) return kNotConnected;
  // The engine prints "\n??? message" for an error and "\n<sentinel>\n" last.
  const std::string wrapped = "try\n" + command +
                              "\ncatch tavik_engine_error\nfprintf('\\n??? %s', tavik_engine_error.message);\nend\n"
                              "fprintf('\\n" + kSentinel + "\\n');\nfflush(stdout);\n";
  std::string reply;
  if (!SendAll(wrapped) || !ReadReply(reply)) {
    // After a broken exchange a late reply could be taken for the answer to the next command, so
    // the engine is ended.
    Stop();
    return kFailed;
  }
  const std::size_t error = reply.rfind(kErrorMark);
  if (error != std::string::npos) {
    output = reply.substr(error + std::strlen(kErrorMark));
    return kException;
  }
  output = reply;
  return kOk;
}

std::string OctaveBackend::TransferFile() const { return folder_ + "/transfer.mat"; }

long OctaveBackend::PutMatrix(const std::string& name, const std::vector<double>& re, const std::vector<double>& im,
                              int rows, int columns) {
  if (!connected_) return kNotConnected;
  const std::size_t n = static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns);
  // The signs are tested before n is used, since a negative size would have wrapped to a huge
  // count in the casts above.
  if (!IsIdentifier(name) || rows < 0 || columns < 0 || re.size() < n || (!im.empty() && im.size() < n)) return kFailed;
  mxArray* array = mxCreateDoubleMatrix(static_cast<std::size_t>(rows), static_cast<std::size_t>(columns),
                                        im.empty() ? mxREAL : mxCOMPLEX);
  if (array == nullptr) return kFailed;
  if (n > 0) {
    std::memcpy(mxGetPr(array), re.data(), n * sizeof(double));
    if (!im.empty()) std::memcpy(mxGetPi(array), im.data(), n * sizeof(double));
  }
  MATFile* file = matOpen(TransferFile().c_str(), "w");
  const bool written = file != nullptr && matPutVariable(file, name.c_str(), array) == 0;
  // Closed even when the write failed, to free the handle, and always before the load, so that the
  // engine reads a completed file.
  const bool closed = file != nullptr && matClose(file) == 0;
  mxDestroyArray(array);
  if (!written || !closed) return kFailed;
  std::string output;
  return Execute("load(" + Quoted(TransferFile()) + ", " + Quoted(name) + ");", output);
}

long OctaveBackend::PutText(const std::string& name, const std::string& text) {
  if (!connected_) return kNotConnected;
  if (!IsIdentifier(name)) return kFailed;
  mxArray* array = mxCreateString(text.c_str());
  MATFile* file = matOpen(TransferFile().c_str(), "w");
  const bool written = array != nullptr && file != nullptr && matPutVariable(file, name.c_str(), array) == 0;
  const bool closed = file != nullptr && matClose(file) == 0;
  mxDestroyArray(array);
  if (!written || !closed) return kFailed;
  std::string output;
  return Execute("load(" + Quoted(TransferFile()) + ", " + Quoted(name) + ");", output);
}

long OctaveBackend::GetMatrix(const std::string& name, std::vector<double>& re, std::vector<double>& im, int& rows,
                              int& columns) {
  if (!connected_) return kNotConnected;
  // The name goes into the command below unquoted, so it has to be a plain identifier.
  if (!IsIdentifier(name)) return kFailed;
  std::string output;
  // double() turns integer, logical and character values into doubles. The '-v6' option writes an
  // uncompressed level-5 file, the form that the layout check in matOpen accepts.
  const long status =
      Execute("tavik_engine_value = double(" + name + "); save('-v6', " + Quoted(TransferFile()) +
                  ", 'tavik_engine_value'); clear tavik_engine_value;",
              output);
  if (status != kOk) return status;
  MATFile* file = matOpen(TransferFile().c_str(), "r");
  if (file == nullptr) return kFailed;
  mxArray* array = matGetVariable(file, "tavik_engine_value");
  matClose(file);
  if (array == nullptr || mxGetClassID(array) != mxDOUBLE_CLASS) {
    if (array) mxDestroyArray(array);
    return kFailed;
  }
  // The caller's rows, columns, re and im are first written here, so they keep their values on
  // every failure above.
  rows = static_cast<int>(mxGetM(array));
  columns = static_cast<int>(mxGetN(array));
  const std::size_t n = mxGetM(array) * mxGetN(array);
  re.assign(mxGetPr(array), mxGetPr(array) + n);
  if (mxIsComplex(array))
    im.assign(mxGetPi(array), mxGetPi(array) + n);
  else
    im.clear();
  mxDestroyArray(array);
  return kOk;
}

long OctaveBackend::SetVisible(bool visible) {
  if (!connected_) return kNotConnected;
  visible_ = visible;  // the engine has no window of its own
  return kOk;
}

long OctaveBackend::Quit() {
  if (!connected_) return kNotConnected;
  connected_ = false;
  // The result does not matter: if the engine cannot be reached, Stop ends it anyway.
  SendAll("exit\n");
  // Wait (bounded) for the engine to close its end, then collect it.
  char chunk[256];
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs_);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{socket_, POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    // Remaining output is read and thrown away until end of stream, which shows that the engine
    // has closed its end.
    if (recv(socket_, chunk, sizeof chunk, 0) <= 0) break;
  }
  Stop();
  return kOk;
}

// Works from any state and can run repeatedly, as each resource is marked as gone once released.
// The constructor, Execute, Quit and the destructor rely on that.
void OctaveBackend::Stop() {
  connected_ = false;
  if (socket_ >= 0) close(socket_);
  socket_ = -1;
  if (pid_ > 0) {
    int status = 0;
    // A result of 0 means the engine is still running; it is then killed and waited for, so no
    // zombie remains. An engine that has already exited is collected by this first call.
    if (waitpid(pid_, &status, WNOHANG) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
  }
  pid_ = -1;
  if (!folder_.empty()) {
    std::error_code ignored;
    // The error_code form reports failure without throwing, which matters because the destructor
    // comes through here.
    std::filesystem::remove_all(folder_, ignored);
    folder_.clear();
  }
}

}  // namespace matlab

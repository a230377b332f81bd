/*
 * Talks to a serial front panel and turns what it sends into window messages. The loop thread
 * reads one byte at a time into pending_, from which complete key bytes and knob texts are taken
 * and posted to the main window, with a synthesized keystroke as the fallback. Between reads the
 * same thread serves the request code that others leave in the shared PanelLink, whose texts are
 * guarded by textMutex. The constructor opens the port and may already read the panel's identity;
 * Start must follow before keys are handled, and the destructor stops and joins the thread.
 */
#include "driver/recv_thread.h"

#include "tavik/text_helpers.h"

namespace driver {
namespace {

constexpr uint32_t kBaudRate = 9600;
constexpr int kCommandTries = 3;
constexpr int kWriteRounds = 3;
constexpr size_t kIdentityReplySize = 74;
constexpr win::WPARAM kKeyEventClass = 12;

}  // namespace

TRecvThread::TRecvThread(Clock& clock, std::shared_ptr<PanelLink> link, Policy policy, DebugLog* log)
    : clock_(clock), link_(std::move(link)), policy_(std::move(policy)), log_(log) {
  if (!SetUpPort() || policy_.listenOnly) return;
  for (int i = 0; i < policy_.identityReads; ++i) {
    // This runs on the constructing thread. Nothing here locks the port, so it has to be done
    // before Start creates the loop.
    Serve(3);
    std::lock_guard lock(link_->textMutex);
    if (!link_->product.empty()) break;
  }
}

TRecvThread::~TRecvThread() {
  // The loop tests stop_ once a turn, so the join can last a read timeout plus a request being
  // served. The purge waits until no other thread uses the port.
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (port_) port_->Purge();
}

bool TRecvThread::SetUpPort() {
  port_ = win::SerialPort::Open(policy_.port);
  if (!port_) return false;
  const bool ready = port_->SetLine({kBaudRate}) && port_->Purge() &&
                     port_->SetTimeouts({0, 1, policy_.readTimeoutMs, 0, policy_.writeTimeoutMs});
  if (!ready) {
    port_->Purge();
    port_.reset();
  }
  return ready;
}

void TRecvThread::Start() {
  // A second call does nothing, because assigning to a joinable std::thread would terminate the
  // program.
  if (port_ && !thread_.joinable()) thread_ = std::thread([this] { Run(); });
}

void TRecvThread::Run() {
  while (!stop_) {
    unsigned char byte = 0;
    size_t read = 0;
    if (!port_->Read(&byte, 1, read)) {
      // A failing device: wait as a silent line would before the next try.
      clock_.SleepMs(policy_.readTimeoutMs);
      continue;
    }
    if (!policy_.listenOnly) ServeRequest();
    if (read == 1) pending_ += static_cast<char>(byte);
    // Called even when no byte came, since a knob text held back earlier may be due by now.
    ProcessPending();
  }
}

void TRecvThread::ServeRequest() {
  int32_t code = link_->request.load();
  if (code == 0) return;
  Serve(code);
  // A newer request that came meanwhile stays for the next turn.
  link_->request.compare_exchange_strong(code, 0);
}

void TRecvThread::Serve(int32_t code) {
  // Code 1 writes the product text, 2 the serial text, and 3 only reads the identity. Once the
  // panel has answered "B", the closing "q" is sent even if the write failed.
  if (code < 1 || code > 3) return;
  if (!SendExpect("B", 'a')) return;
  std::string text;
  if (code != 3) {
    // The text is copied so that the lock is not held during the slow exchange.
    std::lock_guard lock(link_->textMutex);
    text = code == 1 ? link_->productToWrite : link_->serialToWrite;
  }
  if (code == 3 || WriteText(code == 1 ? 'N' : 'S', text)) ReadIdentity();
  Send("q");
}

void TRecvThread::Send(const std::string& text) {
  size_t written = 0;
  if (!text.empty()) port_->Write(text.data(), text.size(), written);
}

std::string TRecvThread::Exchange(const std::string& text, size_t count, uint32_t timeoutMs) {
  Send(text);
  std::string reply(count, '\0');
  size_t read = 0;
  // The reply gets its own timeout; the loop's polling timeout is put back right after the read.
  port_->SetTimeouts({0, 1, timeoutMs, 0, policy_.writeTimeoutMs});
  if (!port_->Read(reply.data(), count, read)) read = 0;
  port_->SetTimeouts({0, 1, policy_.readTimeoutMs, 0, policy_.writeTimeoutMs});
  reply.resize(read);
  return reply;
}

bool TRecvThread::SendExpect(const std::string& text, char expected) {
  for (int i = 0; i < kCommandTries; ++i)
    if (Exchange(text, 1, policy_.commandTimeoutMs) == std::string(1, expected)) return true;
  return false;
}

bool TRecvThread::WriteText(char command, const std::string& text) {
  for (int round = 0; round < kWriteRounds; ++round) {
    // A refused command ends the attempt at once, while a refused text starts another round with
    // the command sent again.
    if (!SendExpect(std::string(1, command) + kPanelWriteCode, 'g')) return false;
    if (Exchange(text + "\r", 1, policy_.textTimeoutMs) == "g") return true;
  }
  return false;
}

void TRecvThread::ReadIdentity() {
  {
    std::lock_guard lock(link_->textMutex);
    for (std::string& line : link_->memoryTexts) line.clear();
  }
  const PanelIdentity identity = ParsePanelIdentity(Exchange("Q", kIdentityReplySize, policy_.commandTimeoutMs));
  std::lock_guard lock(link_->textMutex);
  link_->memoryTexts = identity.lines;
  link_->product = identity.product;
  link_->serial = identity.serial;
}

void TRecvThread::ProcessPending() {
  while (!pending_.empty()) {
    if (pending_[0] != '{') {
      PostKey(PanelKeyCode(static_cast<unsigned char>(pending_[0])));
      pending_.erase(0, 1);
      continue;
    }
    const size_t close = pending_.find('}');
    if (close == std::string::npos) {
      // A knob text that never ends would grow without bound: it is given
      // up at the next "{".
      if (pending_.size() < policy_.knobTextLimit) return;
      const size_t next = pending_.find('{', 1);
      // Without a second "{" next is npos, and the erase empties the whole buffer.
      pending_.erase(0, next);
      continue;
    }
    // For "{12}" close is 3, the number is the two characters from index 1, and four characters
    // are erased. A text that is no number counts as -1.
    const int32_t position = tavik::TextToInt(std::string_view(pending_).substr(1, close - 1)).value_or(-1);
    pending_.erase(0, close + 1);
    const std::optional<int32_t> step = knob_.Step(position, clock_.NowMs());
    if (!step) return;  // the rest waits for the next read
    PostKnob(*step);
  }
}

win::HWND TRecvThread::FindMainWindow() {
  std::string caption;
  {
    std::lock_guard lock(link_->textMutex);
    caption = link_->mainWindowCaption;
  }
  return caption.empty() ? 0 : win::FindWindow(caption);
}

void TRecvThread::PostKey(int32_t code) {
  if (!mainWindow_) mainWindow_ = FindMainWindow();
  if (mainWindow_ && win::PostMessage(mainWindow_, win::WM_USER, kKeyEventClass, code)) return;
  // The window may have gone or been made anew: look it up again.
  mainWindow_ = FindMainWindow();
  if (mainWindow_ && win::PostMessage(mainWindow_, win::WM_USER, kKeyEventClass, code)) return;
  Synthesize(code);
}

void TRecvThread::PostKnob(int32_t event) {
  if (!mainWindow_) mainWindow_ = FindMainWindow();
  if (mainWindow_ && win::PostMessage(mainWindow_, win::WM_USER + 1, kKeyEventClass, event)) return;
  // Unlike a key, a knob event gets no second lookup; the next event searches for the window
  // again.
  mainWindow_ = 0;
  Synthesize(event & 0xFFFF);
}

void TRecvThread::Synthesize(int32_t code) {
  const std::optional<win::Keystroke> keystroke = PanelKeystroke(code);
  if (!keystroke) return;
  if (!win::SendKeystroke(*keystroke)) Log("Front panel: key " + std::to_string(code) + " dropped, no main window");
}

void TRecvThread::Log(const std::string& line) {
  if (log_) log_->Log(line);
}

}  // namespace driver

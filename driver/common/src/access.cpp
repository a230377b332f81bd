/*
 * Gives the driver its access to the acquisition card: it opens the card's window, starts the
 * slave's program, copies words and registers, and passes requests to the front panel. cardWindow_
 * owns the window, while active_ points into it only after BootSlave has activated it. The KB
 * methods and SlaveAlive go through cardWindow_; the other transfers need active_. SetError clears
 * active_, so after an error those transfers do nothing or return a default, while the KB methods
 * still reach the card.
 */
#include "driver/access.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

#include "driver/slave_program.h"
#include "pci/card_layout.h"

namespace driver {
namespace {

constexpr uint32_t kMailboxLimitSeconds = 10;
constexpr uint32_t kPingLimitSeconds = 3;
constexpr const char* kFallbackFolder = "../../Python/Mzr400a/measdll/";

bool SameText(const std::string& a, const std::string& b) {
  // tolower is undefined for negative values other than EOF, hence the casts: a plain char above
  // 127 may be negative.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool IsFile(const std::string& path) {
  // The error_code overload does not throw on a file system error; such a path simply counts as no
  // file.
  std::error_code error;
  return !path.empty() && std::filesystem::is_regular_file(path, error);
}

}  // namespace

bool HasSwitch(const std::vector<std::string>& arguments, const std::string& name) {
  return std::any_of(arguments.begin(), arguments.end(), [&](const std::string& a) { return SameText(a, name); });
}

// The folder must end with a separator, because both "SYS" and the fallback path are appended to
// it directly.
std::string DriverFolderFrom(const std::string& moduleFolder) {
  std::error_code error;
  if (std::filesystem::is_directory(moduleFolder + "SYS", error)) return moduleFolder;
  return moduleFolder + kFallbackFolder;
}

// The initialisers read host_ because host has already been moved from. Clock and backend are
// dereferenced, so neither may be null. The slave channel gets active_ through a callback and so
// sees its current value, not the one it had at construction.
TAccess::TAccess(AccessHost host)
    : host_(std::move(host)),
      clock_(*host_.clock),
      cards_(*host_.backend),
      slave_(clock_, [this] { return active_; },
             SlaveChannel::Policy{kMailboxLimitSeconds, [this] { SetError(0, kNoResponse); }, [this] { AfterWrite(); }}) {
  // The first argument is the program itself.
  const std::vector<std::string> switches(host_.arguments.begin() + std::min<size_t>(1, host_.arguments.size()),
                                          host_.arguments.end());
  // With /I, in either case, the constructor opens no card, and the methods that use the window
  // stop at their null checks.
  if (!HasSwitch(switches, "/I")) OpenCard();
  driverFolder_ = DriverFolderFrom(host_.moduleFolder);
}

TAccess::~TAccess() {
  // The receive thread goes first: it must not outlive the driver's code.
  panelThread_.reset();
  panel_.reset();
  // active_ points into cardWindow_, so it is cleared before the window is destroyed, and the
  // window goes before its card is closed.
  active_ = nullptr;
  cardWindow_.reset();
  cards_.CardClose(card_);
  CloseWinRt(*host_.backend, direct_);
}

void TAccess::OpenCard() {
  cardWindow_ = OpenAcquisitionCard(host_.drives, cards_, card_, *host_.backend, direct_,
                                    [this](const std::string& l) { Log(l); });
}

void TAccess::Log(const std::string& line) {
  if (host_.log) host_.log->Log(line);
}

// Without activate only a window that is already active is booted. The ping comes first: a slave
// that does not answer ends in SetError, which clears active_ again, so no program is sent to it.
void TAccess::BootSlave(bool activate) {
  if (activate) active_ = cardWindow_.get();
  if (!active_) return;
  if (SlaveAlive()) {
    SlaveLoadAndGoProg(driverFolder_ + kProgramFile);
  } else {
    SetError(0, kNoResponse);
  }
}

// The low 16 bits are read as a signed number. -1 stands for no active card and for an unknown
// name, but a stored 0xFFFF gives -1 as well.
int32_t TAccess::ReadDiagResult(const std::string& name) const {
  if (!active_) return -1;
  const int i = DiagWordIndex(name);
  return i < 0 ? -1 : static_cast<int16_t>(info_[static_cast<size_t>(i)]);
}

// A lower level is more serious. The strict comparison keeps the first text of a level, and a
// later, milder error leaves the text alone but still switches access off and clears the version
// word.
void TAccess::SetError(uint8_t level, const std::string& text) {
  active_ = nullptr;
  info_[kVersionWord] = 0;
  if (level < errorLevel_) {
    errorLevel_ = level;
    errorText_ = text;
  }
}

// Levels rank as in SetError, but a warning leaves active_ untouched.
void TAccess::SetWarning(uint8_t level, const std::string& text) {
  if (level < warningLevel_) {
    warningLevel_ = level;
    warningText_ = text;
  }
}

// Taking the warning resets its level, so it is reported once, and any level below kNoLevel can be
// stored again. The text is left in place for the caller.
bool TAccess::TakeWarning(uint8_t& level) {
  level = warningLevel_;
  warningLevel_ = kNoLevel;
  return level != kNoLevel;
}

void TAccess::AttachPanelThread(std::unique_ptr<TRecvThread> thread) {
  panelThread_ = std::move(thread);
  panel_ = panelThread_ ? panelThread_->Link() : nullptr;
}

// The request word is the handshake: the code is placed there, and 0 appearing in it means done.
// The word is tested before the deadline, so a request that finishes during the last sleep still
// succeeds.
bool TAccess::PanelRequest(int32_t code, uint32_t timeoutMs) {
  if (!panel_) return false;
  panel_->request = code;
  Deadline deadline(clock_, timeoutMs);
  while (true) {
    clock_.SleepMs(1);
    if (panel_->request == 0) return true;
    if (deadline.Expired()) return false;
  }
}

bool TAccess::WritePanelProduct(const std::string& text, uint32_t timeoutMs) {
  if (!panel_) return false;
  {
    // The lock ends before PanelRequest starts to wait. Held any longer, it would block whoever
    // needs the same mutex to fetch the text until the time ran out.
    std::lock_guard lock(panel_->textMutex);
    panel_->productToWrite = text;
  }
  return PanelRequest(1, timeoutMs);
}

bool TAccess::WritePanelSerial(const std::string& text, uint32_t timeoutMs) {
  if (!panel_) return false;
  {
    std::lock_guard lock(panel_->textMutex);
    panel_->serialToWrite = text;
  }
  return PanelRequest(2, timeoutMs);
}

bool TAccess::SlaveAlive() {
  if (!cardWindow_) return false;
  // The ping succeeds when the low 16 bits of the command word return to 0. It uses cardWindow_,
  // so it also works while active_ is null.
  cardWindow_->Write32(pci::mailbox::kCommand, 255);
  Deadline deadline = Deadline::WholeSeconds(clock_, kPingLimitSeconds);
  while ((cardWindow_->Read32(pci::mailbox::kCommand) & 0xFFFF) != 0) {
    if (deadline.Expired()) return false;
  }
  return true;
}

void TAccess::SlaveLoadAndGoProg(const std::string& fileName) {
  if (!active_) return;
  const std::string path = host_.drives.Resolve(fileName);
  if (!IsFile(path)) return;
  std::ifstream in(path, std::ios::binary);
  if (!in) return;
  LoadSlaveProgram(in, slave_, [this] {
    // CopyWords goes through active_, so info_ keeps its old content if an error during loading
    // has cleared it.
    CopyWords(static_cast<int32_t>(pci::mailbox::kInfoRecord), static_cast<int32_t>(sizeof info_), 0, info_);
  });
}

// Offsets and count are in bytes and are cut to whole words: a count of 10 copies two words. A
// copy that does not fit the destination is dropped as a whole, never shortened.
void TAccess::Copy(pci::Window* window, CopyKind kind, int32_t sourceOffset, int32_t byteCount, int32_t destOffset,
                   std::span<uint32_t> destination) {
  if (!window || byteCount <= 0) return;
  const int64_t words = byteCount / 4;
  const int64_t first = destOffset / 4;
  if (first < 0 || first + words > static_cast<int64_t>(destination.size())) return;
  std::span<uint32_t> out = destination.subspan(static_cast<size_t>(first), static_cast<size_t>(words));
  const int64_t source = static_cast<int64_t>(sourceOffset / 4) * 4;
  if (kind == CopyKind::Fifo) {
    window->ReadRepeated32(source < 0 ? UINT64_MAX : static_cast<uint64_t>(source), out);
    return;
  }
  // Words before the window's start read 0, like those past its end.
  const int64_t before = source < 0 ? std::min<int64_t>(words, -source / 4) : 0;
  // Example: a source offset of -8 with 16 bytes gives four words, of which the first two are set
  // to 0; the other two are read from offset 0 on.
  std::fill_n(out.begin(), before, 0u);
  window->ReadBlock32(static_cast<uint64_t>(source + 4 * before), out.subspan(static_cast<size_t>(before)));
  // The halves of each word change places: 0x11112222 becomes 0x22221111.
  if (kind == CopyKind::Swapped)
    for (uint32_t& word : out) word = (word << 16) | (word >> 16);
}

void TAccess::CopyWords(int32_t s, int32_t n, int32_t d, std::span<uint32_t> dest) {
  Copy(active_, CopyKind::Plain, s, n, d, dest);
}

void TAccess::CopyWordsSwapped(int32_t s, int32_t n, int32_t d, std::span<uint32_t> dest) {
  Copy(active_, CopyKind::Swapped, s, n, d, dest);
}

void TAccess::KBCopyWords(int32_t s, int32_t n, int32_t d, std::span<uint32_t> dest) {
  Copy(cardWindow_.get(), CopyKind::Plain, s, n, d, dest);
}

void TAccess::KBReadFifo(int32_t s, int32_t n, int32_t d, std::span<uint32_t> dest) {
  Copy(cardWindow_.get(), CopyKind::Fifo, s, n, d, dest);
}

// Register numbers count 32-bit slots; a negative one lies outside the window.
namespace {
uint64_t SlotOffset(int32_t reg) { return reg < 0 ? UINT64_MAX : 4 * static_cast<uint64_t>(reg); }
// Byte offsets are rounded down to a word, so 7 gives 4.
uint64_t WordOffset(int32_t offset) { return offset < 0 ? UINT64_MAX : static_cast<uint64_t>(offset / 4) * 4; }
}  // namespace

void TAccess::PciWrite16(int32_t reg, int16_t value) {
  if (!active_) return;
  // The cast to uint16_t prevents sign extension: -1 is written as 0x0000FFFF, not 0xFFFFFFFF.
  active_->Write32(SlotOffset(reg), static_cast<uint16_t>(value));
  AfterWrite();
}

uint16_t TAccess::PciRead16(int32_t reg) {
  return active_ ? static_cast<uint16_t>(active_->Read32(SlotOffset(reg))) : 0;
}

void TAccess::PciWrite32(int32_t reg, int32_t value) {
  if (!active_) return;
  active_->Write32(SlotOffset(reg), static_cast<uint32_t>(value));
  AfterWrite();
}

int32_t TAccess::PciRead32(int32_t reg) {
  return active_ ? static_cast<int32_t>(active_->Read32(SlotOffset(reg))) : 0;
}

// Takes a byte offset, where PciWrite32 takes a slot number: offset 12 here is register 3 there.
void TAccess::KBWriteRegister(int32_t offset, int32_t value) {
  if (!cardWindow_) return;
  cardWindow_->Write32(WordOffset(offset), static_cast<uint32_t>(value));
  AfterWrite();
}

int32_t TAccess::KBReadRegister(int32_t offset) {
  return cardWindow_ ? static_cast<int32_t>(cardWindow_->Read32(WordOffset(offset))) : 0;
}

}  // namespace driver

#include "familyb/access.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "driver/slave_program.h"
#include "pci/card_layout.h"

namespace driver::familyb {
namespace {

constexpr uint32_t kBlockStatus = 0xC00E00;

// The arguments after the program's own name.
std::vector<std::string> Switches(const std::vector<std::string>& arguments) {
  return {arguments.begin() + static_cast<ptrdiff_t>(std::min<size_t>(1, arguments.size())), arguments.end()};
}

}  // namespace

TAccess::TAccess(AccessHost host, const AcquisitionLayout& layout)
    : host_(std::move(host)),
      layout_(layout),
      cards_(*host_.backend),
      state_("AccessState"),
      slave_(*host_.clock, [this] { return window_.get(); },
             SlaveChannel::Policy{kCommandLimitSeconds,
                                  [this] { Log("Slave processor took no command within 10 s"); },
                                  [this] { AfterWrite(); }}) {
  // The block first: a block this process cannot use refuses the load before
  // the card is touched.
  window_ = OpenCard();
  if (state_.Created()) InitialiseState(host_.moduleFolder);
}

// The card window, unless the command line asks to run without hardware.
std::shared_ptr<pci::Window> TAccess::OpenCard() {
  if (HasSwitch(Switches(host_.arguments), "/I")) return nullptr;
  return OpenAcquisitionCard(host_.drives, cards_, card_, *host_.backend, direct_,
                             [this](const std::string& l) { Log(l); });
}

TAccess::~TAccess() {
  window_.reset();
  cards_.CardClose(card_);
  CloseWinRt(*host_.backend, direct_);
}

void TAccess::InitialiseState(const std::string& moduleFolder) {
  const std::string folder = DriverFolderFrom(moduleFolder);
  if (folder.size() < sizeof state_->DllPath) {
    std::memcpy(state_->DllPath, folder.c_str(), folder.size() + 1);
  } else {
    Log("Driver folder longer than " + std::to_string(sizeof state_->DllPath - 1) + " characters: " + folder);
  }
  state_->Diag[7] = 0;
  if (!window_) return;
  LoadSlaveProgram();
  for (size_t i = 0; i < state_->Diag.size(); ++i)
    state_->Diag[i] = window_->Read32(pci::mailbox::kInfoRecord + 4 * i);
}

std::string TAccess::DriverFolder() const {
  return std::string(state_->DllPath, strnlen(state_->DllPath, sizeof state_->DllPath));
}

void TAccess::LoadSlaveProgram() {
  const std::string path = DriverFolder() + layout_.programFile;
  std::error_code error;
  if (DriverFolder().empty() || !std::filesystem::is_regular_file(path, error)) return;
  std::ifstream in(path, std::ios::binary);
  if (in) driver::LoadSlaveProgram(in, slave_, nullptr);
}

int32_t TAccess::ReadDiagResult(const std::string& name) const {
  if (!window_) return -1;
  const int i = DiagWordIndex(name);
  return i < 0 ? -1 : static_cast<int16_t>(state_->Diag[static_cast<size_t>(i)]);
}

void TAccess::SetMailboxWord(uint32_t i, uint16_t value) {
  if (window_) window_->Write16(pci::mailbox::Param(i), value);
}

uint16_t TAccess::BlockStatusWord(uint32_t i) { return window_ ? window_->Read16(kBlockStatus + 4 * i) : 0; }

void TAccess::ReadWindowWords(uint32_t byteOffset, std::span<uint32_t> destination, bool swapped) {
  for (size_t k = 0; k < destination.size(); ++k) {
    const uint32_t word = window_ ? window_->Read32(byteOffset + 4 * k) : 0;
    destination[k] = swapped ? (word << 16) | (word >> 16) : word;
  }
}

void TAccess::Send(uint16_t code, std::initializer_list<uint16_t> words) {
  if (!window_) return;
  uint32_t i = 0;
  for (uint16_t word : words) SetMailboxWord(i++, word);
  slave_.Command(code);
}

void TAccess::SlaveCopyToSdram(uint16_t num, uint16_t beginAddr, uint32_t valid) {
  if (!layout_.framesInWindow) Send(45, {num, beginAddr, static_cast<uint16_t>(valid >> 16), static_cast<uint16_t>(valid)});
}

void TAccess::SlaveCopyFromSdram(uint16_t num, uint16_t beginAddr) {
  if (!layout_.framesInWindow) Send(46, {num, beginAddr});
}

void TAccess::SlaveRtToSdram(uint16_t num, uint16_t beginAddr) {
  if (!layout_.framesInWindow) Send(47, {num, beginAddr});
}

uint16_t TAccess::SlaveStatus() { return window_ ? window_->Read16(pci::mailbox::kStatus) : 0; }

void TAccess::ClearSlaveStatus() {
  if (window_) window_->Write32(pci::mailbox::kStatus, 0);
}

void TAccess::AfterWrite() {
  if (window_) window_->Read32(0);
}

void TAccess::Log(const std::string& line) {
  if (host_.log) host_.log->Log(line);
}

}  // namespace driver::familyb

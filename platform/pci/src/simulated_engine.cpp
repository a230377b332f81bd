#include "pci/simulated_engine.h"

#include "pci/simulated_card.h"

namespace pci {

using namespace engine_reg;

namespace {
constexpr uint32_t kFieldWaveformsPerFrame = 0x7FFF;
constexpr uint32_t kFirLoad = 1u << 1;
constexpr uint32_t kTestModeBits = 7;
constexpr uint32_t kTransferTestMode = 4;
}  // namespace

std::shared_ptr<SimulatedEngine> SimulatedEngine::Attach(SimulatedCard& card, Options options) {
  auto engine = std::make_shared<SimulatedEngine>(options);
  auto fixed = [](uint32_t) { return kProbeValue; };
  card.SetRegister(kProbe, {fixed, fixed});
  card.SetRegister(kStatus, {[engine](uint32_t) { return engine->ReadStatus(); }, nullptr});
  card.SetRegister(kControl, {nullptr, [engine](uint32_t w) { return engine->WriteControl(w); }});
  card.SetRegister(kWaveformRate, {[engine](uint32_t) {
                                     std::lock_guard lock(engine->mutex_);
                                     return engine->options_.waveformRate;
                                   },
                                   nullptr});
  card.SetRegister(kFrameControl, {[engine](uint32_t) { return engine->ReadFrameControl(); },
                                   [engine](uint32_t w) { return engine->WriteFrameControl(w); }});
  card.SetRegister(kFirControl, {[engine](uint32_t stored) { return engine->ReadFirControl(stored); },
                                 [engine](uint32_t w) { return engine->WriteFirControl(w); }});
  card.SetRegister(kFirData, {nullptr, [engine](uint32_t w) {
                                engine->WriteFirData(w);
                                return w;
                              }});
  card.SetRegister(kCoeffAddress, {nullptr, [engine](uint32_t w) { return engine->WriteCoefficientAddress(w); }});
  for (uint32_t port = 0; port < 4; ++port)
    card.SetRegister(kCoeffData0 + 4 * port, {nullptr, [engine, port](uint32_t w) {
                                                engine->WriteCoefficient(port, w);
                                                return w;
                                              }});
  card.SetRegister(kTestMode, {nullptr, [engine](uint32_t w) {
                                 std::lock_guard lock(engine->mutex_);
                                 engine->testMode_ = w & kTestModeBits;
                                 return w;
                               }});
  card.SetRegister(kFrameFifo, {[engine](uint32_t) { return engine->ReadFifo(); }, nullptr});
  return engine;
}

void SimulatedEngine::SetFrameCount(uint16_t count) {
  std::lock_guard lock(mutex_);
  frameCount_ = count;
}

void SimulatedEngine::OverrideFifoWord(uint32_t position, uint32_t value) {
  std::lock_guard lock(mutex_);
  fifoOverrides_[position] = value;
}

uint32_t SimulatedEngine::ReadFifo() {
  std::lock_guard lock(mutex_);
  const uint32_t p = fifoPosition_;
  uint32_t word = p;
  if (testMode_ == kTransferTestMode) {
    // Values 2p and 2p + 1 of the ramp; value 0 is the frame count.
    word = (2 * p) << 16 | ((2 * p + 1) & 0xFFFF);
  }
  if (p == 0) word = static_cast<uint32_t>(frameCount_) << 16 | (word & 0xFFFF);
  if (auto o = fifoOverrides_.find(p); o != fifoOverrides_.end()) word = o->second;
  if (++fifoPosition_ == kFifoFrameWords) {
    fifoPosition_ = 0;
    ++frameCount_;
    fifoOverrides_.clear();
  }
  return word;
}

SimulatedEngine::SimulatedEngine(Options options) : options_(options) {}

void SimulatedEngine::SetClocksLock(bool lock) {
  std::lock_guard guard(mutex_);
  options_.clocksLock = lock;
}

void SimulatedEngine::SetDataAvailable(bool on) {
  std::lock_guard lock(mutex_);
  dataAvailable_ = on;
}

void SimulatedEngine::SetOverflow(bool on) {
  std::lock_guard lock(mutex_);
  overflow_ = on;
}

void SimulatedEngine::SetWaveformRate(uint32_t rate) {
  std::lock_guard lock(mutex_);
  options_.waveformRate = rate;
}

std::vector<uint32_t> SimulatedEngine::Coefficients(uint32_t port) const {
  std::lock_guard lock(mutex_);
  return port < coefficients_.size() ? coefficients_[port] : std::vector<uint32_t>{};
}

std::vector<uint32_t> SimulatedEngine::FirBank(uint32_t bank) const {
  std::lock_guard lock(mutex_);
  return bank < fir_.size() ? fir_[bank] : std::vector<uint32_t>{};
}

uint64_t SimulatedEngine::StatusReads() const {
  std::lock_guard lock(mutex_);
  return statusReads_;
}

void SimulatedEngine::Hold(Lock& lock, bool held) {
  if (held) {
    lock = {true, false, 0, false};
  } else if (lock.held) {
    const bool atOnce = options_.clocksLock && options_.lockReads == 0;
    lock = {false, !atOnce, options_.lockReads, atOnce};
  }
}

// One status read after the reset ended: the clock reads locked from the
// lockReads-th read on.
void SimulatedEngine::Count(Lock& lock) {
  if (!lock.counting || !options_.clocksLock) return;
  if (lock.readsToLock > 0) --lock.readsToLock;
  if (lock.readsToLock == 0) lock = {false, false, 0, true};
}

uint32_t SimulatedEngine::ReadStatus() {
  std::lock_guard guard(mutex_);
  ++statusReads_;
  Count(systemLock_);
  Count(iqLock_);
  uint32_t status = 0;
  if (dataAvailable_) status |= kFrameDataAvailable;
  if (!systemLock_.locked) status |= kSystemClockUnlocked | k102MHzClockUnlocked | kLocalBusClockUnlocked;
  if (!iqLock_.locked) status |= kIqClockUnlocked;
  if (overflow_) status |= kOverflow;
  return status;
}

uint32_t SimulatedEngine::WriteControl(uint32_t written) {
  std::lock_guard guard(mutex_);
  Hold(systemLock_, (written & kSystemClockReset) != 0);
  Hold(iqLock_, (written & kIqClockReset) != 0);
  return written;
}

uint32_t SimulatedEngine::WriteFrameControl(uint32_t written) {
  std::lock_guard lock(mutex_);
  waveformsPerFrame_ = (written >> 16) & kFieldWaveformsPerFrame;
  return written;
}

uint32_t SimulatedEngine::ReadFrameControl() const {
  std::lock_guard lock(mutex_);
  return waveformsPerFrame_;
}

uint32_t SimulatedEngine::ReadFirControl(uint32_t stored) const {
  std::lock_guard lock(mutex_);
  return ((options_.firTaps & 0x3FF) << 16) | ((options_.firCoefficientBits & 0x3F) << 10) | (stored & 0x3FF);
}

uint32_t SimulatedEngine::WriteFirControl(uint32_t written) {
  std::lock_guard lock(mutex_);
  firBank_ = (written >> 4) & 3;
  if (written & kFirLoad) fir_[firBank_].clear();
  return written;
}

void SimulatedEngine::WriteFirData(uint32_t value) {
  std::lock_guard lock(mutex_);
  std::vector<uint32_t>& bank = fir_[firBank_];
  if (bank.size() < kFirDepth) bank.push_back(value);
}

uint32_t SimulatedEngine::WriteCoefficientAddress(uint32_t address) {
  std::lock_guard lock(mutex_);
  coefficientAddress_ = address % kCoefficientDepth;
  return address;
}

void SimulatedEngine::WriteCoefficient(uint32_t port, uint32_t value) {
  std::lock_guard lock(mutex_);
  std::vector<uint32_t>& memory = coefficients_[port];
  memory.resize(kCoefficientDepth, 0);
  memory[coefficientAddress_] = value;
  coefficientAddress_ = (coefficientAddress_ + 1) % kCoefficientDepth;
}

}  // namespace pci

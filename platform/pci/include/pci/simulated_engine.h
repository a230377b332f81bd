#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "pci/card_layout.h"
#include "pci/export.h"

namespace pci {

class SimulatedCard;

// The persistence engine as the simulated card shows it: a probe register
// that ignores writes, the read/write test register, clock-lock status bits
// that clear a set number of status reads after their reset pulse (the
// system clock reset locks the system, 102 MHz and local-bus clocks, the I/Q
// clock reset the I/Q clock), data-available and overflow bits set by tests,
// the waveform rate and the waveforms per frame, the FIR shape, and the
// coefficient and FIR memories loaded through their ports. Every other
// engine register is plain window memory. Thread-safe.
class PCI_API SimulatedEngine {
 public:
  static constexpr uint32_t kProbeValue = 0x1A5E0001;
  static constexpr uint32_t kCoefficientDepth = 2048;  // words per coefficient port
  static constexpr uint32_t kFirDepth = 1024;          // words per FIR bank
  static constexpr unsigned kDefaultLockReads = 3;

  struct Options {
    bool clocksLock = true;  // false: the clocks never lock
    unsigned lockReads = kDefaultLockReads;
    uint32_t waveformRate = 10000;  // waveforms per second
    uint32_t firTaps = 256;
    uint32_t firCoefficientBits = 18;
  };

  // Gives the card's engine registers this engine's behaviour.
  static std::shared_ptr<SimulatedEngine> Attach(SimulatedCard& card, Options options);

  explicit SimulatedEngine(Options options);

  void SetClocksLock(bool lock);
  void SetDataAvailable(bool on);
  void SetOverflow(bool on);
  void SetWaveformRate(uint32_t rate);

  // What the ports loaded: coefficient port 0..3 by address, FIR bank 0..3
  // in order of loading since its bank was last selected for loading.
  std::vector<uint32_t> Coefficients(uint32_t port) const;
  std::vector<uint32_t> FirBank(uint32_t bank) const;
  // Register reads of the status register so far.
  uint64_t StatusReads() const;

 private:
  uint32_t ReadStatus();
  uint32_t WriteControl(uint32_t written);
  uint32_t WriteFrameControl(uint32_t written);
  uint32_t ReadFrameControl() const;
  uint32_t ReadFirControl(uint32_t stored) const;
  uint32_t WriteFirControl(uint32_t written);
  void WriteFirData(uint32_t value);
  uint32_t WriteCoefficientAddress(uint32_t address);
  void WriteCoefficient(uint32_t port, uint32_t value);

  // A clock's lock: unlocked while its reset is held and until the set
  // number of status reads after the reset ended.
  struct Lock {
    bool held = false;      // the reset bit is set
    bool counting = false;  // the reset ended, the lock is coming
    unsigned readsToLock = 0;
    bool locked = false;
  };
  void Hold(Lock& lock, bool held);
  void Count(Lock& lock);

  mutable std::mutex mutex_;
  Options options_;
  Lock systemLock_;
  Lock iqLock_;
  bool dataAvailable_ = false;
  bool overflow_ = false;
  uint32_t waveformsPerFrame_ = 100;
  uint64_t statusReads_ = 0;
  uint32_t coefficientAddress_ = 0;
  std::array<std::vector<uint32_t>, 4> coefficients_;
  uint32_t firBank_ = 0;
  std::array<std::vector<uint32_t>, 4> fir_;
};

}  // namespace pci

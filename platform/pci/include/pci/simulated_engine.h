#pragma once

#include <array>
#include <map>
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
// coefficient and FIR memories loaded through their ports, and the frame
// FIFO. Every other engine register is plain window memory. Thread-safe.
//
// The FIFO delivers frames of kFifoFrameWords words (header block, maximum
// and minimum traces, size-2 bitmap). Word 0 holds the frame count (1 for
// the first frame) in bits 16..31. In test mode 4 every word carries two
// 16-bit values of a ramp (high half first) that goes on from value 1 at
// 1; otherwise word p (p > 0) is p.
class PCI_API SimulatedEngine {
 public:
  static constexpr uint32_t kProbeValue = 0x1A5E0001;
  static constexpr uint32_t kCoefficientDepth = 2048;  // words per coefficient port
  static constexpr uint32_t kFirDepth = 1024;          // words per FIR bank
  static constexpr unsigned kDefaultLockReads = 3;
  static constexpr uint32_t kFifoFrameWords = 1035 + 501 + 501 + 50351;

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
  // The count of the next frame the FIFO delivers.
  void SetFrameCount(uint16_t count);
  // Word position of the next frame reads value instead (until that frame ends).
  void OverrideFifoWord(uint32_t position, uint32_t value);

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
  uint32_t ReadFifo();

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
  uint32_t testMode_ = 0;
  uint32_t fifoPosition_ = 0;
  uint16_t frameCount_ = 1;
  std::map<uint32_t, uint32_t> fifoOverrides_;
};

}  // namespace pci

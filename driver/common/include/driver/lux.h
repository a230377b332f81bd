#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "driver/access.h"
#include "driver/check_frame_count.h"
#include "driver/clock.h"
#include "driver/lux_overflow.h"
#include "driver/lux_sim_data.h"
#include "driver/register_values.h"

namespace driver {

// The persistence engine's control: probe and start-up checks, clock resets,
// run control, overflow flags, the coefficient and FIR memories and the
// "LUX:" values. Every register access goes through the card window's KB
// register operations; without an engine each one is skipped and reads 0.
class TLux {
 public:
  // Choices of the model that drives the engine.
  struct Policy {
    // A clock-lock wait gives up once more whole seconds than this passed.
    uint32_t lockLimitSeconds = 5;
    // How long a clock reset bit is held.
    uint32_t resetPulseMs = 210;
  };

  // Status of "LUX:Reset" and "LUX:ResetAndStart" when the reset failed.
  static constexpr int32_t kResetFailed = -200;

  // Probes the engine and boots the slave processor.
  TLux(TAccess& access, Clock& clock, Policy policy);
  TLux(TAccess& access, Clock& clock) : TLux(access, clock, Policy{}) {}
  TLux(const TLux&) = delete;
  TLux& operator=(const TLux&) = delete;

  bool Present() const { return present_; }

  // The start-up checks: the test register, the system clock reset and the
  // three clock locks. A failure is a driver error (level 0); false then, and
  // false without an engine.
  bool InitHardware();
  // Resets the I/Q clock and waits for its lock; a timeout is a warning.
  bool ResetIqClock();
  void Start();
  void Stop();
  void FlushFrame();
  // ResetIqClock, then Start; false (no start) when the reset failed.
  bool ResetAndStart();
  // Frame data waiting; an overflow seen on the way sets overflow B.
  bool IsFrameDataAvailable();
  void SetSwapIQ(bool on);

  // The overflow flags: A is set by the acquisition run, B by the engine's
  // status; the reported ones are those latched with the last frame.
  void SetOverflowA() { overflow_.SetA(); }
  void TakeOverflow() { overflow_.Take(); }
  bool OverflowA() const { return overflow_.ReportedA(); }
  bool OverflowB() const { return overflow_.ReportedB(); }
  TLuxOverflow& Overflow() { return overflow_; }
  const TLuxOverflow& Overflow() const { return overflow_; }
  TCheckFrameCount& FrameCountChecker() { return frameCount_; }

  // DrvLuxStartRequest: the request is taken without hardware access or
  // with an engine.
  void RequestStart();
  bool StartRequested() const { return startRequested_ != 0; }
  void ClearStartRequest() { startRequested_ = 0; }
  bool IqClockResetPending() const { return iqClockResetPending_ != 0; }
  void SetIqClockResetPending(bool pending) { iqClockResetPending_ = pending ? 1 : 0; }
  int32_t ErrorCount() const { return errorCount_; }
  // One more self-test failure; the count stops at the largest int32.
  void CountError();

  // The coefficient memory: six streams of n values (each array holds n).
  void SetCoeffMemory(std::span<const int32_t> rbwReal, std::span<const int32_t> rbwImag,
                      std::span<const int32_t> vrReal, std::span<const int32_t> vrImag,
                      std::span<const int32_t> wkReal, std::span<const int32_t> wkImag);
  // The four FIR banks, one array each.
  void SetFIRMemory(std::span<const int32_t> filterA, std::span<const int32_t> filterB,
                    std::span<const int32_t> filterC, std::span<const int32_t> filterD);

  // A persistence frame (DrvGetLuxData): the next simulated frame, its
  // bitmap in the packing of size (bitmap holds its word count), traces of
  // 501 values and waveform count. The result is size.
  int32_t GetLuxData(int32_t size, std::span<uint32_t> bitmap, std::span<int32_t> maxTrace,
                     std::span<int32_t> minTrace, std::span<int32_t> averageTrace, int32_t& wfmsPerFrame);
  // A persistence frame with its 64-bit average accumulators and vertical
  // scale and offset (DrvGetLuxData64): from the engine's FIFO when no frame
  // was added, size is 2 and the engine is present, else simulated. The
  // result is size, with 0x20 when an overflow was reported.
  int32_t GetLuxData64(int32_t size, std::span<uint32_t> bitmap, std::span<int32_t> maxTrace,
                       std::span<int32_t> minTrace, std::span<int32_t> averageHi, std::span<int32_t> averageLo,
                       double& vScale, double& vOffset, int32_t& wfmsPerFrame);
  // The queue of added simulated frames, served before the default ones.
  void AddSimData(int32_t size, std::span<const uint32_t> bitmap, std::span<const int32_t> maxTrace,
                  std::span<const int32_t> minTrace, std::span<const int32_t> averageTrace, int32_t wfmsPerFrame);
  void ClearSimData() { added_.Clear(); }
  int32_t SimDataLength() const { return added_.Count(); }
  void ResetSimDataIndex() { added_.Rewind(); }

  // The "LUX:" values (names without regard to case). False when the name is
  // not one of them.
  bool GetValue(const std::string& name, std::string& value);
  bool SetValue(const std::string& name, const std::string& value, int32_t& status);
  const RegisterValues& Values() const { return values_; }

  // Engine registers.
  void WriteRegister(uint32_t offset, uint32_t value);
  uint32_t ReadRegister(uint32_t offset);
  // new = (old AND NOT mask) OR (value << shift); the value is not masked.
  void WriteField(uint32_t offset, uint32_t mask, uint32_t shift, uint32_t value);
  // (register AND mask) >> shift.
  uint32_t ReadField(uint32_t offset, uint32_t mask, uint32_t shift);

 private:
  bool Probe();
  void WriteBit(uint32_t offset, uint32_t bit, bool on);
  bool ReadBit(uint32_t offset, uint32_t bit);
  void PulseBit(uint32_t offset, uint32_t bit);
  bool WaitWhileStatus(uint32_t bit);
  void LoadCoefficients(uint32_t port, uint32_t start, std::span<const int32_t> values);
  RegisterValues BuildValues();

  // Conversions of the "LUX:" values.
  double FrameRate();
  void SetFrameRate(double rate);
  double DecayTime();
  void SetDecayTime(double seconds);
  double VerticalOffset();
  void SetVerticalOffset(double dB);
  double VerticalScale();
  void SetVerticalScale(double dB);
  double DigitalGain();
  void SetDigitalGain(double gain);

  // Frames.
  void ReadFifoFrame(std::span<uint32_t> bitmap, std::span<int32_t> maxTrace, std::span<int32_t> minTrace,
                     std::span<int32_t> averageHi, std::span<int32_t> averageLo);
  void CheckTransfer(std::span<const uint32_t> bitmap, std::span<const int32_t> maxTrace,
                     std::span<const int32_t> minTrace);
  void SimulateTransfer(int32_t size, std::span<uint32_t> bitmap);
  const TSimData& NextSimFrame();

  TAccess& access_;
  Clock& clock_;
  Policy policy_;
  bool present_ = false;
  TCheckFrameCount frameCount_;
  TLuxOverflow overflow_;
  uint8_t startRequested_ = 0;
  uint8_t iqClockResetPending_ = 1;
  int32_t errorCount_ = 0;
  RegisterValues values_;
  static constexpr size_t kHeaderWords = 1035;
  static constexpr size_t kFrameWords = kHeaderWords + 2 * kLuxColumns + kLuxWords2;  // 52388
  std::vector<uint32_t> receive_ = std::vector<uint32_t>(kFrameWords);
  std::vector<uint16_t> transferTest_ = std::vector<uint16_t>(2 * kFrameWords);
  std::array<uint8_t, 1024> pattern8_{};
  std::array<uint16_t, 512> pattern16_{};
  int32_t patternCounter_ = -1;
  LuxRandom random_;
  TSimDataList defaults_;
  TSimDataList added_;
};

}  // namespace driver

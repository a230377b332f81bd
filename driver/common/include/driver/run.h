#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "driver/access.h"
#include "driver/cal.h"
#include "driver/clock.h"
#include "driver/hard.h"
#include "driver/lux.h"
#include "driver/mem_control.h"
#include "driver/run_control.h"
#include "driver/run_state.h"
#include "driver/setup_record.h"
#include "driver/start.h"

namespace driver {

// The self gain calibration that the run starts while idle and serves to
// callers: 0 on success with its results, else a failure.
class SelfGainCalibration {
 public:
  virtual ~SelfGainCalibration() = default;
  virtual int32_t SelfGainCal(double& delta, double& attMin, double& attMax) = 0;
};

// The header values of a saved frame file: the text of one header value of
// the file, empty when there is none.
using HeaderValueReader = std::function<std::string(const std::string& file, const std::string& name)>;

// When the board temperature is read and how far it may drift from the
// temperature of the last gain calibration.
struct TemperaturePolicy {
  double driftLimit = 5.0;               // °C
  bool readWhileIdle = true;             // every beat in Idle
  uint32_t readWhileAcquiringMs = 1000;  // at the end of a block, at most this often
  // The bands that never drift and that the automatic gain calibration
  // leaves alone.
  std::vector<uint8_t> bandsWithoutDrift = {kBandIq};
  // One calibration temperature for every band (the record's first) in
  // place of one per band class.
  bool oneCalTemperature = false;
};

// What the run works with.
struct RunHost {
  TAccess& access;
  TLux& lux;
  TCal& cal;
  SetupRecords& records;
  THard& hard;
  TStart& start;
  Clock& clock;
  std::vector<std::string> arguments;  // the host program's command line
  std::function<double()> now;         // the date-time, days since 1899-12-30
  TemperaturePolicy temperature;
  BlockStatusModel blockStatus{};
};

// The acquisition run: a state machine advanced one step per beat, the run
// commands as request flags the next beat acts on, the status flag word, the
// block ring's tables and its memory control. A block in trigger mode Auto or
// Never that has not ended 10 s plus ten block durations after its start
// raises a severe warning, which aborts the run; when the block has still not
// ended at the next beat the run stops without it.
class TRun final : public RunControl {
 public:
  static constexpr uint32_t kPrepareWaitMs = 100;
  static constexpr uint32_t kBlockLimitBaseMs = 10000;
  static constexpr int32_t kBlockLimitDurations = 10;
  static constexpr const char* kBlockTimeout = "Acquisition block did not end";

  explicit TRun(RunHost host);
  TRun(const TRun&) = delete;
  TRun& operator=(const TRun&) = delete;

  // The parts that other units fill in; empty for none.
  void AttachSelfGainCal(SelfGainCalibration* calibration) { selfGainCal_ = calibration; }
  void AttachHeaderReader(HeaderValueReader reader) { readHeader_ = std::move(reader); }
  void AttachFrameCacheReset(std::function<void()> reset) { frameCacheReset_ = std::move(reset); }

  int32_t GetState() const { return state_.state; }
  int32_t Beat(uint16_t& flags);
  void FlushPipeline();
  int32_t SelfGainCal(double& delta, double& attMin, double& attMax);

  // RunControl.
  void Operate(RunOperation operation) override;
  bool StartFlag() const override { return state_.startRequest != 0; }
  uint16_t StatusWord() const override { return state_.flags; }
  void SetStatusFlag(uint16_t flag, bool on) override;

  RunState& State() { return state_; }
  const RunState& State() const { return state_; }
  RunTables& Tables() { return tables_; }
  TMemControl& Memory() { return memory_; }

 private:
  bool HasAccess() const { return host_.access.HasActiveWindow(); }
  CalRecord& Cal() { return host_.cal.Record(); }
  const CalRecord& Cal() const { return host_.cal.Record(); }
  // The temperature of the gain calibration that serves a band, and whether
  // the board drifted away from it.
  double CalTemperatureOf(uint8_t band) const;
  bool Drifted(uint8_t band) const;
  TSetupRecord& Current() { return host_.records.current; }
  int32_t SlaveStatus();
  int32_t Step(int32_t slaveStatus);
  int32_t IdleStep(int32_t slaveStatus);
  int32_t StartingStep();
  int32_t NextBlockStep();
  int32_t AcquiringStep(int32_t slaveStatus);
  int32_t TransferringStep();
  void AutoCalibrate();
  void PrepareRun();
  void ReadSimulationHeader();
  void StartBlockHardware();
  void UpdateBlockFlags();
  void FinishRun();
  void ReadTemperatureAfterInterval();
  bool BlockOverdue();
  void TakeOverflowFlags();
  void SetFlag(uint16_t bit, bool on);
  void UpdateTemperatureFlags();
  void UpdateSetupFlags();

  RunHost host_;
  RunState state_;
  RunTables tables_;
  TMemControl memory_;
  SelfGainCalibration* selfGainCal_ = nullptr;
  HeaderValueReader readHeader_;
  std::function<void()> frameCacheReset_;
  int32_t slaveStatus_ = 0;
};

// The argument that follows the first argument equal to "/s", else empty.
std::string SimulationFileOf(const std::vector<std::string>& arguments);

}  // namespace driver

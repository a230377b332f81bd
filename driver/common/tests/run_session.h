#pragma once

// The run state machine on the board model's simulated card, with the block
// start sequence and a fixed date-time.
#include <memory>
#include <stdexcept>

#include "driver/acq_registers.h"
#include "driver/mem_control.h"
#include "driver/run.h"
#include "driver/start.h"
#include "hard_session.h"

namespace driver::testing {

inline constexpr double kRunDateTime = 46000.5;

// A small ring of free-running blocks on the RF path.
inline TSetupRecord RunSetup() {
  TSetupRecord r = RfSetup();
  r.blockSize = 10;
  r.blockNum = 5;
  r.fftPoints = kFftPoints;
  r.framePeriod = 1e-3;
  r.triggerMode = 0;
  return r;
}

// A self gain calibration that counts its calls and fails when told to.
class FakeSelfGainCal final : public SelfGainCalibration {
 public:
  int32_t SelfGainCal(double& delta, double& attMin, double& attMax) override {
    ++calls;
    if (fail) throw std::runtime_error("calibration failed");
    delta = 1.5;
    attMin = attMax = 0;
    return 7;
  }
  int calls = 0;
  bool fail = false;
};

struct RunSession : HardSession {
  explicit RunSession(bool withEngine = false) : HardSession(withEngine) {
    records.setup = RunSetup();
    start = std::make_unique<TStart>(*access, clock, *cal, records.hardware);
    run = std::make_unique<TRun>(
        RunHost{*access, *lux, *cal, records, *hard, *start, clock, {"test"}, [] { return kRunDateTime; }, {}});
    hard->AttachRunControl(run.get());
  }
  ~RunSession() { hard->AttachRunControl(nullptr); }

  // Runs with another board set's temperature rules and block status, and
  // reads the calibration values from another record when one is given.
  void UseRunModel(TemperaturePolicy temperature, BlockStatusModel blockStatus, CalValues* values = nullptr) {
    CalValues& calValues = values ? *values : *cal;
    hard->AttachRunControl(nullptr);
    run.reset();  // the run holds the block start
    start = std::make_unique<TStart>(*access, clock, calValues, records.hardware);
    run = std::make_unique<TRun>(RunHost{*access, *lux, calValues, records, *hard, *start, clock, {"test"},
                                         [] { return kRunDateTime; }, std::move(temperature), blockStatus});
    hard->AttachRunControl(run.get());
  }

  int32_t Beat() {
    uint16_t flags = 0;
    const int32_t code = run->Beat(flags);
    lastFlags = flags;
    return code;
  }

  // Beats until the state is reached (at most n beats); the step codes seen.
  std::vector<int32_t> BeatUntil(int32_t state, int n = 50) {
    std::vector<int32_t> codes;
    for (int i = 0; i < n && (codes.empty() || run->GetState() != state); ++i) codes.push_back(Beat());
    return codes;
  }

  RunState& State() { return run->State(); }

  // One 16-frame block of trigger mode Normal that ends triggered at a card
  // trigger address; the block's attributes.
  const BlockAttr& FinishTriggeredBlock(uint8_t source, double span, uint32_t address) {
    TSetupRecord& current = records.current;
    current = RunSetup();
    current.blockSize = 16;
    current.triggerMode = 1;
    current.triggerSource = source;
    current.span = span;
    TMemControl& mem = run->Memory();
    mem.ResetBlocks();
    mem.NextBlock();
    card->SetSlaveWord(static_cast<uint32_t>(acq_reg::kAcqStatus), acq_reg::kStatusTriggered);
    card->SetSlaveWord(static_cast<uint32_t>(acq_reg::kLastWritten), 15);
    card->SetSlaveWord(static_cast<uint32_t>(acq_reg::kTriggerCountHigh), address >> 16);
    card->SetSlaveWord(static_cast<uint32_t>(acq_reg::kTriggerCountLow), address & 0xffff);
    mem.FinishBlock();
    return run->Tables().blocks[0];
  }

  std::unique_ptr<TStart> start;
  std::unique_ptr<TRun> run;
  uint16_t lastFlags = 0;
};

}  // namespace driver::testing

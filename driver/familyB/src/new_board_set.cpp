#include "familyb/new_board_set.h"

#include <mutex>
#include <utility>

#include "familyb/board_variant.h"
#include "familyb/cal.h"
#include "familyb/hard.h"
#include "familyb/hard_cal.h"
#include "familyb/new_board_setup.h"
#include "familyb/self_gain_cal.h"

namespace driver::familyb {
namespace {

// The self gain calibration measures in band Cal over this span.
constexpr double kCalibrationSpan = 2e6;

// The family-A card access as the family-B boards reach it.
class FamilyAAccess final : public BoardAccess {
 public:
  explicit FamilyAAccess(driver::TAccess& access) : access_(access) {}
  SlaveChannel& Slave() override { return access_.Slave(); }
  bool HasCardWindow() const override { return access_.HasActiveWindow(); }
  int32_t HardwareState() const override { return access_.HardwareState(); }
  std::string DriverFolder() const override { return access_.DriverFolder(); }

 private:
  driver::TAccess& access_;
};

// Gives the front panel's link the window title it looks for, while the
// link runs.
std::function<void(const std::string&)> PanelTitleSetter(driver::TAccess& access) {
  PanelLink* panel = access.Panel();
  if (!panel) return {};
  return [panel](const std::string& title) {
    std::lock_guard lock(panel->textMutex);
    panel->mainWindowCaption = title;
  };
}

class TNewBoardSet;

class RfBasebandPart final : public RfBasebandBoards {
 public:
  explicit RfBasebandPart(TNewBoardSet& set) : set_(set) {}
  bool GetValue(const std::string& name, std::string& value) override;
  bool SetValue(const std::string& name, const std::string& value, int32_t& status) override;
  void InitBoards() override;
  void ApplySetup(bool forced, driver::TSetupRecord& setup) override;
  int32_t SyntheScan(int32_t mhz) override;
  void SetSynthe(int32_t mhz, int32_t l, int32_t m, int32_t n, int32_t lStep) override;

 private:
  TNewBoardSet& set_;
};

class CalibrationPart final : public HardCalibration {
 public:
  explicit CalibrationPart(TNewBoardSet& set) : set_(set) {}
  bool GetValue(const std::string& name, std::string& value) override;
  bool SetValue(const std::string& name, const std::string& value, int32_t& status) override;
  void ApplyCalSetup(bool forced, driver::TSetupRecord& setup) override;
  void ApplyLevelCalibration(bool forced, driver::TSetupRecord& setup) override;

 private:
  TNewBoardSet& set_;
};

class SelfGainPart final : public SelfGainCalibration {
 public:
  explicit SelfGainPart(TNewBoardSet& set) : set_(set) {}
  int32_t SelfGainCal(double& delta, double& attMin, double& attMax) override;

 private:
  TNewBoardSet& set_;
};

class TNewBoardSet final : public driver::BoardSet {
 public:
  explicit TNewBoardSet(BoardSetHost host);

  CalValues& Cal() override { return cal_; }
  RfBasebandBoards& Boards() override { return boards_; }
  HardCalibration& Calibration() override { return calibration_; }
  SelfGainCalibration& SelfGainCal() override { return selfGain_; }

 private:
  friend class RfBasebandPart;
  friend class CalibrationPart;
  friend class SelfGainPart;

  FamilyBBoardVariant Variant();
  // The family-B live and hardware setups made from the frame's.
  void TakeSetups();
  // Runs a step that may recompute the live setup's gain (the IF boost, the
  // synthesizer scan, calibration commands): the gain offset, I/Q scale and
  // gain residual go back into the frame's live setup.
  template <typename Step>
  auto OnLiveSetup(Step step);
  // Runs a calibration step on the family-B form of a setup and copies what
  // it derived back.
  template <typename Step>
  void OnSetup(driver::TSetupRecord& setup, Step step);

  BoardSetHost host_;
  FamilyAAccess access_;
  TCal cal_;
  TSetupRecord current_{};
  TSetupRecord hardware_{};
  double currentResidual_ = 0;
  THard hard_;
  RfBasebandPart boards_{*this};
  CalibrationPart calibration_{*this};
  SelfGainPart selfGain_{*this};
  TSelfGainCal gainCal_;
};

TNewBoardSet::TNewBoardSet(BoardSetHost host)
    : host_(std::move(host)),
      access_(host_.access),
      cal_(CalHost{host_.access.Drives(), host_.access.DriverFolder(), host_.programFolder,
                   host_.access.HardwareState(), host_.clock.NowMs(), PanelTitleSetter(host_.access)},
           kMzr460NewCal),
      hard_(HardHost{access_, cal_, current_, hardware_, host_.log, &host_.clock, Variant(), &kNewBoardBoards,
                     &currentResidual_}),
      gainCal_(SelfGainCalHost{access_, hard_, cal_, host_.clock,
                               // The calibration setup and the live setup that ends the
                               // calibration go through the whole frame, so that the digital
                               // IF board follows them too.
                               [this] {
                                 driver::TSetupRecord& setup = host_.records.calibration;
                                 host_.initSetup(driver::kBandCal, setup, kCalibrationSpan);
                                 host_.applySetup(setup);
                                 hardware_ = BoardSetupOf(host_.records.hardware);
                               },
                               [this] {
                                 driver::TSetupRecord copy = host_.records.current;
                                 host_.applySetup(copy);
                               },
                               // The frame's calibrator readings come from the card.
                               [](const std::function<void()>& measure) { measure(); },
                               {host_.armTimedOut, host_.readCalFrame}}) {}

FamilyBBoardVariant TNewBoardSet::Variant() {
  SlaveChannel& slave = host_.access.Slave();
  FamilyBBoardVariant variant = NewBoardVariant(
      {std::make_shared<NewBoardRfValues>(), [&slave](uint8_t state) { slave.SlaveSendSerial(4, state); },
       &host_.clock, [this] { return cal_.Record().OcxoDac; }, host_.a40Reset, host_.a40Hold, host_.a40Release});
  variant.initialiseOnCreation = false;
  return variant;
}

void TNewBoardSet::TakeSetups() {
  current_ = BoardSetupOf(host_.records.current);
  hardware_ = BoardSetupOf(host_.records.hardware);
  currentResidual_ = host_.records.current.residualGain;
}

template <typename Step>
auto TNewBoardSet::OnLiveSetup(Step step) {
  TakeSetups();
  const auto result = step();
  driver::TSetupRecord& live = host_.records.current;
  live.gainOffset = current_.GainOffset;
  live.iqScale = current_.IQScale;
  live.residualGain = currentResidual_;
  return result;
}

template <typename Step>
void TNewBoardSet::OnSetup(driver::TSetupRecord& setup, Step step) {
  TakeSetups();
  TSetupRecord board = BoardSetupOf(setup);
  step(board);
  CopyCalibratedFields(board, setup);
}

// ---- RF and baseband boards ----

bool RfBasebandPart::GetValue(const std::string& name, std::string& value) { return set_.hard_.GetBoardValue(name, value); }

bool RfBasebandPart::SetValue(const std::string& name, const std::string& value, int32_t& status) {
  return set_.OnLiveSetup([&] { return set_.hard_.SetBoardValue(name, value, status); });
}

void RfBasebandPart::InitBoards() { set_.hard_.InitBoards(); }

void RfBasebandPart::ApplySetup(bool forced, driver::TSetupRecord& setup) {
  set_.OnSetup(setup, [&](TSetupRecord& board) { set_.hard_.ApplyBoardSetup(forced, board); });
}

int32_t RfBasebandPart::SyntheScan(int32_t mhz) {
  constexpr int32_t kScanFailed = -220;
  return set_.OnLiveSetup([&] { return set_.hard_.SyntheScan(mhz); }) ? 0 : kScanFailed;
}

void RfBasebandPart::SetSynthe(int32_t mhz, int32_t l, int32_t m, int32_t n, int32_t lStep) {
  set_.TakeSetups();
  set_.hard_.SetSynthe(mhz, static_cast<uint8_t>(l), static_cast<uint8_t>(m), static_cast<uint8_t>(n),
                       static_cast<uint8_t>(lStep));
}

// ---- Calibration part ----

bool CalibrationPart::GetValue(const std::string& name, std::string& value) {
  return set_.hard_.Calibration().GetValue(name, value);
}

bool CalibrationPart::SetValue(const std::string& name, const std::string& value, int32_t& status) {
  return set_.OnLiveSetup([&] { return set_.hard_.Calibration().SetValue(name, value, status); });
}

void CalibrationPart::ApplyCalSetup(bool forced, driver::TSetupRecord& setup) {
  set_.OnSetup(setup, [&](TSetupRecord& board) { set_.hard_.Calibration().ApplyCalSetup(forced, board); });
}

// A gain step that finds nothing changed leaves the residual the frame
// carried forward from the hardware setup.
void CalibrationPart::ApplyLevelCalibration(bool forced, driver::TSetupRecord& setup) {
  set_.OnSetup(setup, [&](TSetupRecord& board) {
    set_.hard_.Calibration().ApplyGainOffset(forced, board, &setup.residualGain);
  });
}

// ---- Self gain calibration ----

int32_t SelfGainPart::SelfGainCal(double& delta, double& attMin, double& attMax) {
  set_.TakeSetups();
  return set_.gainCal_.SelfGainCal(delta, attMin, attMax);
}

}  // namespace

std::unique_ptr<driver::BoardSet> MakeNewBoardSet(driver::BoardSetHost host) {
  return std::make_unique<TNewBoardSet>(std::move(host));
}

}  // namespace driver::familyb

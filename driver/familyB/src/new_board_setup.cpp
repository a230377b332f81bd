#include "familyb/new_board_setup.h"

#include <algorithm>

namespace driver::familyb {
namespace {

constexpr uint8_t kFamilyATriggerNever = 2;

}  // namespace

uint8_t BoardBandOf(uint8_t familyABand) {
  switch (familyABand) {
    case driver::kBandBaseband: return kBandBaseband;
    case driver::kBandRf1: return kBandRf1;
    case driver::kBandRf2: return kBandRf2;
    case driver::kBandRf3: return kBandRf3;
    case driver::kBandIq: return kBandIq;
    case driver::kBandCal: return kBandCal;
    default: return kBandNone;
  }
}

TSetupRecord BoardSetupOf(const driver::TSetupRecord& a) {
  TSetupRecord b{};
  b.Band = a.initialised != 0 ? BoardBandOf(a.band) : uint8_t{kBandNone};
  b.InputCoupling = a.inputCoupling;
  b.CenterFrequency = a.centerFrequency;
  b.FrequencyOffset = a.frequencyOffset;
  b.Span = a.span;
  b.ReferenceLevel = a.referenceLevel;
  b.LevelOffset = a.levelOffset;
  b.ReferenceOsc = a.referenceOsc;
  b.FFTPoints = a.fftPoints;
  b.FrameUpdate = a.frameUpdate;
  b.BlockSize = a.blockSize;
  b.TriggerSource = a.triggerSource;
  b.Trigger = a.triggerMode == kFamilyATriggerNever ? uint8_t{kTriggerNever} : a.triggerMode;
  b.TriggerCount = a.triggerCount;
  b.TriggerTimes = a.triggerTimes;
  b.TriggerDomain = a.triggerDomain;
  b.TriggerSlope = a.triggerSlope;
  b.TriggerPosition = a.triggerPosition;
  b.FrequencyReverse = a.frequencyReverse;
  b.Manual = a.manualMode;
  b.RFAtt = a.rfAtt;
  b.MixerLevel = a.mixerLevel;
  b.IFTriggerLevel = a.ifTriggerLevel;
  b.InternalTriggerLevel = a.internalTriggerLevel;
  b.TriggerMask = a.triggerMask;
  b.TriggerMaskCount = a.changeCounter;
  b.DCCenterFrequency = a.dcCenterFrequency;
  b.BBCenterFrequency = a.bbCenterFrequency;
  b.HwFrequencyReverse = a.hwFrequencyReverse;
  b.BBSpan = a.span;
  b.FrameLength = a.frameLength;
  b.FramePeriod = a.framePeriod;
  b.UnitPeriod = a.unitPeriod;
  b.BlockNum = a.blockNum;
  b.Bins = a.bins;
  b.GainOffset = a.gainOffset;
  b.IQScale = a.iqScale;
  b.IOffset = a.iOffset;
  b.QOffset = a.qOffset;
  std::copy(a.amplitudeCorrection.begin(), a.amplitudeCorrection.end(), b.CorrectionTable.begin());
  std::copy(a.phaseCorrection.begin(), a.phaseCorrection.end(),
            b.CorrectionTable.begin() + driver::kCorrectionPoints);
  return b;
}

void CopyCalibratedFields(const TSetupRecord& from, driver::TSetupRecord& to) {
  to.gainOffset = from.GainOffset;
  to.iqScale = from.IQScale;
  to.iOffset = from.IOffset;
  to.qOffset = from.QOffset;
  const auto amplitude = from.CorrectionTable.begin();
  const auto phase = amplitude + driver::kCorrectionPoints;
  std::copy(amplitude, phase, to.amplitudeCorrection.begin());
  std::copy(phase, phase + driver::kCorrectionPoints, to.phaseCorrection.begin());
}

}  // namespace driver::familyb

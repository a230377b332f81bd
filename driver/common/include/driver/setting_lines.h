#pragma once

// The meta lines and codes that the settings of every driver share: each
// driver's rows take them from here and add their own differences.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "driver/named_settings.h"

namespace driver::setting_lines {

using MetaLines = std::vector<std::pair<std::string, std::string>>;

inline MetaLines FrequencyOffset() {
  return {{kRangeSuffix, "ENG,-100G,100G"}, {kStepRangeSuffix, "ENG,0.1,1G"}, {kStepSuffix, "1G"}, {kUnitSuffix, "Hz"}};
}

inline MetaLines LevelOffset() {
  return {{kRangeSuffix, "FLT,-200,200"}, {kStepRangeSuffix, "FLT,1,1"}, {kStepSuffix, "1"}, {kScrollSuffix, "0.1"},
          {kUnitSuffix, "dB"}};
}

// A knob setting that steps by ten and scrolls by one, with its unit (none
// when empty); type is the range's type word.
inline MetaLines TenSteps(const std::string& type, const std::string& unit) {
  MetaLines lines = {{kStepRangeSuffix, type + ",10,10"}, {kStepSuffix, "10"}, {kScrollSuffix, "1"}};
  if (!unit.empty()) lines.emplace_back(kUnitSuffix, unit);
  return lines;
}

inline MetaLines BlockSize(int32_t maxBlockSize) {
  MetaLines lines = TenSteps("INT", "frame");
  lines.insert(lines.begin(), {kRangeSuffix, "INT,1," + std::to_string(maxBlockSize)});
  return lines;
}

inline MetaLines TriggerTimes() {
  MetaLines lines = TenSteps("INT", "");
  lines.insert(lines.begin(), {kRangeSuffix, "INT,1,500"});
  return lines;
}

// Functions, not objects: the drivers build their rows while the library is
// loaded, before the objects of a header would be initialised.
inline std::vector<SettingCode> OffOnCodes() { return {{"Off", 0}, {"On", 1}}; }
inline std::vector<SettingCode> InputCouplingCodes() { return {{"AC", 0}, {"DC", 1}}; }
inline std::vector<SettingCode> ReferenceOscCodes() { return {{"Int", 0}, {"Ext", 1}}; }
inline std::vector<SettingCode> FrameUpdateCodes() { return {{"Max", 1}, {"Min", 0}}; }
inline std::vector<SettingCode> TriggerSourceCodes() { return {{"IF", 0}, {"Ext", 1}, {"IQ", 2}}; }
inline std::vector<SettingCode> TriggerDomainCodes() { return {{"Freq", 0}, {"Time", 1}}; }
inline std::vector<SettingCode> TriggerSlopeCodes() { return {{"Rise", 0}, {"Fall", 1}, {"Rise/Fall", 2}, {"Fall/Rise", 3}}; }
inline std::vector<SettingCode> ManualCodes() { return {{"Mixer", 1}, {"RFAtt", 0}}; }
// Re-runs the level rules on their requested values in the order of the
// mode: in Mixer mode the attenuation follows the mixer and reference levels,
// in RFAtt mode the reference level follows the attenuation.
template <typename Owner>
void ReapplyLevels(NamedSettings<Owner>& settings, bool mixerMode) {
  if (mixerMode) {
    settings.Reapply("MixerLevel");
    settings.Reapply("ReferenceLevel");
    settings.Reapply("RFAtt");
  } else {
    settings.Reapply("RFAtt");
    settings.Reapply("ReferenceLevel");
  }
}

inline constexpr const char* kSlopeItems = "Rise,Fall,Rise/Fall,Fall/Rise";

}  // namespace driver::setting_lines

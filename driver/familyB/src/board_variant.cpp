#include "familyb/board_variant.h"

#include <algorithm>

#include "driver/rf_serial.h"
#include "hard_fields.h"

namespace driver::familyb {
namespace {

// Every YTF write waits this long: kept within its range.
constexpr int32_t kMaxPullBackWaitMs = 3000;

}  // namespace

FamilyBBoardVariant NewBoardVariant(NewBoardHost host) {
  const std::shared_ptr<NewBoardRfValues> values = host.values;
  const std::function<void(uint8_t)> rf4 = host.rf4;
  FamilyBBoardVariant v;
  v.sharedState = false;
  v.a10StepAmpAddress = 0xe50004;
  v.a10ControlAddress = 0xe50006;
  v.pllGainSpan = &TSetupRecord::Span;
  v.bracketSerialWrites = false;
  v.rf1NRange = "INT,41,75";
  v.rf1MRange = "INT,5,45";
  NewBoardRfValues& stored = *values;
  v.extraRfRows.push_back(
      {"Rf3YtfPullBackWait", [values] { return std::to_string(values->ytfPullBackWait); },
       [values](const std::string& text) {
         values->ytfPullBackWait = std::clamp(hard::Integer(text), 0, kMaxPullBackWaitMs);
         return kValueWritten;
       },
       hard::FixedMeta({{kRangeSuffix, "INT,0,3000"}, {kStepRangeSuffix, "INT,1,100"}, {kUnitSuffix, "ms"}})});
  v.extraRfRows.push_back(hard::StepRow("Rf3YtfPullBackWait", stored.ytfPullBackWaitStep));
  v.extraRfRows.push_back({"Rf4OcxoDac", [values] { return std::to_string(values->ocxoDac); },
                           [values, rf4](const std::string& text) {
                             values->ocxoDac = hard::Integer(text);
                             RfSerialWord16(RfSerialLine{rf4}, OffsetBinaryDac(values->ocxoDac));
                             return kValueWritten;
                           },
                           hard::FixedMeta({{kRangeSuffix, "HEX,0,65535"}, {kStepRangeSuffix, "HEX,1,4096"}})});
  v.extraRfRows.push_back(hard::StepRow("Rf4OcxoDac", stored.ocxoDacStep));

  Clock* clock = host.clock;
  v.initYtf = [values, clock](const FamilyBBoardVariant::NameSetter& set) {
    for (const char* code : {"0", "65535", "0", "65535", "0", "65535", "0"}) {
      set("Rf3YtfDac", code);
      if (clock && values->ytfPullBackWait != 0) clock->SleepMs(static_cast<uint32_t>(values->ytfPullBackWait));
    }
    set("Rf3YtfDac", "32768");
    values->ytfPullBackWaitStep = 1;
    set("Rf3YtfPullBackWait", "100");
  };
  v.afterRfInit = [values, ocxoDac = host.ocxoDac](const FamilyBBoardVariant::NameSetter& set) {
    values->ocxoDacStep = 1;
    set("Rf4OcxoDac", std::to_string(ocxoDac ? ocxoDac() : 0));
  };
  v.ocxoDacWritten = [values] { return static_cast<uint16_t>(values->ocxoDac & 0xFFFF); };
  v.zeroDacsOffRf = true;
  v.a40Reset = host.a40Reset;
  v.a40Hold = host.a40Hold;
  v.a40Release = host.a40Release;
  return v;
}

}  // namespace driver::familyb

#pragma once

#include <string>

#include "basedto.h"
#include "driverMsg.h"
#include "eeinfo.h"
#include "iotesthelpers.h"
#include "scripteddevice.h"

namespace vondtest {

// What a parse left: its result and the driver messages not yet read, each
// described as in Describe ("<2>" for END).
struct ParseOutcome {
  vond::EeInfo info;
  std::string rest;
};

// Everything the driver still delivers, up to its end of input.
inline std::string Rest(vond::Driver& driver) {
  std::string rest;
  for (int i = 0; i < 100000; ++i) {
    vond::DriverMsg message;
    driver.Take(message);
    if (message.Kind() == vond::DriverMsg::kEndOfFile) break;
    rest += Describe(message);
  }
  return rest;
}

// Parses text followed by END with dto.
inline ParseOutcome ParseText(vond::BaseDto& dto, const std::string& text, vond::SuffixDto* unit = nullptr) {
  ScriptedDevice driver;
  driver.FeedText(text);
  driver.FeedEvent(vond::DriverMsg::kEnd);
  ParseOutcome outcome;
  dto.Parse(driver, outcome.info, unit);
  outcome.rest = Rest(driver);
  return outcome;
}

// The response data dto writes.
inline std::string Written(vond::BaseDto& dto) {
  ScriptedDevice driver;
  vond::EeInfo info;
  info.SetError(-999);
  dto.FormatResponse(driver, info);
  EXPECT_TRUE(info.IsOk());
  return driver.output;
}

// A result as "ok", "mismatch <code> <detail>" or "error <code> <detail>".
inline std::string Outcome(const vond::EeInfo& info) {
  if (info.IsOk()) return "ok";
  if (info.IsDriverEvent()) return "event " + std::to_string(info.GetEventValue());
  std::string text = info.IsMismatch() ? "mismatch " : "error ";
  text += std::to_string(info.GetCode());
  if (info.GetDetail() != nullptr) {
    text += ' ';
    text += info.GetDetail();
  }
  return text;
}

}  // namespace vondtest

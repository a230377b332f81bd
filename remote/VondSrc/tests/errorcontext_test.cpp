// The context an error is queued with: the newest input up to the end of the
// unit, control characters escaped, at most 99 characters.
#include "errorcontext.h"

#include <gtest/gtest.h>

#include <string>

#include "driverMsg.h"
#include "eeinfo.h"
#include "scripteddevice.h"

namespace {

std::string ContextOf(const std::string& received) {
  vondtest::ScriptedDevice driver;
  driver.FeedText(received);
  vond::DriverMsg taken;
  for (std::size_t i = 0; i < received.size(); ++i) driver.Take(taken);
  vond::EeInfo error;
  error.SetError(-222);
  vond::FillErrorContext(error, driver);
  const char* extra = error.GetExtraText();
  return extra != nullptr ? std::string(extra, static_cast<std::size_t>(error.GetExtraLength())) : "";
}

TEST(ErrorContext, EndsAtTheUnitAndEscapesControlCharacters) {
  struct Case {
    std::string received;
    std::string context;
  };
  const std::string many(150, 'a');
  const Case cases[] = {
      {"*ESE 300\n", "*ESE 300"},
      {"*ESE 300;", "*ESE 300"},
      {"*ESE 300 \r\n", "*ESE 300"},
      {"*CLS 1", "*CLS 1"},
      {"'a\nb'\n", "'a\\nb'"},
      // The history holds 7-bit characters.
      {std::string("A\x01" "B\rC\x85" "D\x7f", 8), "A\\01B\\rC\\05D\\7F"},
      {many + "\n", std::string(99, 'a')},
      // An escape that does not fit whole at the old end is left out.
      {"\x01" + std::string(97, 'b') + "\x02" "c", std::string(95, 'b') + "\\02c"},
      // White space before the end goes too.
      {"*ESE 300\x02", "*ESE 300"},
      {"\n", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ContextOf(c.received), c.context) << c.context;
}

}  // namespace

// The data-type operations that talk to the parser I/O driver: the
// end-of-value check, binding a value that still waits for output, and the
// writing of response values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "basedto.h"
#include "driverMsg.h"
#include "dtolist.h"
#include "scripteddevice.h"
#include "testdto.h"

namespace {

using vond::BaseDto;
using vond::DriverMsg;
using vond::DtoList;
using vond::EeInfo;
using vondtest::DtoTracker;
using vondtest::ScriptedDevice;
using vondtest::TestDto;

// A response value that writes a fixed text; with arbitrary set it writes it
// as indefinite arbitrary ASCII data.
class TextDto : public TestDto {
 public:
  TextDto(DtoTracker* tracker, std::string text, bool arbitrary = false)
      : TestDto(tracker), text_(std::move(text)), arbitrary_(arbitrary) {}
  void FormatResponse(vond::Driver& driver, EeInfo& info) override {
    driver.Write(text_.data(), static_cast<int>(text_.size()));
    if (arbitrary_) driver.SetArbitraryAscii();
    info.Reset();
  }

 private:
  std::string text_;
  bool arbitrary_;
};

TextDto* NewResponse(DtoTracker* tracker, const char* text, bool arbitrary = false) {
  auto* value = new TextDto(tracker, text, arbitrary);
  value->MarkTransient();
  return value;
}

// The context attached to an error: the newest characters the driver read.
TEST(FillExtraFromInput, TakesTheDriversRecentInput) {
  struct Case {
    std::string received;
    std::string expected;
  };
  std::string many;
  for (int i = 0; i < 150; ++i) many += static_cast<char>('a' + i % 26);
  const Case cases[] = {{"FREQ?", "FREQ?"}, {many, many.substr(51)}};
  for (const Case& c : cases) {
    ScriptedDevice driver;
    driver.FeedText(c.received);
    DriverMsg taken;
    for (std::size_t i = 0; i < c.received.size(); ++i) driver.Take(taken);
    EeInfo info;
    info.SetError(-113, "Undefined header");
    info.FillExtraFromInput(driver);
    EXPECT_EQ(info.GetExtraLength(), static_cast<int32_t>(c.expected.size()));
    EXPECT_STREQ(info.GetExtraText(), c.expected.c_str());
  }
}

TEST(CheckEndOfData, Table) {
  struct Case {
    const char* name;
    std::string text;     // what follows the value
    int32_t event;        // a bus event before the text, 0 for none
    int32_t origin;       // origin code of the text's characters
    int32_t code;         // 0: no error; else the expected code (-1: a driver event)
    std::string current;  // the message left as the look-ahead
  };
  const Case cases[] = {
      {"semicolon stays", ";", 0, 1, 0, ";"},
      {"comma stays", ",", 0, 1, 0, ","},
      {"white space before comma", " \t,", 0, 1, 0, ","},
      {"line feed", "\n", 0, 1, 0, "\n"},
      {"CR with END", "\r", 0, DriverMsg::kByteWithEnd, 0, "\r"},
      {"plain CR is white", "\rx", 0, 1, -141, "x"},
      {"letter after value", "x", 0, 1, -141, "x"},
      {"END event", "", DriverMsg::kEnd, 1, 0, "<2>"},
      {"trigger is consumed", "A", DriverMsg::kTrigger, 1, -1, "A"},
  };
  for (const Case& c : cases) {
    ScriptedDevice driver;
    if (c.event != 0) driver.FeedEvent(c.event);
    driver.FeedText(c.text, c.origin);
    TestDto dto;
    EeInfo info;
    info.SetError(-999);
    dto.CheckEndOfData(driver, info);
    if (c.code == 0) {
      EXPECT_TRUE(info.IsOk()) << c.name;
    } else if (c.code == -1) {
      ASSERT_TRUE(info.IsDriverEvent()) << c.name;
      EXPECT_EQ(info.GetEventValue(), c.event) << c.name;
    } else {
      ASSERT_TRUE(info.IsError()) << c.name;
      EXPECT_EQ(info.GetCode(), c.code) << c.name;
      EXPECT_STREQ(info.GetDetail(), "Unexpected input following character data") << c.name;
    }
    const DriverMsg& current = driver.Current();
    std::string left(1, current.GetChar());
    if (!current.IsChar()) {
      left = "<";
      left += std::to_string(current.Kind());
      left += '>';
    }
    EXPECT_EQ(left, c.current) << c.name;
  }
}

TEST(CheckEndOfData, WithTheCallersError) {
  ScriptedDevice driver;
  driver.FeedText("kHz");
  TestDto dto;
  EeInfo info;
  dto.CheckEndOfDataWith(driver, info, -131, "Invalid characters encountered in suffix");
  ASSERT_TRUE(info.IsError());
  EXPECT_EQ(info.GetCode(), -131);
  EXPECT_STREQ(info.GetDetail(), "Invalid characters encountered in suffix");
}

TEST(Acquire, BindsTransientAndIdleValues) {
  ScriptedDevice driver;
  EeInfo info;
  info.SetError(-100);
  auto* transient = new TestDto();
  transient->MarkTransient();
  transient->Acquire(driver, info);
  EXPECT_TRUE(info.IsOk());
  EXPECT_TRUE(transient->IsBusy());
  EXPECT_EQ(transient->LockCount(), 0);
  transient->Release();

  TestDto held;
  held.Acquire(driver, info);
  EXPECT_TRUE(held.IsBusy());
  EXPECT_EQ(held.LockCount(), 1);
  held.Release();
  EXPECT_EQ(driver.readHighPriorityWaits, 0) << "nothing to wait for";
}

// A device whose output side returns markers only to a blocking wait, as a
// bus device does while its writer is still sending.
class SlowOutputDevice : public ScriptedDevice {
 public:
  void DevReadHighPriority(DriverMsg& message, bool wait) override {
    if (!wait) {
      message = DriverMsg();
      return;
    }
    ScriptedDevice::DevReadHighPriority(message, wait);
  }
};

// A shared value written in an earlier response: binding it again waits
// until the marker of that response returns and releases it; markers of
// other responses on the way release nothing of it.
TEST(Acquire, WaitsForTheOutputToReleaseAQueuedValue) {
  ScriptedDevice quickDevice;
  SlowOutputDevice slowDevice;
  for (ScriptedDevice* driver : {&quickDevice, static_cast<ScriptedDevice*>(&slowDevice)}) {
    DtoTracker tracker;
    TestDto shared(&tracker);
    EeInfo info;
    shared.Acquire(*driver, info);
    driver->RetainResponseData(&shared);
    driver->SendMarker(99);  // another response's marker comes back first
    driver->PlaceMarker();
    ASSERT_EQ(driver->highPriority.size(), 2u);
    ASSERT_TRUE(shared.IsBusy());
    shared.Acquire(*driver, info);
    EXPECT_TRUE(info.IsOk());
    EXPECT_TRUE(shared.IsBusy());
    EXPECT_EQ(tracker.resets, 1) << "released once by its response's marker";
    EXPECT_EQ(shared.LockCount(), 1);
    EXPECT_TRUE(driver->highPriority.empty());
    shared.Release();
  }
  EXPECT_EQ(quickDevice.readHighPriorityWaits, 0);
  EXPECT_EQ(slowDevice.readHighPriorityWaits, 2);
}

TEST(Acquire, ADriverEventEndsTheWait) {
  ScriptedDevice driver;
  TestDto shared;
  EeInfo info;
  shared.Acquire(driver, info);
  driver.RetainResponseData(&shared);  // its marker has not been placed yet
  driver.FeedHighPriority(DriverMsg::kDeviceClear);
  shared.Acquire(driver, info);
  ASSERT_TRUE(info.IsDriverEvent());
  EXPECT_EQ(info.GetEventValue(), DriverMsg::kDeviceClear);
  EXPECT_EQ(shared.LockCount(), 1) << "the count taken for the wait is given back";
  EXPECT_TRUE(shared.IsBusy());
  shared.ClearBusy();
}

TEST(WriteResponses, JoinsValuesWithCommasAndHandsThemToTheOutput) {
  ScriptedDevice driver;
  DtoTracker tracker;
  DtoList responses;
  EeInfo info;
  for (const char* text : {"1", "2.5E+00", "ABC"}) responses.Add(NewResponse(&tracker, text), info);
  info.SetError(-100);
  responses.WriteResponses(driver, info, nullptr);
  EXPECT_TRUE(info.IsOk());
  EXPECT_EQ(driver.output, "1,2.5E+00,ABC");
  EXPECT_EQ(responses.Count(), 0);
  EXPECT_EQ(tracker.deletions, 3) << "idle transient values are released by the output queue";
  EXPECT_EQ(driver.sent, std::vector<int32_t>{DriverMsg::kMarker});
}

TEST(WriteResponses, EmptyListWritesNothing) {
  ScriptedDevice driver;
  DtoList responses;
  EeInfo info;
  info.SetError(-100);
  responses.WriteResponses(driver, info, nullptr);
  EXPECT_TRUE(info.IsOk());
  EXPECT_TRUE(driver.output.empty());
  EXPECT_TRUE(driver.sent.empty());
}

TEST(WriteResponses, NothingMayFollowArbitraryData) {
  struct Case {
    const char* name;
    bool arbitraryBefore;  // arbitrary data already sent in this response message
    std::string output;
  };
  const Case cases[] = {
      {"after an arbitrary value in the list", false, "1,TEXT"},
      {"after arbitrary data of an earlier unit", true, ""},
  };
  for (const Case& c : cases) {
    ScriptedDevice driver;
    if (c.arbitraryBefore) driver.SetArbitraryAscii();
    DtoTracker tracker;
    DtoList responses;
    EeInfo info;
    responses.Add(NewResponse(&tracker, "1"), info);
    responses.Add(NewResponse(&tracker, "TEXT", true), info);
    responses.Add(NewResponse(&tracker, "3"), info);
    responses.WriteResponses(driver, info, nullptr);
    ASSERT_TRUE(info.IsError()) << c.name;
    EXPECT_EQ(info.GetCode(), -440) << c.name;
    EXPECT_STREQ(info.GetDetail(), "No further parameters allowed following output of arbitrary data");
    EXPECT_EQ(driver.output, c.output) << c.name;
    EXPECT_EQ(tracker.deletions, 3) << c.name << ": no value is lost";
  }
}

// Echoed parameters leave the bound list: the output queue releases them
// when their response has gone out, and the same object is queued once.
TEST(WriteResponses, BoundValuesMoveToTheOutputQueue) {
  ScriptedDevice driver;
  DtoTracker tracker;
  TextDto first(&tracker, "A");
  TextDto second(&tracker, "B");
  EeInfo info;
  DtoList bound;
  DtoList parameters;
  for (TextDto* value : {&first, &second}) {
    value->Acquire(driver, info);
    bound.Add(value, info);
  }
  for (TextDto* value : {&first, &second, &first}) parameters.Add(value, info);
  parameters.WriteResponses(driver, info, &bound);
  EXPECT_TRUE(info.IsOk());
  EXPECT_EQ(driver.output, "A,B,A");
  EXPECT_EQ(bound.Count(), 0);
  EXPECT_TRUE(first.IsBusy());
  driver.Current();  // the marker comes back through the input
  EXPECT_FALSE(first.IsBusy());
  EXPECT_FALSE(second.IsBusy());
  EXPECT_EQ(tracker.resets, 2);
  EXPECT_EQ(first.LockCount(), 0);
}

}  // namespace

#include "sharedbridge.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "bridgefixture.h"
#include "dtolist.h"
#include "eeinfo.h"
#include "statusbytesink.h"
#include "statushand.h"
#include "tavik/shared_message.h"

namespace bridgetest {
namespace {

using vond::SharedBridge;

TEST(SharedBridgeConversions, SwapAndNarrowInPlaceAtAnyAlignment) {
  // Three doubles at an odd offset, as a packed payload may hold them.
  std::vector<uint8_t> bytes(1 + 24);
  const double values[] = {1.0, -2.5, 3.25};
  std::memcpy(bytes.data() + 1, values, sizeof values);
  vond::DoublesToFloats(bytes.data() + 1, 3);
  float narrow[3];
  std::memcpy(narrow, bytes.data() + 1, sizeof narrow);
  EXPECT_EQ(narrow[0], 1.0f);
  EXPECT_EQ(narrow[1], -2.5f);
  EXPECT_EQ(narrow[2], 3.25f);

  uint8_t words[] = {1, 2, 3, 4, 5, 6, 7, 8};
  vond::SwapElementBytes(words, 4, 2);
  EXPECT_EQ(std::vector<uint8_t>(words, words + 8), (std::vector<uint8_t>{4, 3, 2, 1, 8, 7, 6, 5}));
  vond::SwapElementBytes(words, 8, 1);
  EXPECT_EQ(std::vector<uint8_t>(words, words + 8), (std::vector<uint8_t>{5, 6, 7, 8, 1, 2, 3, 4}));
}

TEST(SharedBridgeWithoutLibrary, StaysClosedAndRefusesRequests) {
  const auto empty = std::filesystem::temp_directory_path() / ("nolib" + std::to_string(getpid()));
  std::filesystem::create_directories(empty);
  SharedBridge bridge;
  bridge.SetLibraryFolder(empty.string());
  EXPECT_FALSE(bridge.LoadSharedLibrary());
  EXPECT_FALSE(bridge.OpenSharedChannels(true));
  EXPECT_FALSE(bridge.IsOpen());
  const int32_t suffix = 1;
  EXPECT_EQ(bridge.SendIntegers(5, 1, &suffix), SharedBridge::kSystemError);
  double value = 0;
  EXPECT_EQ(bridge.AskDouble(5, 0, nullptr, value), SharedBridge::kSystemError);
  bridge.SetDataFormat(SharedBridge::kReal64);
  EXPECT_EQ(bridge.GetDataFormat(), SharedBridge::kReal64);
  std::filesystem::remove_all(empty);
}

// Answers every request at once with status, and an accepted one with a
// result of one double; keeps the word0 of each request.
struct DoubleStandIn : vond::ScriptsStandIn {
  int32_t Take(const uint8_t* request, std::size_t length, std::vector<uint8_t>& answer) override {
    tavik::SharedMessageReader reader;
    words.push_back(reader.Open(request, length) == 0 ? reader.Word0() : 0);
    if (status != 0) return status;
    answer.assign(64, 0);
    tavik::SharedMessageBuilder builder(answer.data(), answer.size());
    builder.Start(1);
    builder.AddDouble(2.5);
    std::size_t used = 0;
    builder.Finish(used);
    answer.resize(used);
    return 0;
  }
  int32_t status = 0;
  std::vector<int32_t> words;
};

TEST(SharedBridgeStandIn, TakesTheRequestsInPlaceOfTheChannels) {
  SharedBridge bridge;
  DoubleStandIn standIn;
  ASSERT_TRUE(bridge.AttachStandIn(&standIn));
  double value = 0;
  EXPECT_EQ(bridge.AskDouble(7, 0, nullptr, value), 0);
  EXPECT_EQ(value, 2.5);
  const int32_t suffix = 3;
  EXPECT_EQ(bridge.SendIntegers(8, 1, &suffix), 0);
  standIn.status = -221;
  EXPECT_EQ(bridge.AskDouble(9, 0, nullptr, value), -221);
  EXPECT_EQ(standIn.words, (std::vector<int32_t>{100007, 8, 100009}));
  // Withdrawn: the closed channels refuse again.
  ASSERT_TRUE(bridge.AttachStandIn(nullptr));
  EXPECT_EQ(bridge.AskDouble(7, 0, nullptr, value), SharedBridge::kSystemError);
  EXPECT_EQ(standIn.words.size(), 3u);
}

// A status byte sink that keeps nothing.
struct NoSink : vond::StatusByteSink {
  void UpdateStatusByte(int32_t, int32_t) override {}
};

class SharedBridgeTest : public BridgeFixture {
 protected:
  // Whether the listeners that still run drop to n within the bound.
  static bool ListenersDropTo(int32_t n) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (bridge().RunningListeners() > n && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::yield();
    }
    return bridge().RunningListeners() == n;
  }
};

TEST_F(SharedBridgeTest, AStandInIsRefusedWhileTheChannelsAreOpen) {
  DoubleStandIn standIn;
  EXPECT_FALSE(bridge().AttachStandIn(&standIn));
  double value = 0;
  auto call = std::async(std::launch::async, [&] { return bridge().AskDouble(7, 0, nullptr, value); });
  EXPECT_EQ(DescribeRequest(peer->Call("take")), "100007 [n]");
  EXPECT_EQ(peer->Call("status -221"), "0");
  EXPECT_EQ(Finished(call), -221);
  EXPECT_TRUE(standIn.words.empty());
}

TEST_F(SharedBridgeTest, SetWithTwoSuffixesAndMaximum) {
  const int32_t suffixes[] = {2, 3};
  auto call = std::async(std::launch::async,
                         [&] { return bridge().SendIntegerItemsAndKeyword(2750, 2, suffixes, 2); });
  EXPECT_EQ(DescribeRequest(peer->Call("take")), "2750 [i2 i3 k2]");
  EXPECT_EQ(peer->Call("status 0"), "0");
  EXPECT_EQ(Finished(call), 0);
}

TEST_F(SharedBridgeTest, QueryWithoutParametersSendsTheLoneNoneItem) {
  double value = 0;
  auto call = std::async(std::launch::async, [&] { return bridge().AskDouble(7, 0, nullptr, value); });
  EXPECT_EQ(DescribeRequest(peer->Call("take")), "100007 [n]");
  EXPECT_EQ(peer->Call("status 0"), "0");
  EXPECT_EQ(peer->Call("result 1 0 d:2.5"), "0");
  EXPECT_EQ(peer->Call("wait 3"), "0");
  EXPECT_EQ(Finished(call), 0);
  EXPECT_EQ(value, 2.5);
}

TEST_F(SharedBridgeTest, RefusedQueryReturnsAtOnceWithoutAResult) {
  double value = 0;
  auto call = std::async(std::launch::async, [&] { return bridge().AskDouble(7, 0, nullptr, value); });
  peer->Call("take");
  EXPECT_EQ(peer->Call("status -221"), "0");
  EXPECT_EQ(Finished(call), -221);
}

TEST_F(SharedBridgeTest, RequestWithStringsKeepsThemFromByte144) {
  const int32_t suffix = 4;
  const char* texts[] = {"a.csv", "b"};
  auto call = std::async(std::launch::async,
                         [&] { return bridge().SendIntegerItemsAndStrings(9, 1, &suffix, 2, texts); });
  EXPECT_EQ(DescribeRequest(peer->Call("take")), "9 [i4 s'a.csv'@144 s'b'@150]");
  peer->Call("status 0");
  EXPECT_EQ(Finished(call), 0);
}

// What an Ask makes of CommandResults of the wrong shape.
TEST_F(SharedBridgeTest, AskResultsOfTheWrongShape) {
  struct Row {
    const char* name;
    std::string result;  // the peer's command
    int32_t expected;
  };
  const std::string text1023(1023, 'x');
  const std::string text1024(1024, 'x');
  const Row rows[] = {
      {"1023 characters fit", "result 1 0 s:" + Hex(text1023), 0},
      {"1024 characters do not", "result 1 0 s:" + Hex(text1024), -223},
      {"an integer is no string", "result 1 0 i:5", -230},
      {"no item at all", "result 1 0", -230},
      // Records that break the format, as raw bytes.
      {"offset past the end", "raw 2 " + Hex(std::string("\1\0\0\0\0\0\0\0\1\0\0\0\0\0\0\0\2\0\0\0\0\0\0\0\x40\0\0\0\0\0\0\0", 32)), -230},
      {"string without NUL", "raw 2 " + Hex(std::string("\1\0\0\0\0\0\0\0\1\0\0\0\0\0\0\0\2\0\0\0\0\0\0\0\x20\0\0\0\0\0\0\0ab", 34)), -230},
      {"item count beyond the bytes read", "raw 2 " + Hex(std::string("\1\0\0\0\0\0\0\0\3\0\0\0\0\0\0\0\2\0\0\0\0\0\0\0\x20\0\0\0\0\0\0\0ab\0", 35)), -230},
      {"negative offset", "raw 2 " + Hex(std::string("\1\0\0\0\0\0\0\0\1\0\0\0\0\0\0\0\2\0\0\0\0\0\0\0\xf0\xff\xff\xff\0\0\0\0ab\0", 35)), -230},
  };
  for (const Row& row : rows) {
    char text[SharedBridge::kTextBufferSize];
    std::memset(text, 0x55, sizeof text);
    auto call = std::async(std::launch::async, [&] { return bridge().AskString(3, 0, nullptr, text); });
    peer->Call("take");
    peer->Call("status 0");
    EXPECT_EQ(peer->Call(row.result), "0") << row.name;
    EXPECT_EQ(peer->Call("wait 3"), "0") << row.name;
    EXPECT_EQ(Finished(call), row.expected) << row.name;
    if (row.expected == 0) {
      EXPECT_EQ(std::string(text), text1023) << row.name;
    }
  }
}

TEST_F(SharedBridgeTest, AskFewerItemsThanReadIsCorrupt) {
  int32_t values[2] = {};
  auto call = std::async(std::launch::async, [&] { return bridge().AskIntegers(4, 0, nullptr, 2, values); });
  peer->Call("take");
  peer->Call("status 0");
  peer->Call("result 1 0 i:8");
  peer->Call("wait 3");
  EXPECT_EQ(Finished(call), -230);
}

TEST_F(SharedBridgeTest, StringListLimits) {
  struct Row {
    std::string items;
    int32_t expected;
    std::size_t count;
  };
  const Row rows[] = {
      {"sr:1024:" + Hex("t"), 0, 1024},
      {"sr:1025:" + Hex("t"), -223, 0},
      {"s:" + Hex("a") + " s:" + Hex("b") + " i:3", -230, 0},
  };
  for (const Row& row : rows) {
    std::vector<std::string> texts;
    auto call = std::async(std::launch::async, [&] { return bridge().AskStringList(11, 1024, texts); });
    EXPECT_EQ(DescribeRequest(peer->Call("take")), "100011 [n]");
    peer->Call("status 0");
    peer->Call("result 1 0 " + row.items);
    peer->Call("wait 3");
    EXPECT_EQ(Finished(call), row.expected) << row.items.substr(0, 12);
    EXPECT_EQ(texts.size(), row.count);
  }
}

TEST_F(SharedBridgeTest, ItemCountAnswersTheResultsWord1) {
  int32_t n = -1;
  auto call = std::async(std::launch::async, [&] { return bridge().AskItemCount(12, 0, nullptr, n); });
  peer->Call("take");
  peer->Call("status 0");
  peer->Call("result 1 -240 d:1 d:2");
  peer->Call("wait 3");
  EXPECT_EQ(Finished(call), -240);
  EXPECT_EQ(n, 2);
}

TEST_F(SharedBridgeTest, ResponseWord1IsTheErrorAndNoValueIsMade) {
  vond::DtoList responses;
  vond::EeInfo result;
  auto call = std::async(std::launch::async,
                         [&] { return bridge().QueryResponseData(700, 0, nullptr, responses, result); });
  EXPECT_EQ(DescribeRequest(peer->Call("take")), "100700 []");
  peer->Call("status 0");
  peer->Call("response -200 da:1,2");
  EXPECT_EQ(peer->Call("wait 5"), "0");
  EXPECT_EQ(Finished(call), -200);
  EXPECT_EQ(responses.Count(), 0);
}

TEST_F(SharedBridgeTest, EmptyResultRecordIsIgnoredAndTheNextAnswered) {
  EXPECT_EQ(peer->Call("empty 2"), "0");
  int32_t value = 0;
  auto call = std::async(std::launch::async, [&] { return bridge().AskIntegers(4, 0, nullptr, 1, &value); });
  peer->Call("take");
  peer->Call("status 0");
  peer->Call("result 1 0 i:42");
  EXPECT_EQ(peer->Call("wait 3"), "0");
  EXPECT_EQ(Finished(call), 0);
  EXPECT_EQ(value, 42);
}

TEST_F(SharedBridgeTest, EmptyResponseRecordEndsTheResponseListener) {
  EXPECT_EQ(bridge().RunningListeners(), 3);
  EXPECT_EQ(peer->Call("empty 4"), "0");
  ASSERT_TRUE(ListenersDropTo(2));
  // Nobody takes a later QueryResponse: no acknowledgement comes, and only
  // the halt ends the FETCh.
  vond::DtoList responses;
  vond::EeInfo result;
  auto call = std::async(std::launch::async,
                         [&] { return bridge().QueryResponseData(700, 0, nullptr, responses, result); });
  peer->Call("take");
  peer->Call("status 0");
  EXPECT_EQ(peer->Call("response 0 i:1"), "0");
  EXPECT_EQ(peer->Call("waitt 5 300"), "-1");
  bridge().Halt();
  EXPECT_EQ(Finished(call), SharedBridge::kSystemError);
  EXPECT_EQ(responses.Count(), 0);
}

TEST_F(SharedBridgeTest, ZeroResultEndsTheServerWithItsAcknowledgementLast) {
  std::promise<void> shutdown;
  auto asked = shutdown.get_future();
  bridge().CloseSharedChannels();
  bridge().SetHooks({[&] { shutdown.set_value(); }, nullptr});
  ASSERT_TRUE(bridge().OpenSharedChannels(true));
  ASSERT_EQ(peer->Call("wait 3"), "0");

  EXPECT_EQ(peer->Call("result 0 0"), "0");
  ASSERT_EQ(asked.wait_for(std::chrono::seconds(15)), std::future_status::ready);
  // A request after the zero result is not sent.
  EXPECT_EQ(bridge().SendIntegers(1, 0, nullptr), SharedBridge::kSystemError);
  EXPECT_EQ(peer->Call("waitt 3 0"), "-1");
  EXPECT_TRUE(ListenersDropTo(1));
  bridge().CloseSharedChannels();
  EXPECT_EQ(bridge().RunningListeners(), 0);
  EXPECT_EQ(peer->Call("wait 3"), "0");
  EXPECT_EQ(peer->Call("waitt 0 0"), "-1");
}

TEST_F(SharedBridgeTest, ControlMessagesSetStatusBitsAndTheAddress) {
  vond::StatusHandler status;
  NoSink sink;
  std::promise<int32_t> address;
  bridge().CloseSharedChannels();
  bridge().SetHooks({nullptr, [&](int32_t value) { address.set_value(value); }});
  bridge().PublishStatusHandler(&status, &sink);
  ASSERT_TRUE(bridge().OpenSharedChannels(true));
  ASSERT_EQ(peer->Call("wait 3"), "0");

  status.SetConditionBit(vond::StatusHandler::kQuestionable, 1, sink);
  status.SetConditionBit(vond::StatusHandler::kQuestionable, 3, sink);
  peer->Call("control 2 1 5 7");
  EXPECT_EQ(peer->Call("wait 7"), "0");
  EXPECT_EQ(status.ReadCondition(vond::StatusHandler::kQuestionable, sink), 0x000d);

  // Bit 15 of the mask is ignored; selector 0 is OPERation.
  peer->Call("control 2 0 32769 32769");
  EXPECT_EQ(peer->Call("wait 7"), "0");
  EXPECT_EQ(status.ReadCondition(vond::StatusHandler::kOperation, sink), 0x0001);

  peer->Call("control 3 1 0 0");
  EXPECT_EQ(peer->Call("wait 7"), "0");
  EXPECT_EQ(status.ReadEvent(vond::StatusHandler::kStandardEvent, sink) & 1, 1);

  peer->Call("control 1 17 0 0");
  EXPECT_EQ(peer->Call("wait 7"), "0");
  auto got = address.get_future();
  ASSERT_EQ(got.wait_for(std::chrono::seconds(1)), std::future_status::ready);
  EXPECT_EQ(got.get(), 17);
}

TEST_F(SharedBridgeTest, ControlMessagesAreAcknowledgedButIgnoredWithoutTheDevice) {
  vond::StatusHandler status;
  NoSink sink;
  bridge().CloseSharedChannels();
  bridge().PublishStatusHandler(&status, &sink);
  ASSERT_TRUE(bridge().OpenSharedChannels(false));
  ASSERT_EQ(peer->Call("wait 3"), "0");
  peer->Call("control 2 1 5 7");
  EXPECT_EQ(peer->Call("wait 7"), "0");
  peer->Call("control 3 1 0 0");
  EXPECT_EQ(peer->Call("wait 7"), "0");
  EXPECT_EQ(status.ReadCondition(vond::StatusHandler::kQuestionable, sink), 0);
  EXPECT_EQ(status.ReadEvent(vond::StatusHandler::kStandardEvent, sink), 0);
}

TEST_F(SharedBridgeTest, HaltEndsARequestWaitingForItsStatus) {
  auto call = std::async(std::launch::async, [&] { return bridge().SendIntegers(3, 0, nullptr); });
  EXPECT_EQ(DescribeRequest(peer->Call("take")), "3 []");
  bridge().Halt();
  EXPECT_EQ(Finished(call), SharedBridge::kSystemError);
  // Once halted nothing more is sent.
  EXPECT_EQ(bridge().SendIntegers(3, 0, nullptr), SharedBridge::kSystemError);
  EXPECT_EQ(peer->Call("waitt 0 0"), "-1");
}

TEST_F(SharedBridgeTest, KilledScriptsProcessCannotHangTheServer) {
  double value = 0;
  auto call = std::async(std::launch::async, [&] { return bridge().AskDouble(7, 0, nullptr, value); });
  peer->Call("take");
  peer->Call("status 0");
  peer->Kill();
  EXPECT_EQ(call.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
  bridge().Halt();
  EXPECT_EQ(Finished(call), SharedBridge::kSystemError);
  const auto start = std::chrono::steady_clock::now();
  bridge().CloseSharedChannels();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_FALSE(bridge().IsOpen());
}

}  // namespace
}  // namespace bridgetest

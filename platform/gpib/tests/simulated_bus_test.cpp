// The simulated bus on a time of the test's own: transfers, addressing,
// time limits, serial poll, device clear and trigger, and peers that leave.

#include "simulated_bus.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "gpib/gpib.h"

namespace gpib::bus {
namespace {

class SimulatedBusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    controller_ = bus_.OpenSession();
    device_ = bus_.OpenSession();
    // The device: a board at primary address 5, time limit 1 s.
    ASSERT_TRUE(Now(device_, Req(Op::Find, 0, 0, 0, "GPIB0")));
    ASSERT_TRUE(Now(device_, Req(Op::Pad, 0, 5)));
    ASSERT_TRUE(Now(device_, Req(Op::Tmo, 0, T1s)));
    // The controller: a device descriptor for address 5, 100 ms, EOI on the last byte.
    Request dev = Req(Op::Dev, 0);
    dev.args = {0, 5, 0, T100ms, 1, 0};
    std::optional<Reply> opened = Now(controller_, dev);
    ASSERT_TRUE(opened);
    ud_ = opened->value;
    ASSERT_GT(ud_, 0);
  }

  static Request Req(Op op, int ud, int32_t a = 0, int32_t b = 0, std::string data = "") {
    Request r;
    r.op = op;
    r.ud = ud;
    r.args[0] = a;
    r.args[1] = b;
    r.data = std::move(data);
    return r;
  }

  // Starts a call; its call id.
  CallId Start(SessionId session, const Request& request) {
    CallId id = nextCall_++;
    bus_.Submit(id, session, request, time_);
    Collect();
    return id;
  }
  // A call that must end at once.
  std::optional<Reply> Now(SessionId session, const Request& request) {
    return Result(Start(session, request));
  }
  // The reply of a call when it has ended.
  std::optional<Reply> Result(CallId id) {
    Collect();
    auto it = replies_.find(id);
    if (it == replies_.end()) return std::nullopt;
    return it->second;
  }
  void AdvanceTo(Micros t) {
    time_ = t;
    bus_.Advance(time_);
    Collect();
  }
  void Collect() {
    for (Finished& f : bus_.TakeFinished()) replies_[f.call] = f.reply;
  }
  int BoardStatus() { return Now(device_, Req(Op::Wait, 0, 0))->status; }

  SimulatedBus bus_;
  SessionId controller_ = 0, device_ = 0;
  int ud_ = 0;
  Micros time_ = 1000;
  CallId nextCall_ = 1;
  std::map<CallId, Reply> replies_;
};

TEST_F(SimulatedBusTest, WriteReachesTheListenerWithEoiOnTheLastByteOnly) {
  CallId read = Start(device_, Req(Op::Read, 0, 100));
  EXPECT_FALSE(Result(read));
  CallId write = Start(controller_, Req(Op::Write, ud_, 0, 0, "*IDN?\n"));
  ASSERT_TRUE(Result(write));
  EXPECT_EQ(Result(write)->count, 6);
  EXPECT_FALSE(Result(write)->status & ERR);
  ASSERT_TRUE(Result(read));
  EXPECT_EQ(Result(read)->data, "*IDN?\n");
  EXPECT_TRUE(Result(read)->status & END);
  EXPECT_TRUE(Result(read)->status & LACS);

  // Without EOI the read takes the bytes but goes on waiting.
  ASSERT_TRUE(Now(controller_, Req(Op::Eot, ud_, 0)));
  read = Start(device_, Req(Op::Read, 0, 100));
  write = Start(controller_, Req(Op::Write, ud_, 0, 0, "AB"));
  ASSERT_TRUE(Result(write));
  EXPECT_FALSE(Result(read));
  ASSERT_TRUE(Now(controller_, Req(Op::Eot, ud_, 1)));
  Start(controller_, Req(Op::Write, ud_, 0, 0, "C"));
  ASSERT_TRUE(Result(read));
  EXPECT_EQ(Result(read)->data, "ABC");
  EXPECT_TRUE(Result(read)->status & END);
}

TEST_F(SimulatedBusTest, LongReplyComesInPiecesAndKeepsZeroBytes) {
  std::string reply(200000, '\0');
  for (size_t i = 0; i < reply.size(); ++i) reply[i] = static_cast<char>((i * 7) % 256);
  CallId write = Start(device_, Req(Op::Write, 0, 0, 0, reply));
  std::string got;
  for (int32_t expected : {65535, 65535, 65535, 3395}) {
    EXPECT_FALSE(Result(write));
    std::optional<Reply> piece = Now(controller_, Req(Op::Read, ud_, 65535));
    ASSERT_TRUE(piece);
    EXPECT_EQ(piece->count, expected);
    EXPECT_EQ((piece->status & END) != 0, expected != 65535);
    got += piece->data;
  }
  EXPECT_EQ(got, reply);
  ASSERT_TRUE(Result(write));
  EXPECT_EQ(Result(write)->count, 200000);
  EXPECT_TRUE(Result(write)->status & TACS);
}

TEST_F(SimulatedBusTest, EosEndsAReadAsItsModeSays) {
  struct Case {
    int eos;
    bool endBitIsNormal;
    std::string sent;
    std::string firstRead;
    bool end;
  };
  const Case cases[] = {
      {REOS | '\n', true, "ab\ncd", "ab\n", true},
      {REOS | '\n', false, "ab\ncd", "ab\n", false},          // END only with EOI then
      {REOS | '\n', true, "ab\x8a" "cd", "ab\x8a", true},     // 7-bit compare
      {REOS | BIN | '\n', true, "ab\x8a" "cd", "ab\x8a" "cd", true},  // 8-bit: runs to EOI
      {'\n', true, "ab\ncd", "ab\ncd", true},                 // no REOS: runs to EOI
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sent);
    ASSERT_TRUE(Now(device_, Req(Op::Eos, 0, c.eos)));
    ASSERT_TRUE(Now(device_, Req(Op::Config, 0, IbcEndBitIsNormal, c.endBitIsNormal)));
    CallId write = Start(controller_, Req(Op::Write, ud_, 0, 0, c.sent));
    std::optional<Reply> first = Now(device_, Req(Op::Read, 0, 100));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->data, c.firstRead);
    EXPECT_EQ((first->status & END) != 0, c.end);
    if (first->data.size() < c.sent.size()) {
      EXPECT_FALSE(Result(write));
      EXPECT_EQ(Now(device_, Req(Op::Read, 0, 100))->data, c.sent.substr(c.firstRead.size()));
    }
    ASSERT_TRUE(Result(write));
  }
}

TEST_F(SimulatedBusTest, XeosSendsEoiWithTheEosByte) {
  ASSERT_TRUE(Now(controller_, Req(Op::Eos, ud_, XEOS | ';')));
  ASSERT_TRUE(Now(controller_, Req(Op::Eot, ud_, 0)));
  Start(controller_, Req(Op::Write, ud_, 0, 0, "A;B"));
  std::optional<Reply> first = Now(device_, Req(Op::Read, 0, 100));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->data, "A;");
  EXPECT_TRUE(first->status & END);
}

TEST_F(SimulatedBusTest, ReadWithNothingSentTimesOutAfterTheCodedTime) {
  // The code table: 10 us, 30 us, 100 us, ... up to 1000 s.
  const std::pair<int, Micros> codes[] = {{T10us, 10}, {T300us, 300}, {T3ms, 3000},
                                          {T100ms, 100000}, {T3s, 3000000}, {T1000s, 1000000000}};
  for (auto [code, limit] : codes) {
    SCOPED_TRACE(code);
    std::optional<Reply> tmo = Now(controller_, Req(Op::Tmo, ud_, code));
    ASSERT_TRUE(tmo);
    const Micros start = time_;
    CallId read = Start(controller_, Req(Op::Read, ud_, 10));
    EXPECT_EQ(bus_.NextDeadline(), start + limit);
    AdvanceTo(start + limit - 1);
    EXPECT_FALSE(Result(read));
    AdvanceTo(start + limit);
    ASSERT_TRUE(Result(read));
    EXPECT_EQ(Result(read)->status & (ERR | TIMO), ERR | TIMO);
    EXPECT_EQ(Result(read)->error, EABO);
    EXPECT_EQ(Result(read)->count, 0);
  }
}

TEST_F(SimulatedBusTest, SettingsReportThePreviousValueAndRefuseBadOnes) {
  std::optional<Reply> r = Now(controller_, Req(Op::Tmo, ud_, T3s));
  EXPECT_EQ(r->error, T100ms);
  r = Now(controller_, Req(Op::Tmo, ud_, 18));
  EXPECT_TRUE(r->status & ERR);
  EXPECT_EQ(r->error, EARG);
  EXPECT_EQ(Now(controller_, Req(Op::Tmo, ud_, T10ms))->error, T3s);
  EXPECT_EQ(Now(controller_, Req(Op::Pad, ud_, 31))->error, EARG);
  EXPECT_EQ(Now(device_, Req(Op::Sad, 0, 0x5F))->error, EARG);
  EXPECT_EQ(Now(device_, Req(Op::Config, 0, IbcEOSchar, 10))->error, 0);
  EXPECT_EQ(Now(device_, Req(Op::Config, 0, IbcEOSchar, 13))->error, 10);
  EXPECT_EQ(Now(device_, Req(Op::Config, 0, IbcDMA, 1))->error, 0);
  EXPECT_EQ(Now(device_, Req(Op::Config, 0, 0x7F, 1))->error, ECAP);

  Request dev = Req(Op::Dev, 0);
  dev.args = {1, 5, 0, T1s, 1, 0};
  EXPECT_EQ(Now(controller_, dev)->value, -1);
  EXPECT_EQ(Now(controller_, dev)->error, ENEB);
  dev.args = {0, 5, 0x20, T1s, 1, 0};
  EXPECT_EQ(Now(controller_, dev)->error, EARG);
  EXPECT_EQ(Now(controller_, Req(Op::Read, 999, 1))->error, EDVR);
}

TEST_F(SimulatedBusTest, SecondaryAddressMustMatchToo) {
  ASSERT_TRUE(Now(device_, Req(Op::Sad, 0, 0x62)));
  EXPECT_EQ(Now(controller_, Req(Op::Poll, ud_))->error, ENOL);
  ASSERT_TRUE(Now(controller_, Req(Op::Sad, ud_, 0x62)));
  EXPECT_FALSE(Now(controller_, Req(Op::Poll, ud_))->status & ERR);
  ASSERT_TRUE(Now(controller_, Req(Op::Pad, ud_, 6)));
  EXPECT_EQ(Now(controller_, Req(Op::Poll, ud_))->error, ENOL);
}

TEST_F(SimulatedBusTest, SerialPollShowsRequestForServiceUntilPolled) {
  CallId wait = Start(controller_, Req(Op::Wait, ud_, RQS | TIMO));
  EXPECT_FALSE(Result(wait));
  ASSERT_TRUE(Now(device_, Req(Op::Rsv, 0, 0x50)));
  ASSERT_TRUE(Result(wait));
  EXPECT_TRUE(Result(wait)->status & RQS);
  EXPECT_FALSE(Result(wait)->status & TIMO);

  std::optional<Reply> poll = Now(controller_, Req(Op::Poll, ud_));
  EXPECT_EQ(poll->value, 0x50);
  EXPECT_FALSE(poll->status & RQS);
  EXPECT_EQ(Now(controller_, Req(Op::Poll, ud_))->value, 0x10);
  EXPECT_EQ(Now(device_, Req(Op::Rsv, 0, 256))->error, EARG);
}

TEST_F(SimulatedBusTest, DeviceClearAbortsTheDeviceAndLastsUntilTheCallAfterItsWait) {
  CallId read = Start(device_, Req(Op::Read, 0, 100));
  ASSERT_TRUE(Now(controller_, Req(Op::Clear, ud_)));
  ASSERT_TRUE(Result(read));
  EXPECT_EQ(Result(read)->error, EABO);
  EXPECT_TRUE(Result(read)->status & DCAS);
  // The call after the aborted transfer no longer reports it.
  EXPECT_FALSE(BoardStatus() & DCAS);

  ASSERT_TRUE(Now(controller_, Req(Op::Clear, ud_)));
  EXPECT_TRUE(BoardStatus() & DCAS);  // a wait without DCAS in its mask keeps it
  EXPECT_TRUE(BoardStatus() & DCAS);
  EXPECT_TRUE(Now(device_, Req(Op::Wait, 0, DCAS | TIMO))->status & DCAS);
  EXPECT_FALSE(BoardStatus() & DCAS);
}

TEST_F(SimulatedBusTest, TriggerRaisesDtas) {
  CallId wait = Start(device_, Req(Op::Wait, 0, DTAS | TIMO));
  EXPECT_FALSE(Result(wait));
  ASSERT_TRUE(Now(controller_, Req(Op::Trigger, ud_)));
  ASSERT_TRUE(Result(wait));
  EXPECT_EQ(Result(wait)->status & (DTAS | DCAS | TIMO), DTAS);
  EXPECT_FALSE(BoardStatus() & DTAS);
}

TEST_F(SimulatedBusTest, AddressingFollowsTheControllersTransfers) {
  EXPECT_EQ(BoardStatus() & (LACS | TACS), 0);
  CallId listen = Start(device_, Req(Op::Wait, 0, LACS | TACS | TIMO));
  Start(controller_, Req(Op::Write, ud_, 0, 0, "X"));
  ASSERT_TRUE(Result(listen));
  EXPECT_EQ(Result(listen)->status & (LACS | TACS | REM), LACS | REM);
  Now(device_, Req(Op::Read, 0, 10));
  CallId talk = Start(device_, Req(Op::Wait, 0, TACS | TIMO));
  EXPECT_FALSE(Result(talk));
  CallId read = Start(controller_, Req(Op::Read, ud_, 10));
  ASSERT_TRUE(Result(talk));
  EXPECT_EQ(Result(talk)->status & (LACS | TACS), TACS);
  EXPECT_FALSE(Result(read));
}

TEST_F(SimulatedBusTest, OneBoardWaitsAndWritesFromTwoThreadsAtOnce) {
  // The server's reader idles in a wait while its writer's response waits to be read.
  CallId idle = Start(device_, Req(Op::Wait, 0, TIMO | LOK | TACS | LACS | DTAS | DCAS));
  CallId write = Start(device_, Req(Op::Write, 0, 0, 0, "RESP\n"));
  EXPECT_FALSE(Result(idle));
  std::optional<Reply> read = Now(controller_, Req(Op::Read, ud_, 100));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->data, "RESP\n");
  ASSERT_TRUE(Result(idle));
  EXPECT_EQ(Result(idle)->status & (TACS | TIMO), TACS);
  ASSERT_TRUE(Result(write));
  EXPECT_EQ(Result(write)->count, 5);
}

TEST_F(SimulatedBusTest, APeerThatLeavesEndsTheTransferWithEnol) {
  Start(device_, Req(Op::Eot, 0, 0));
  CallId read = Start(controller_, Req(Op::Read, ud_, 100));
  Start(device_, Req(Op::Write, 0, 0, 0, "partial"));
  EXPECT_FALSE(Result(read));
  bus_.CloseSession(device_);
  Collect();
  ASSERT_TRUE(Result(read));
  EXPECT_TRUE(Result(read)->status & ERR);
  EXPECT_EQ(Result(read)->error, ENOL);
  EXPECT_EQ(Result(read)->data, "partial");
  // No device at the address any more.
  std::optional<Reply> write = Now(controller_, Req(Op::Write, ud_, 0, 0, "X"));
  EXPECT_EQ(write->error, ENOL);
  EXPECT_EQ(write->count, 0);
}

TEST_F(SimulatedBusTest, ControllerThatLeavesEndsTheDevicesTransfer) {
  Start(controller_, Req(Op::Eot, ud_, 0));
  CallId read = Start(device_, Req(Op::Read, 0, 100));
  Start(controller_, Req(Op::Write, ud_, 0, 0, "half"));
  bus_.CloseSession(controller_);
  Collect();
  ASSERT_TRUE(Result(read));
  EXPECT_EQ(Result(read)->error, ENOL);
  EXPECT_EQ(Result(read)->data, "half");
}

TEST_F(SimulatedBusTest, OfflineBoardIsNotOnTheBus) {
  ASSERT_TRUE(Now(device_, Req(Op::Online, 0, 0)));
  EXPECT_EQ(Now(controller_, Req(Op::Poll, ud_))->error, ENOL);
  EXPECT_EQ(Now(device_, Req(Op::Read, 0, 1))->error, ENEB);
  ASSERT_TRUE(Now(device_, Req(Op::Online, 0, 1)));
  ASSERT_TRUE(Now(device_, Req(Op::Pad, 0, 5)));
  EXPECT_FALSE(Now(controller_, Req(Op::Poll, ud_))->status & ERR);
  // A device descriptor taken offline is gone.
  ASSERT_TRUE(Now(controller_, Req(Op::Online, ud_, 0)));
  EXPECT_EQ(Now(controller_, Req(Op::Poll, ud_))->error, EDVR);
}

}  // namespace
}  // namespace gpib::bus

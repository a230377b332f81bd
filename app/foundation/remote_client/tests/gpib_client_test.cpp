// The client against a simulated device behind the bound calls, and the
// binding against the staged library.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "remote/gpib_client.h"

namespace tavik::remote {
namespace {

// A device that answers from a list of reply pieces and records every call.
struct FakeDevice {
  int32_t ibsta = 0, iberr = 0, ibcnt = 0;
  int deviceTimeout = gpib::T300ms;
  std::vector<std::string> log;
  std::vector<std::string> pieces;  // what each read delivers; none left: the read times out
  bool failWrite = false;
  bool faultInRead = false;
  char pollByte = 0;
  int descriptor = 3;
};

FakeDevice* device = nullptr;

int Done(int status) {
  device->ibsta = status;
  return status;
}
int ibfindA(const char* name) {
  device->log.push_back(std::string("ibfindA ") + name);
  return 0;
}
int ibonl(int ud, int v) {
  device->log.push_back("ibonl " + std::to_string(ud) + " " + std::to_string(v));
  return Done(gpib::CMPL);
}
int ibdev(int board, int pad, int sad, int tmo, int eot, int eos) {
  device->log.push_back("ibdev " + std::to_string(board) + " " + std::to_string(pad) + " " + std::to_string(sad) +
                        " " + std::to_string(tmo) + " " + std::to_string(eot) + " " + std::to_string(eos));
  return device->descriptor;
}
int ibclr(int) {
  device->log.push_back("ibclr");
  return Done(gpib::CMPL);
}
int ibpad(int, int pad) {
  device->log.push_back("ibpad " + std::to_string(pad));
  return Done(gpib::CMPL);
}
int ibtmo(int, int code) {
  device->log.push_back("ibtmo " + std::to_string(code));
  device->iberr = device->deviceTimeout;
  device->deviceTimeout = code;
  return Done(gpib::CMPL);
}
int ibwrt(int, const void* data, int32_t count) {
  device->log.push_back("ibwrt " + std::string(static_cast<const char*>(data), size_t(count)));
  return Done(device->failWrite ? gpib::ERR | gpib::TIMO : gpib::CMPL);
}
int ibrd(int, void* buffer, int32_t count) {
  device->log.push_back("ibrd " + std::to_string(count));
  if (device->faultInRead) throw std::runtime_error("fault");
  if (device->pieces.empty()) {
    device->ibcnt = 0;
    return Done(gpib::ERR | gpib::TIMO);
  }
  const std::string piece = device->pieces.front();
  device->pieces.erase(device->pieces.begin());
  piece.copy(static_cast<char*>(buffer), size_t(count));
  device->ibcnt = int32_t(piece.size());
  return Done(gpib::CMPL | gpib::END);
}
int ibrsp(int, char* byte) {
  device->log.push_back("ibrsp");
  *byte = device->pollByte;
  return Done(gpib::CMPL);
}

class GpibClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device = &fake;
    calls.ibsta = &fake.ibsta;
    calls.iberr = &fake.iberr;
    calls.ibcnt = &fake.ibcnt;
    calls.ibfindA = ibfindA;
    calls.ibonl = ibonl;
    calls.ibdev = ibdev;
    calls.ibclr = ibclr;
    calls.ibpad = ibpad;
    calls.ibtmo = ibtmo;
    calls.ibwrt = ibwrt;
    calls.ibrd = ibrd;
    calls.ibrsp = ibrsp;
  }
  void TearDown() override { device = nullptr; }

  int Open() {
    const int ud = client.Initiate();
    fake.log.clear();
    return ud;
  }

  FakeDevice fake;
  GpibCalls calls;
  GpibClient client{&calls};
};

TEST_F(GpibClientTest, InitiateOpensOnceAndClearsOnEveryCall) {
  ASSERT_TRUE(client.SetTimeout(13));
  EXPECT_EQ(client.Initiate(), 3);
  EXPECT_EQ(fake.log, (std::vector<std::string>{"ibfindA GPIB0", "ibonl 0 0", "ibdev 0 1 0 10 1 0", "ibclr"}));
  EXPECT_EQ(client.Timeout(), 12);
  fake.log.clear();
  ASSERT_TRUE(client.SetTimeout(5));
  EXPECT_EQ(client.Initiate(), 3);
  EXPECT_EQ(fake.log, (std::vector<std::string>{"ibclr"}));
  EXPECT_EQ(client.Timeout(), 12);
}

TEST_F(GpibClientTest, DeviceThatCannotOpenLeavesTheClientClosed) {
  fake.descriptor = -1;
  EXPECT_EQ(client.Initiate(), -1);
  EXPECT_EQ(client.SendCommand(5, "*RST"), -1);
  EXPECT_EQ(fake.log.back(), "ibdev 0 1 0 10 1 0");
}

TEST_F(GpibClientTest, QueryRepliesArriveWhole) {
  const std::string full(65535, 'a');
  const std::string zeros("1\0\0" "2\n", 5);
  struct Case {
    const char* name;
    std::string query;
    std::vector<std::string> pieces;
    int status;
    std::string reply;
    int reads;
  } cases[] = {
      {"answer", "*IDN?", {"MZR,1\n"}, 0, "MZR,1\n", 1},
      {"times out", "*IDN?", {}, -1, "", 1},
      {"empty reply", "*IDN?", {""}, -1, "", 1},
      {"exactly one buffer, then a timeout", "DATA?", {full}, 0, full, 2},
      {"two full pieces and a short one", "DATA?", {full, full, std::string(18930, 'c')}, 0,
       full + full + std::string(18930, 'c'), 3},
      {"zero bytes kept", "BIN?", {zeros}, 0, zeros, 1},
      {"empty query only reads", "", {"late\n"}, 0, "late\n", 1},
  };
  Open();
  for (const Case& c : cases) {
    fake.log.clear();
    fake.pieces = c.pieces;
    const auto [status, reply] = client.SendQuery(7, c.query);
    EXPECT_EQ(status, c.status) << c.name;
    EXPECT_EQ(reply, c.reply) << c.name;
    int reads = 0, writes = 0;
    for (const std::string& call : fake.log) {
      reads += call.rfind("ibrd 65535", 0) == 0;
      writes += call.rfind("ibwrt", 0) == 0;
    }
    EXPECT_EQ(reads, c.reads) << c.name;
    EXPECT_EQ(writes, c.query.empty() ? 0 : 1) << c.name;
  }
}

TEST_F(GpibClientTest, EveryExchangeAddressesAndRestoresTheTimeout) {
  Open();
  ASSERT_TRUE(client.SetTimeout(11));
  fake.pollByte = char(0xC1);
  EXPECT_EQ(client.SerialPoll(4), 0xC1);
  EXPECT_EQ(fake.log, (std::vector<std::string>{"ibpad 4", "ibtmo 11", "ibrsp", "ibtmo 10"}));
  fake.log.clear();
  fake.failWrite = true;
  EXPECT_EQ(client.SendCommand(9, std::string("A\0B", 3)), -1);
  EXPECT_EQ(client.SendQuery(9, "X?"), std::make_pair(-1, std::string()));
  EXPECT_EQ(fake.log, (std::vector<std::string>{"ibpad 9", "ibtmo 11", std::string("ibwrt A\0B", 9), "ibtmo 10",
                                                "ibpad 9", "ibtmo 11", "ibwrt X?", "ibtmo 10"}));
  fake.failWrite = false;
  EXPECT_EQ(client.SendCommand(9, "*RST"), 0);
  EXPECT_EQ(fake.deviceTimeout, 10);
}

TEST_F(GpibClientTest, FaultInsideTheLibraryReturnsWhatWasReachedAndRestoresTheTimeout) {
  Open();
  fake.faultInRead = true;
  EXPECT_EQ(client.SendQuery(2, "X?"), std::make_pair(-1, std::string()));
  EXPECT_EQ(fake.log.back(), "ibtmo 10");
  EXPECT_EQ(client.Descriptor(), 3);
}

TEST_F(GpibClientTest, TimeoutCodesOutsideTheTableChangeNothing) {
  EXPECT_EQ(client.Timeout(), 9);
  for (int code : {-1, 18, 1000}) EXPECT_FALSE(client.SetTimeout(code)) << code;
  EXPECT_EQ(client.Timeout(), 9);
  EXPECT_TRUE(client.SetTimeout(0));
  EXPECT_TRUE(client.SetTimeout(17));
  EXPECT_EQ(client.Timeout(), 17);
}

TEST_F(GpibClientTest, TerminateTakesTheDeviceOffline) {
  Open();
  client.Terminate();
  EXPECT_EQ(fake.log, (std::vector<std::string>{"ibonl 3 0"}));
  EXPECT_EQ(client.Descriptor(), -1);
  EXPECT_EQ(client.SerialPoll(1), -1);
  client.Terminate();
  EXPECT_EQ(fake.log.size(), 1u);
}

TEST(GpibClientWithoutLibrary, EveryCallFails) {
  GpibClient client;
  EXPECT_EQ(client.Initiate(), -1);
  EXPECT_EQ(client.SendCommand(1, "x"), -1);
  EXPECT_EQ(client.SendQuery(1, "x?"), std::make_pair(-1, std::string()));
  EXPECT_EQ(client.SerialPoll(1), -1);
  client.Terminate();
}

TEST(GpibLibraryBinding, BindsTheStagedLibraryAndNothingElsewhere) {
  GpibLibrary library;
  EXPECT_FALSE(library.Load(TAVIK_TESTDATA_DIR));
  EXPECT_EQ(library.Calls(), nullptr);
  ASSERT_TRUE(library.Load(TAVIK_STAGE_MEASDLL));
  const GpibCalls* calls = library.Calls();
  ASSERT_NE(calls, nullptr);
  EXPECT_NE(calls->ibsta, nullptr);
  EXPECT_NE(calls->WaitSRQ, nullptr);
  library.Unload();
  EXPECT_EQ(library.Calls(), nullptr);
}

}  // namespace
}  // namespace tavik::remote

#include "forwarding.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "blockdto.h"
#include "bridgefixture.h"
#include "booldto.h"
#include "commandrecord.h"
#include "enumdto.h"
#include "enumtable.h"
#include "numericdto.h"
#include "paramgrammar.h"
#include "parsetree.h"
#include "processortesthelpers.h"
#include "stringdto.h"
#include "testcommandtable.h"

namespace bridgetest {
namespace {

using vond::BaseDto;
using vond::CanonicalHead;
using vond::CommandContext;
using vond::Driver;
using vond::DtoList;
using vond::EeInfo;
using vond::ParamGrammar;
using vond::ParamSlot;

vond::EnumTable& TraceModes() {
  static vond::EnumTable table{{"WRITe", 0}, {"MAXHold", 1}, {"AVERage", 2}};
  return table;
}
vond::EnumTable& ByteOrders() {
  static vond::EnumTable table{{"NORMal", 0}, {"SWAPped", 1}};
  return table;
}
vond::EnumTable& DataTypes() {
  static vond::EnumTable table{{"ASCii", 0}, {"REAL", 1}};
  return table;
}

BaseDto* MakeNumber() { return new vond::NumericDto(); }
BaseDto* MakeBool() { return new vond::BoolDto(); }
BaseDto* MakeString() { return new vond::StringDto(255); }
BaseDto* MakeBlock() { return new vond::BlockDto(nullptr, 4096, true, true); }
BaseDto* MakeTraceMode() { return new vond::EnumDto(&TraceModes()); }
BaseDto* MakeByteOrder() { return new vond::EnumDto(&ByteOrders()); }
BaseDto* MakeDataType() { return new vond::EnumDto(&DataTypes()); }

constexpr ParamSlot kNumberSlot[] = {{&MakeNumber, nullptr}};
constexpr ParamGrammar kNumber{"d", kNumberSlot};
constexpr ParamGrammar kOptionalNumber{"Od", kNumberSlot};
constexpr ParamSlot kThreeNumberSlots[] = {{&MakeNumber, nullptr}, {&MakeNumber, nullptr}, {&MakeNumber, nullptr}};
constexpr ParamGrammar kThreeNumbers{"Q3ddd", kThreeNumberSlots};
constexpr ParamSlot kTwoNumberSlots[] = {{&MakeNumber, nullptr}, {&MakeNumber, nullptr}};
constexpr ParamGrammar kTwoNumbers{"Q2dd", kTwoNumberSlots};
constexpr ParamGrammar kNumberAndOptional{"Q2dOd", kTwoNumberSlots};
constexpr ParamGrammar kNumbers{"Rd", kNumberSlot};
constexpr ParamSlot kBoolSlot[] = {{&MakeBool, nullptr}};
constexpr ParamGrammar kBool{"d", kBoolSlot};
constexpr ParamSlot kStringSlot[] = {{&MakeString, nullptr}};
constexpr ParamGrammar kString{"d", kStringSlot};
constexpr ParamSlot kTwoStringSlots[] = {{&MakeString, nullptr}, {&MakeString, nullptr}};
constexpr ParamGrammar kTwoStrings{"Q2dd", kTwoStringSlots};
constexpr ParamSlot kStringNumberSlots[] = {{&MakeString, nullptr}, {&MakeNumber, nullptr}};
constexpr ParamGrammar kStringAndNumber{"Q2dd", kStringNumberSlots};
constexpr ParamSlot kBlockSlot[] = {{&MakeBlock, nullptr}};
constexpr ParamGrammar kBlock{"d", kBlockSlot};
constexpr ParamSlot kTraceModeSlot[] = {{&MakeTraceMode, nullptr}};
constexpr ParamGrammar kTraceMode{"d", kTraceModeSlot};
constexpr ParamSlot kByteOrderSlot[] = {{&MakeByteOrder, nullptr}};
constexpr ParamGrammar kByteOrder{"d", kByteOrderSlot};
constexpr ParamSlot kFormatSlots[] = {{&MakeDataType, nullptr}, {&MakeNumber, nullptr}};
constexpr ParamGrammar kFormat{"Q2dOd", kFormatSlots};

// The stubs, one line each, as the command table has them.
using SetFn = void (*)(CommandContext&, DtoList&, Driver&, CanonicalHead&, EeInfo&);
using AskFn = void (*)(CommandContext&, DtoList&, DtoList&, Driver&, CanonicalHead&, EeInfo&);
#define SET_STUB(name, call) \
  void name(CommandContext& c, DtoList& p, Driver& d, CanonicalHead& h, EeInfo& r) { call; }
#define ASK_STUB(name, call) \
  void name(CommandContext& c, DtoList& p, DtoList& o, Driver& d, CanonicalHead& h, EeInfo& r) { call; }

SET_STUB(SetCenter, vond::SendRealCommand(c, p, d, h, r, 2750, 0))
ASK_STUB(AskCenter, vond::QueryReal(c, p, o, d, h, r, 2750, 0))
SET_STUB(SetSpan, vond::SendRealCommand(c, p, d, h, r, 2751, 0))
SET_STUB(SetMarkerX, vond::SendRealCommand(c, p, d, h, r, 500, 2))
ASK_STUB(AskMarkerX, vond::QueryReal(c, p, o, d, h, r, 500, 2))
SET_STUB(SetMarkerY, vond::SendRealCommand(c, p, d, h, r, 501, 1))
SET_STUB(SetPoints, vond::SendIntegerCommand(c, p, d, h, r, 602, 0))
ASK_STUB(AskPoints, vond::QueryIntegers(c, p, o, d, h, r, 602, 0, 2))
SET_STUB(SetDate, vond::SendIntegerCommand(c, p, d, h, r, 605, 0))
SET_STUB(SetChannels, vond::SendIntegerCommand(c, p, d, h, r, 609, 1))
SET_STUB(SetDisplay, vond::SendBooleanCommand(c, p, d, h, r, 601, 0))
ASK_STUB(AskDisplay, vond::QueryBoolean(c, p, o, d, h, r, 601, 0))
SET_STUB(SetTraceMode, vond::SendEnumCommand(c, p, d, h, r, 603, 1, &TraceModes()))
ASK_STUB(AskTraceMode, vond::QueryEnum(c, p, o, d, h, r, 603, 1, &TraceModes()))
SET_STUB(SetName, vond::SendStringCommand(c, p, d, h, r, 604, 0))
ASK_STUB(AskName, vond::QueryString(c, p, o, d, h, r, 604, 0))
ASK_STUB(AskIdentity, vond::QueryArbitraryAscii(c, p, o, d, h, r, 10, 0))
ASK_STUB(AskCatalog, vond::QueryStringList(c, p, o, d, h, r, 606))
ASK_STUB(AskHex, vond::QueryHexIntegers(c, p, o, d, h, r, 607, 0, 1))
ASK_STUB(FetchSpectrum, vond::FetchData(c, p, o, d, h, r, 700, 0))
ASK_STUB(ReadSpectrum, vond::FetchData(c, p, o, d, h, r, 701, 1))
ASK_STUB(FetchTrace, vond::FetchDataWithEnum(c, p, o, d, h, r, 702, &TraceModes(), 1))
ASK_STUB(FetchWindow, vond::FetchDataWithSuffix(c, p, o, d, h, r, 703))
SET_STUB(SetOrder, vond::SetByteOrder(c, p, d, h, r, 800, &ByteOrders()))
ASK_STUB(AskOrder, vond::QueryByteOrder(c, p, o, d, h, r, 800, &ByteOrders()))
SET_STUB(SetFormat, vond::SetDataFormat(c, p, d, h, r, 801, &DataTypes()))
ASK_STUB(AskFormat, vond::QueryDataFormat(c, p, o, d, h, r, 801, &DataTypes()))
SET_STUB(SetCorrection, vond::SendRealBlockCommand(c, p, d, h, r, 802))
ASK_STUB(AskCorrection, vond::QueryRealBlock(c, p, o, d, h, r, 802))
ASK_STUB(AskIntegerBlock, vond::QueryIntegerBlock(c, p, o, d, h, r, 803))
SET_STUB(SetCopy, vond::SendStringPairCommand(c, p, d, h, r, 804))
SET_STUB(SetStore, vond::SendStringAndRealCommand(c, p, d, h, r, 805))
ASK_STUB(AskValue, vond::QueryRealWithString(c, p, o, d, h, r, 806))
ASK_STUB(AskText, vond::QueryStringWithString(c, p, o, d, h, r, 807))
SET_STUB(SetPair, vond::SendIntegerRealPairCommand(c, p, d, h, r, 808))
ASK_STUB(AskLevel, vond::QueryRealWithInteger(c, p, o, d, h, r, 809))
ASK_STUB(AskLimits, vond::QueryIntegersWithParams(c, p, o, d, h, r, 810, 0, 1))

constexpr uint32_t kSetGrammar = vond::kFlagSetGrammar;
constexpr uint32_t kAskGrammar = vond::kFlagQueryGrammar;
constexpr uint32_t kSet = vond::kFlagSetHandler;
constexpr uint32_t kAsk = vond::kFlagQueryHandler;

const std::vector<vondtest::TableCommand>& Commands() {
  static const std::vector<vondtest::TableCommand> table = [] {
    std::vector<vondtest::TableCommand> t = {
        {"[:SENSe]:FREQuency:CENTer", {&kNumber, &kOptionalNumber, &SetCenter, &AskCenter},
         {kSetGrammar | kAskGrammar | kSet | kAsk, {}}},
        {"[:SENSe]:FREQuency:SPAN", {&kNumber, &SetSpan}, {kSetGrammar | kSet, {}}},
        {":CALCulate4:MARKer4:X", {&kNumber, &kOptionalNumber, &SetMarkerX, &AskMarkerX},
         {kSetGrammar | kAskGrammar | kSet | kAsk, {}}},
        {":CALCulate4:MARKer4:Y", {&kNumber, &SetMarkerY}, {kSetGrammar | kSet, {}}},
        {"[:SENSe]:SWEep:POINts", {&kNumber, &kOptionalNumber, &SetPoints, &AskPoints},
         {kSetGrammar | kAskGrammar | kSet | kAsk, {}}},
        {":SYSTem:DATE", {&kThreeNumbers, &SetDate}, {kSetGrammar | kSet, {}}},
        {":ROUTe4:CHANnels", {&kNumbers, &SetChannels}, {kSetGrammar | kSet, {}}},
        {":DISPlay:ENABle", {&kBool, &SetDisplay, &AskDisplay}, {kSetGrammar | kSet | kAsk, {}}},
        {":TRACe4:MODE", {&kTraceMode, &SetTraceMode, &AskTraceMode}, {kSetGrammar | kSet | kAsk, {}}},
        {":MMEMory:NAME", {&kString, &SetName, &AskName}, {kSetGrammar | kSet | kAsk, {}}},
        {"*IDN", {&AskIdentity}, {kAsk, {}}},
        {":INSTrument:CATalog", {&AskCatalog}, {kAsk, {}}},
        {":STATus:HEX", {&AskHex}, {kAsk, {}}},
        {":FETCh:SPECtrum", {&FetchSpectrum}, {kAsk, {}}},
        {":READ:SPECtrum", {&ReadSpectrum}, {kAsk, {}}},
        {":FETCh:TRACe", {&kTraceMode, &FetchTrace}, {kAskGrammar | kAsk, {}}},
        {":FETCh:WINDow8", {&FetchWindow}, {kAsk, {}}},
        {":FORMat:BORDer", {&kByteOrder, &SetOrder, &AskOrder}, {kSetGrammar | kSet | kAsk, {}}},
        {":FORMat[:DATA]", {&kFormat, &SetFormat, &AskFormat}, {kSetGrammar | kSet | kAsk, {}}},
        {"[:SENSe]:CORRection:DATA", {&kBlock, &SetCorrection, &AskCorrection}, {kSetGrammar | kSet | kAsk, {}}},
        {":TRACe4:INTegers", {&AskIntegerBlock}, {kAsk, {}}},
        {":MMEMory:COPY", {&kTwoStrings, &SetCopy}, {kSetGrammar | kSet, {}}},
        {":MMEMory:STORe", {&kStringAndNumber, &SetStore}, {kSetGrammar | kSet, {}}},
        {":MMEMory:VALue", {&kString, &AskValue}, {kAskGrammar | kAsk, {}}},
        {":MMEMory:TEXT", {&kString, &AskText}, {kAskGrammar | kAsk, {}}},
        {":TRIGger:PAIR", {&kTwoNumbers, &SetPair}, {kSetGrammar | kSet, {}}},
        {":TRIGger:LEVel", {&kNumber, &AskLevel}, {kAskGrammar | kAsk, {}}},
        {":TRIGger:LIMits", {&kNumberAndOptional, &AskLimits}, {kAskGrammar | kAsk, {}}},
    };
    vondtest::LinkSlots(t);
    return t;
  }();
  return table;
}

void RegisterForwardingCommands(vond::ParseTree& tree) {
  vondtest::RegisterTable(tree, Commands(), "forwarding commands");
}

// One program message: the request the scripts see (empty: none may be
// sent), what they answer, the response text and the queued errors.
struct Row {
  std::string message;
  std::string request;
  std::vector<std::string> answers;
  std::string output;
  std::vector<int> errors;
};

class ForwardingTest : public BridgeFixture {
 protected:
  // Sends the message through the processor while the peer plays the scripts.
  std::string Run(const Row& row) {
    auto sent = std::async(std::launch::async, [&] { return session.Send(row.message + "\n"); });
    if (!row.request.empty()) {
      EXPECT_EQ(DescribeRequest(peer->Call("take")), row.request) << row.message;
      for (const std::string& answer : row.answers) {
        EXPECT_EQ(peer->Call(answer), "0") << row.message << ": " << answer;
        // The listener acknowledges what it took.
        const bool result = answer.rfind("result", 0) == 0 || answer.rfind("raw 2 ", 0) == 0;
        const bool response = answer.rfind("response", 0) == 0 || answer.rfind("raw 4 ", 0) == 0;
        const char* ack = result ? "wait 3" : response ? "wait 5" : nullptr;
        if (ack != nullptr) {
          EXPECT_EQ(peer->Call(ack), "0") << row.message;
        }
      }
    }
    std::string output = Finished(sent);
    if (row.request.empty()) {
      EXPECT_EQ(peer->Call("waitt 0 0"), "-1") << row.message << " sent a request";
    }
    return output;
  }

  void RunTable(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
      EXPECT_EQ(Run(row), row.output) << row.message;
      EXPECT_EQ(session.ErrorCodes(), row.errors) << row.message;
    }
  }

  vondtest::ProcessorSession session{&RegisterForwardingCommands};
};

TEST_F(ForwardingTest, OneRowPerHandlerKind) {
  RunTable({
      {"FREQ:CENT 1.5E9", "2750 [d1.5e+09]", {"status 0"}, "", {}},
      {"FREQ:CENT? MAX", "102750 [k2]", {"status 0", "result 1 0 d:3e9"}, "3.0E+009\n", {}},
      {"CALC3:MARK:X MAX", "500 [i3 i1 k2]", {"status 0"}, "", {}},
      {"CALC2:MARK3:Y 1", "501 [i3 d1]", {"status 0"}, "", {}},
      {"SWE:POIN 801", "602 [i801]", {"status 0"}, "", {}},
      {"SWE:POIN MIN", "602 [k1]", {"status 0"}, "", {}},
      {"SWE:POIN?", "100602 [n]", {"status 0", "result 1 0 i:801 i:-3"}, "801,-3\n", {}},
      {"SYST:DATE 2024,12,17", "605 [i2024 i12 i17]", {"status 0"}, "", {}},
      {"DISP:ENAB ON", "601 [i1]", {"status 0"}, "", {}},
      {"DISP:ENAB?", "100601 [n]", {"status 0", "result 1 0 i:5"}, "1\n", {}},
      {"TRAC2:MODE MAXH", "603 [i2 i1]", {"status 0"}, "", {}},
      {"TRAC:MODE?", "100603 [i1 n]", {"status 0", "result 1 0 i:2"}, "AVER\n", {}},
      {"MMEM:NAME 'a.csv'", "604 [s'a.csv'@144]", {"status 0"}, "", {}},
      {"MMEM:NAME?", "100604 [n]", {"status 0", "result 1 0 s:" + Hex("x\"y")}, "\"x\"\"y\"\n", {}},
      {"*IDN?", "100010 [n]", {"status 0", "result 1 0 s:" + Hex("TAVIK,MZR400A,7,1.0")},
       "TAVIK,MZR400A,7,1.0\n", {}},
      {"INST:CAT?", "100606 [n]", {"status 0", "result 1 0 s:" + Hex("SA") + " s:" + Hex("WCDMA")},
       "\"SA\",\"WCDMA\"\n", {}},
      {"STAT:HEX?", "100607 [n]", {"status 0", "result 1 0 i:31"}, "#H1F\n", {}},
      {"FETC:SPEC?", "100700 [i0]", {"status 0", "response 0 i:3 d:0.5 s:" + Hex("ok")}, "3,5.0E-001,\"ok\"\n", {}},
      {"READ:SPEC?", "100701 [i1]", {"status 0", "response 0 i:-1"}, "-1\n", {}},
      {"FETC:TRAC? AVER", "100702 [i2 i1]", {"status 0", "response 0 i:0"}, "0\n", {}},
      {"FETC:WIND5?", "100703 [i5]", {"status 0", "response 0 i:0"}, "0\n", {}},
      {"MMEM:COPY 'a','bc'", "804 [s'a'@144 s'bc'@146]", {"status 0"}, "", {}},
      {"MMEM:STOR 'f',2.5", "805 [s'f'@144 d2.5]", {"status 0"}, "", {}},
      {"MMEM:VAL? 'f'", "100806 [n s'f'@144]", {"status 0", "result 1 0 d:1.5"}, "1.5E+000\n", {}},
      {"MMEM:TEXT? 'k'", "100807 [n s'k'@144]", {"status 0", "result 1 0 s:" + Hex("v")}, "\"v\"\n", {}},
      {"TRIG:PAIR 3,2.5", "808 [i3 d2.5]", {"status 0"}, "", {}},
      {"TRIG:LEV? 4", "100809 [i4 n]", {"status 0", "result 1 0 d:-20"}, "-2.0E+001\n", {}},
      {"TRIG:LIM? 4,5", "100810 [i4 i5 n]", {"status 0", "result 1 0 i:9"}, "9\n", {}},
      {"TRIG:LIM? MAX", "100810 [k2]", {"status 0", "result 1 0 i:9"}, "9\n", {}},
      {"CORR:DATA #10", "802 []", {"status 0"}, "", {}},
  });
}

TEST_F(ForwardingTest, KeywordRulesAndErrors) {
  RunTable({
      {"FREQ:CENT UP", "2750 [k3]", {"status 0"}, "", {}},
      {"FREQ:CENT DOWN", "2750 [k4]", {"status 0"}, "", {}},
      {"FREQ:SPAN UP", "", {}, "", {-141}},
      {"FREQ:CENT DEF", "", {}, "", {-141}},
      {"CALC:MARK:X? 5", "", {}, "", {-128}},
      {"CALC:MARK:X? UP", "", {}, "", {-141}},
      {"SYST:DATE 2024,MAX,1", "", {}, "", {-141}},
      // A suffix and fifteen parameters fill the sixteen integers of a request.
      {"ROUT2:CHAN 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15", "609 [i2 i1 i2 i3 i4 i5 i6 i7 i8 i9 i10 i11 i12 i13 i14 i15]",
       {"status 0"}, "", {}},
      {"ROUT2:CHAN 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16", "", {}, "", {-223}},
      {"FREQ:CENT 1", "2750 [d1]", {"status -222"}, "", {-222}},
      {"FREQ:CENT?", "102750 [n]", {"status -221"}, "", {-221}},
      {"TRAC:MODE?", "100603 [i1 n]", {"status 0", "result 1 0 i:9"}, "", {-120}},
      {"INST:CAT?", "100606 [n]", {"status 0", "result 1 0 sr:1025:" + Hex("t")}, "", {-223}},
      {"FETC:SPEC?", "100700 [i0]", {"status 0", "response -200 i:1"}, "", {-200}},
      {"FETC:SPEC?", "100700 [i0]", {"status 0", "response 0 k:1"}, "", {-230}},
      // A double array whose length is negative.
      {"FETC:SPEC?", "100700 [i0]",
       {"status 0", "raw 4 " + Hex(std::string("\0\0\0\0\0\0\0\0\1\0\0\0\0\0\0\0\4\0\0\0\0\0\0\0\x20\0\0\0\xf8\xff\xff\xff", 32))},
       "", {-230}},
      {"CALC2:MARK3:X MAX", "500 [i2 i3 k2]", {"status 0"}, "", {}},
  });
}

TEST_F(ForwardingTest, FormatSettingsAreHeldInTheServer) {
  RunTable({
      {"FORM:BORD?", "", {}, "NORM\n", {}},
      {"FORM?", "", {}, "REAL,32\n", {}},
      {"FORM:BORD SWAP;:FORM:BORD?", "", {}, "SWAP\n", {}},
      {"FORM:DATA REAL", "", {}, "", {-109}},
      {"FORM:DATA ASC", "", {}, "", {-141}},
      {"FORM:DATA REAL,16", "", {}, "", {-120}},
      {"FORM:DATA ASC,32", "", {}, "", {-128}},
      {"FORM:DATA REAL,64;:FORM?", "", {}, "REAL,64\n", {}},
  });
}

// The block of a definite-length response without its terminator.
std::string Block(const std::string& output) {
  EXPECT_GE(output.size(), 2u);
  return output.substr(0, output.size() - 1);
}

TEST_F(ForwardingTest, FetchedDoubleArraysFollowTheFormatSettings) {
  const Row swapped32{"FORM:BORD SWAP;:FORM:DATA REAL,32;:FETC:SPEC?", "100700 [i0]",
                      {"status 0", "response 0 i:7 da:1,-2.5,3.25"}, "", {}};
  std::string output = Run(swapped32);
  ASSERT_EQ(output.substr(0, 6), "7,#212");
  EXPECT_EQ(output.size(), 2 + 4 + 12 + 1u);
  EXPECT_EQ(peer->Call("ieee " + Hex(Block(output.substr(2))) + " f 1"), "1 -2.5 3.25");

  const Row normal64{"FORM:BORD NORM;:FORM:DATA REAL,64;:FETC:SPEC?", "100700 [i0]",
                     {"status 0", "response 0 da:1,-2.5,3.25"}, "", {}};
  output = Run(normal64);
  ASSERT_EQ(output.substr(0, 4), "#224");
  EXPECT_EQ(peer->Call("ieee " + Hex(Block(output)) + " d 0"), "1 -2.5 3.25");

  const Row swappedIntegers{"FORM:BORD SWAP;:FETC:SPEC?", "100700 [i0]",
                            {"status 0", "response 0 ia:1,-2"}, "", {}};
  output = Run(swappedIntegers);
  EXPECT_EQ(peer->Call("ieee " + Hex(Block(output)) + " i 1"), "1 -2");
  EXPECT_EQ(session.ErrorCodes(), std::vector<int>{});
}

TEST_F(ForwardingTest, BlocksToAndFromTheScripts) {
  const float values[] = {1.0f, -2.5f, 3.25f};
  const std::string payload(reinterpret_cast<const char*>(values), sizeof values);
  EXPECT_EQ(Run({"CORR:DATA #212" + payload, "802 [d1 d-2.5 d3.25]", {"status 0"}, "", {}}), "");

  // Block answers are little-endian float32 and int32 whatever the settings.
  std::string output = Run({"FORM:BORD SWAP;:CORR:DATA?", "100802 [n]", {"status 0", "result 1 0 d:1 d:-2.5"}, "", {}});
  EXPECT_EQ(peer->Call("ieee " + Hex(Block(output)) + " f 0"), "1 -2.5");
  output = Run({"TRAC:INT?", "100803 [n]", {"status 0", "result 1 0 i:7 i:-9"}, "", {}});
  EXPECT_EQ(peer->Call("ieee " + Hex(Block(output)) + " i 0"), "7 -9");
  output = Run({"TRAC:INT?", "100803 [n]", {"status 0", "result 1 -230 i:7"}, "", {}});
  EXPECT_EQ(output, "");
  EXPECT_EQ(session.ErrorCodes(), std::vector<int>{-230});
}

}  // namespace
}  // namespace bridgetest

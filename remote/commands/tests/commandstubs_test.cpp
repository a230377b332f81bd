// The command stubs: one row per handler kind, each driven by a stub built
// from its constants and checked through a recording stand-in for the
// scripts (the request it sends) or the status handler (the register it
// reaches); and the answers of every enumeration table.
#include "commandstubs.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "blockdto.h"
#include "booldto.h"
#include "commandcontext.h"
#include "dtotesthelpers.h"
#include "enumdto.h"
#include "enumtablerows.h"
#include "enumtables.h"
#include "iotesthelpers.h"
#include "numericdto.h"
#include "parsetree.h"
#include "recordingscripts.h"
#include "sharedbridge.h"
#include "statushand.h"
#include "stringdto.h"

namespace commandstest {
namespace {

using vond::BaseDto;
using vond::QueryStubKind;
using vond::SetStubKind;
using vond::StubConstants;

// One handler call: the processor, a driver, the parameters and responses.
struct Call {
  vond::ParseTree tree;
  vond::CommandContext context{tree};
  vondtest::ScriptedDevice driver;
  vond::DtoList parameters;
  vond::DtoList responses;
  vond::EeInfo result;
  std::vector<std::unique_ptr<BaseDto>> owned;

  ~Call() { responses.ReleaseAll(); }

  void Add(BaseDto* value) {
    owned.emplace_back(value);
    vond::EeInfo added;
    parameters.Add(value, added);
    ASSERT_TRUE(added.IsOk());
  }
  void Number(double value) {
    auto* number = new vond::NumericDto(0.0, vond::NrfDto::kExponentialFormat);
    number->SetDouble(value);
    Add(number);
  }
  void Text(const std::string& text) {
    Add(new vond::StringDto(text.data(), static_cast<int32_t>(text.size()), true, true));
  }
  void Mnemonic(int32_t table, const char* text) {
    auto* value = new vond::EnumDto(&vond::EnumTableAt(table));
    vond::EeInfo info;
    value->SetText(text, info);
    ASSERT_TRUE(info.IsOk()) << text;
    Add(value);
  }
  vond::StatusHandler& Status() { return context.GetStatusHandler(); }

  // The responses joined by ","; a block as "block" and its bytes in hex.
  std::string Responses() {
    std::string text;
    for (int32_t i = 0; i < responses.Count(); ++i) {
      if (i > 0) text += ',';
      BaseDto* value = responses.Get(i);
      if (const vond::BlockDto* block = value->AsBlockDto()) {
        text += "block";
        for (int32_t j = 0; j < block->GetLength(); ++j) {
          char hex[3];
          std::snprintf(hex, sizeof hex, "%02x", block->GetData()[j]);
          text += hex;
        }
      } else {
        text += vondtest::Written(*value);
      }
    }
    return text;
  }
};

vond::SetStub MakeStub(SetStubKind kind, const StubConstants& constants) {
  return vond::MakeSetStub(kind, constants);
}
vond::QueryStub MakeStub(QueryStubKind kind, const StubConstants& constants) {
  return vond::MakeQueryStub(kind, constants);
}
auto InvokerOf(SetStubKind kind) { return vond::kSetInvokers[static_cast<int32_t>(kind)]; }
auto InvokerOf(QueryStubKind kind) { return vond::kQueryInvokers[static_cast<int32_t>(kind)]; }

void Invoke(const vond::SetStub& stub, Call& call, const char* header) {
  vond::CanonicalHead head = vondtest::Scan(header);
  stub.binding.invoke(stub.binding, call.context, call.parameters, call.driver, head, call.result);
}
void Invoke(const vond::QueryStub& stub, Call& call, const char* header) {
  vond::CanonicalHead head = vondtest::Scan(header);
  stub.binding.invoke(stub.binding, call.context, call.parameters, call.responses, call.driver, head, call.result);
}

std::string Floats(std::initializer_list<float> values) {
  std::string hex;
  for (float value : values) {
    unsigned char bytes[4];
    std::memcpy(bytes, &value, 4);
    for (unsigned char b : bytes) {
      char two[3];
      std::snprintf(two, sizeof two, "%02x", b);
      hex += two;
    }
  }
  return hex;
}

// The bridge's FORMat settings at their defaults while a row runs and after.
struct DefaultFormats {
  DefaultFormats() { Reset(); }
  ~DefaultFormats() { Reset(); }
  static void Reset() {
    vond::SharedBridge::Instance().SetByteOrder(vond::SharedBridge::kNormal);
    vond::SharedBridge::Instance().SetDataFormat(vond::SharedBridge::kReal32);
  }
};

// The requests of a row: the one given, or none.
std::vector<std::string> Sent(const std::string& request) {
  return request.empty() ? std::vector<std::string>{} : std::vector<std::string>{request};
}

// Runs the row's stub once, in a fresh call against a fresh stand-in, and
// checks what every kind shares: the kind's invoker, a result without error
// and the requests sent; then what check says of the call.
template <class Row, class Check>
void RunRow(const Row& row, Check check) {
  SCOPED_TRACE(row.header);
  const DefaultFormats formats;
  RecordingScripts scripts;
  scripts.answer = row.answer;
  Call call;
  row.prepare(call);
  const auto stub = MakeStub(row.kind, row.constants);
  EXPECT_EQ(stub.binding.invoke, InvokerOf(row.kind));
  Invoke(stub, call, row.header);
  EXPECT_EQ(vondtest::Outcome(call.result), "ok");
  EXPECT_EQ(scripts.requests, Sent(row.request));
  check(call);
}

struct SetRow {
  SetStubKind kind;
  StubConstants constants;
  const char* header;
  std::function<void(Call&)> prepare;
  std::string request;  // empty: nothing is sent
  std::function<std::string(Call&)> effect;
  std::vector<RecordingScripts::Item> answer = {};
};

TEST(SetStubs, EachKindCallsItsHandlerWithTheStubsConstants) {
  vond::SharedBridge& bridge = vond::SharedBridge::Instance();
  auto nothing = [](Call&) { return std::string(); };
  const SetRow rows[] = {
      {SetStubKind::kInteger, {4000, 1}, "SENS:ZONE12:COUN", [](Call& c) { c.Number(7); }, "4000 i12 i7", nothing},
      {SetStubKind::kReal, {150, 2}, "CALC3:MARK2:X", [](Call& c) { c.Number(2.5); }, "150 i3 i2 d2.5", nothing},
      {SetStubKind::kBoolean, {601, 1}, "TRAC2:STAT", [](Call& c) { c.Add(new vond::BoolDto(1)); }, "601 i2 i1",
       nothing},
      {SetStubKind::kEnum, {130, 0, 100}, "CALC:MARK:MODE", [](Call& c) { c.Mnemonic(100, "DELT"); }, "130 i1",
       nothing},
      {SetStubKind::kString, {604, 0}, "MMEM:NAME", [](Call& c) { c.Text("abc"); }, "604 s'abc'", nothing},
      {SetStubKind::kStringPair, {2380}, "MMEM:COPY", [](Call& c) { c.Text("a"), c.Text("b"); }, "2380 s'a' s'b'",
       nothing},
      {SetStubKind::kStringAndReal, {4450}, "PROG:NUMB", [](Call& c) { c.Text("p"), c.Number(2.5); },
       "4450 s'p' d2.5", nothing},
      {SetStubKind::kIntegerRealPair, {4431}, "TRIG:LEV:IQFR", [](Call& c) { c.Number(3), c.Number(-10); },
       "4431 i3 d-10", nothing},
      {SetStubKind::kRealBlock, {3300}, "SENS:CORR:DATA",
       [](Call& c) {
         const float values[] = {1.5f, -2.0f};
         c.Add(new vond::BlockDto(values, sizeof values, true, true));
       },
       "3300 d1.5 d-2", nothing},
      {SetStubKind::kByteOrder, {2220, 0, 124}, "FORM:BORD", [](Call& c) { c.Mnemonic(124, "SWAP"); }, "",
       [&bridge](Call&) { return std::to_string(bridge.GetByteOrder()); }},
      {SetStubKind::kDataFormat, {2230, 0, 130}, "FORM", [](Call& c) { c.Mnemonic(130, "REAL"), c.Number(64); },
       "", [&bridge](Call&) { return std::to_string(bridge.GetDataFormat()); }},
      {SetStubKind::kStatusRegister, {0, 0, 0, 4}, "STAT:QUES:PTR", [](Call& c) { c.Number(68); }, "",
       [](Call& c) {
         return std::to_string(c.Status().GetPtr(0)) + " " + std::to_string(c.Status().GetPtr(1)) + " " +
                std::to_string(c.Status().GetNtr(0));
       }},
  };
  const std::map<SetStubKind, std::string> effects = {
      {SetStubKind::kByteOrder, "1"}, {SetStubKind::kDataFormat, "2"}, {SetStubKind::kStatusRegister, "68 32767 32767"}};
  int32_t kind = 0;
  for (const SetRow& row : rows) {
    EXPECT_EQ(static_cast<int32_t>(row.kind), kind++);  // one row per kind, in order
    RunRow(row, [&](Call& call) {
      const auto effect = effects.find(row.kind);
      EXPECT_EQ(row.effect(call), effect != effects.end() ? effect->second : "");
    });
  }
  EXPECT_EQ(kind, static_cast<int32_t>(std::size(vond::kSetInvokers)));
}

struct QueryRow {
  QueryStubKind kind;
  StubConstants constants;
  const char* header;
  std::function<void(Call&)> prepare;
  std::vector<RecordingScripts::Item> answer;
  std::string request;  // empty: nothing is sent
  std::string responses;
};

TEST(QueryStubs, EachKindCallsItsHandlerWithTheStubsConstants) {
  vond::SharedBridge& bridge = vond::SharedBridge::Instance();
  auto none = [](Call&) {};
  const QueryRow rows[] = {
      {QueryStubKind::kIntegers, {4130, 0, 0, 3}, "SYST:DATE", none, {2026, 12, 17}, "104130 n", "2026,12,17"},
      {QueryStubKind::kIntegersWithParams, {6000, 0, 0, 1}, "CONF:FL1X", [](Call& c) { c.Number(5); }, {9},
       "106000 i5 n", "9"},
      {QueryStubKind::kHexIntegers, {4140, 1, 0, 3}, "SENS:RL1X:MACC:LCM2:I", none, {1, 2, 255},
       "104140 i2 n", "#H1,#H2,#HFF"},
      {QueryStubKind::kReal, {2750, 0}, "FREQ:CENT", none, {2.5}, "102750 n", "2.5E+000"},
      {QueryStubKind::kBoolean, {601, 1}, "TRAC2:STAT", none, {1}, "100601 i2 n", "1"},
      {QueryStubKind::kEnum, {130, 2, 100}, "CALC4:MARK2:MODE", none, {1}, "100130 i4 i2 n", "DELT"},
      {QueryStubKind::kString, {604, 0}, "MMEM:NAME", none, {std::string("xyz")}, "100604 n", "\"xyz\""},
      {QueryStubKind::kArbitraryAscii, {10, 0}, "*IDN", none, {std::string("TAVIK,MZR")}, "100010 n", "TAVIK,MZR"},
      {QueryStubKind::kStringList, {2390}, "MMEM:CAT", none, {std::string("a"), std::string("b")}, "102390 n",
       "\"a\",\"b\""},
      {QueryStubKind::kRealWithString, {4460}, "PROG:NUMB", [](Call& c) { c.Text("p1"); }, {0.5},
       "104460 n s'p1'", "5.0E-001"},
      {QueryStubKind::kStringWithString, {4470}, "PROG:STR", [](Call& c) { c.Text("q"); }, {std::string("r")},
       "104470 n s'q'", "\"r\""},
      {QueryStubKind::kRealWithInteger, {4480}, "TRIG:LEV:IQFR", [](Call& c) { c.Number(7); }, {0.25},
       "104480 i7 n", "2.5E-001"},
      {QueryStubKind::kRealBlock, {3300}, "SENS:CORR:DATA", none, {1.5, -2.0}, "103300 n",
       "block" + Floats({1.5f, -2.0f})},
      {QueryStubKind::kIntegerBlock, {3310}, "SENS:CORR:LIST", none, {1, 258}, "103310 n", "block0100000002010000"},
      {QueryStubKind::kFetch, {2000, 0, 0, 1}, "READ:SPEC", none, {3, 1.5}, "102000 i1", "3,1.5E+000"},
      {QueryStubKind::kFetchWithEnum, {6010, 0, 37, 0}, "FETC:FL1X:MACC", [](Call& c) { c.Mnemonic(37, "EVM"); },
       {7}, "106010 i2 i0", "7"},
      {QueryStubKind::kFetchWithSuffix, {81050}, "FETC:SEM:ZONE3", none, {4}, "181050 i3", "4"},
      {QueryStubKind::kByteOrder, {2220, 0, 124}, "FORM:BORD", [&bridge](Call&) { bridge.SetByteOrder(1); }, {},
       "", "SWAP"},
      {QueryStubKind::kDataFormat, {2230, 0, 130}, "FORM", [&bridge](Call&) { bridge.SetDataFormat(2); }, {}, "",
       "REAL,64"},
      {QueryStubKind::kStandardEventRegister, {0, 0, 0, 0}, "*ESE",
       [](Call& c) { c.Status().SetEnable(2, 0x24, c.driver); }, {}, "", "36"},
      {QueryStubKind::kConditionRegister, {0, 0, 0, 2}, "STAT:QUES:COND",
       [](Call& c) { c.Status().SetConditionBit(0, 3, c.driver); }, {}, "", "8"},
      {QueryStubKind::kStatusRegister, {0, 0, 0, 4}, "STAT:QUES:PTR",
       [](Call& c) {
         c.Status().SetPtr(0, 0x44);
         c.Status().SetPtr(1, 0x11);
         c.Status().SetNtr(0, 0x22);
       },
       {}, "", "68"},
  };
  int32_t kind = 0;
  for (const QueryRow& row : rows) {
    EXPECT_EQ(static_cast<int32_t>(row.kind), kind++);
    RunRow(row, [&](Call& call) { EXPECT_EQ(call.Responses(), row.responses); });
  }
  EXPECT_EQ(kind, static_cast<int32_t>(std::size(vond::kQueryInvokers)));
}

TEST(QueryStubs, AScriptsErrorReachesTheResultSlot) {
  RecordingScripts scripts;
  scripts.status = -221;
  Call call;
  Invoke(vond::MakeQueryStub(QueryStubKind::kReal, {2750, 0}), call, "FREQ:CENT");
  EXPECT_EQ(call.result.GetCode(), -221);
  EXPECT_EQ(call.responses.Count(), 0);
}

// The short form of a mnemonic in capitals: its leading capitals and
// digits, without the digits that end a mnemonic (they declare a suffix).
std::string ShortForm(const std::string& mnemonic) {
  std::size_t end = 0;
  while (end < mnemonic.size() && !std::islower(static_cast<unsigned char>(mnemonic[end]))) ++end;
  if (end == mnemonic.size()) {
    while (end > 0 && std::isdigit(static_cast<unsigned char>(mnemonic[end - 1]))) --end;
  }
  return mnemonic.substr(0, end);
}

TEST(QueryStubs, EnumerationAnswersOfEveryTable) {
  std::map<int32_t, std::map<int32_t, std::string>> firstOfValue;
  for (const vond::EnumPairRow& row : vond::EnumPairRows()) firstOfValue[row.table].emplace(row.value, row.mnemonic);
  ASSERT_EQ(firstOfValue.size(), 174u);
  RecordingScripts scripts;
  int32_t answers = 0;
  for (const auto& [table, mnemonics] : firstOfValue) {
    for (const auto& [value, mnemonic] : mnemonics) {
      scripts.answer = {value};
      Call call;
      Invoke(vond::MakeQueryStub(QueryStubKind::kEnum, {5000, 0, table}), call, "SENS:X");
      EXPECT_EQ(call.Responses(), ShortForm(mnemonic)) << "E" << table << " " << value;
      ++answers;
    }
  }
  EXPECT_EQ(answers, 1244 - 1);  // E62 gives one value to two mnemonics

  const std::map<std::pair<int32_t, int32_t>, std::string> named = {
      {{26, 0}, "GSM850"}, {{26, 3}, "PCS1900"}, {{73, 1}, "S14"}, {{79, 3}, "RF3B"},
      {{62, 1}, "CPCN"},   {{27, 3}, "OFF"},     {{99, 0}, "OFF"}, {{111, 5}, "PSP"},
  };
  for (const auto& [key, expected] : named) {
    scripts.answer = {key.second};
    Call call;
    Invoke(vond::MakeQueryStub(QueryStubKind::kEnum, {5000, 0, key.first}), call, "SENS:X");
    EXPECT_EQ(call.Responses(), expected) << "E" << key.first;
  }
}

TEST(QueryStubs, AValueNoPairHoldsIsAnInvalidTokenValue) {
  const std::pair<int32_t, int32_t> missing[] = {{23, 24}, {83, 25}, {62, 15}, {1, 2}, {174, -1}};
  RecordingScripts scripts;
  for (const auto& [table, value] : missing) {
    scripts.answer = {value};
    Call call;
    Invoke(vond::MakeQueryStub(QueryStubKind::kEnum, {5000, 0, table}), call, "SENS:X");
    EXPECT_EQ(call.result.GetCode(), -120) << "E" << table << " " << value;
    EXPECT_STREQ(call.result.GetDetail(), "Invalid Token Value");
    EXPECT_EQ(call.responses.Count(), 0);
  }
}

}  // namespace
}  // namespace commandstest

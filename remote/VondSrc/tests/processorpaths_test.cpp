// The processor's shortcuts against the plain paths they stand for: a text
// whose bytes lie in memory is scanned where it lies, while a source that
// hands its bytes over one at a time goes the plain way; headers resolved
// once are kept by their text.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "commandcontext.h"
#include "commandrecord.h"
#include "dtolist.h"
#include "eeinfo.h"
#include "parsetree.h"
#include "processortesthelpers.h"
#include "pseudodriver.h"
#include "scripteddevice.h"
#include "statushand.h"
#include "testcommandset.h"

namespace {

using vond::DriverMsg;

// A text read by a pseudo driver, one byte at a time or, with inMemory, as
// the source in memory it is.
class SourceText : public vond::PseudoDriver {
 public:
  SourceText(vond::Driver* primary, std::string text, bool inMemory)
      : PseudoDriver(primary, 0, false, true), text_(std::move(text)), inMemory_(inMemory) {
    if (inMemory_) SetMemorySource(reinterpret_cast<const uint8_t*>(text_.data()), static_cast<int>(text_.size()));
  }

  int NextByte() override {
    if (position_ >= static_cast<int>(text_.size())) return -1;
    return static_cast<unsigned char>(text_[static_cast<std::size_t>(position_++)]);
  }
  // Source bytes handed over so far.
  int Position() const { return inMemory_ ? MemoryPosition() : position_; }

 private:
  std::string text_;
  bool inMemory_;
  int position_ = 0;
};

// A device whose control event arrives once the source has handed over a
// number of bytes: the event acts where the processor next looks.
class LateEventDevice : public vondtest::ScriptedDevice {
 public:
  void DevReadHighPriority(DriverMsg& message, bool wait) override {
    if (kind != DriverMsg::kEmpty && position && position() >= after) {
      message = DriverMsg::MakeEvent(kind);
      kind = DriverMsg::kEmpty;
      return;
    }
    ScriptedDevice::DevReadHighPriority(message, wait);
  }

  std::function<int()> position;
  int after = 0;
  int32_t kind = DriverMsg::kEmpty;
};

// Everything a run leaves behind that a controller or the commands can see.
struct Outcome {
  std::string output;
  std::vector<std::string> settings;
  std::vector<std::string> errors;
  int clearDone = 0;
  int statusByte = 0;

  bool operator==(const Outcome&) const = default;
};

std::string Describe(const Outcome& o) {
  std::string text = "output [" + o.output + "] settings [";
  for (const auto& s : o.settings) text += s + "|";
  text += "] errors [";
  for (const auto& e : o.errors) text += e + "|";
  return text + "] clears " + std::to_string(o.clearDone) + " stb " + std::to_string(o.statusByte);
}

Outcome RunText(const std::string& text, bool inMemory, int32_t eventKind, int eventAfter) {
  vondtest::SessionLog().clear();
  vond::ParseTree tree;
  vondtest::RegisterTestCommands(tree);
  vond::StatusHandler status;
  vond::CommandContext context(tree, &status);
  LateEventDevice primary;
  SourceText driver(&primary, text, inMemory);
  primary.position = [&driver] { return driver.Position(); };
  primary.after = eventAfter;
  primary.kind = eventKind;
  context.Run(driver);
  DriverMsg pending;
  while (driver.WaitForControlOrMarker(pending)) {
  }
  Outcome outcome;
  outcome.output = primary.output;
  outcome.settings = vondtest::SessionLog();
  while (status.ErrorCount() > 0) {
    vond::EeRecord record;
    status.PopError(record, primary);
    const char* detail = record.GetDetail();
    const char* extra = record.GetExtraText();
    outcome.errors.push_back(std::to_string(record.GetCode()) + " " + (detail != nullptr ? detail : "") + ";" +
                             (extra != nullptr ? extra : ""));
  }
  outcome.clearDone = primary.clearDoneCount;
  outcome.statusByte = primary.statusByte;
  return outcome;
}

// Texts that touch every piece a scan in memory replaces: headers and numbers
// in runs, strings with doubled quotes, blocks, errors whose context is the
// input history, relative headers, and the source bytes and escapes that stand
// for bus events in the middle of runs.
const char* const kTexts[] = {
    "*ESE 32;*ESE?;:STAT:QUES:ENAB 5;:SYST:ERR?\n",
    ":FREQ:CENT 1E9;SPAN 2.5E6\n:STAT:QUES:ENAB 5;PTR 3;NTR 1;:STAT:QUES:ENAB?;PTR?\n",
    ":TEST:STR 'it''s \"so\"';:TEST:STR?\n:TEST:BLOC #15ab;de;:TEST:BLOC?\n",
    ":TEST:LIST 1,2,3;:TEST:UNIT 5 HZ;:TEST:HEX #H1F;:TEST:LIST?\n",
    "*ESE 300\n:BAD:HEADER 1;*ESE?\n*ESE 1,2\n:FREQ:CENT 2E12\n",
    "*ESE 8\n*CLS;\\&GET*ESE 16\n*ESE?\n",
    "*ESE 4\x05*ESE?\n*ESE\x18 2\n*ESE?\n",
    ":STAT:OPER:ENAB 1\\&DCL2;*ESE 1\\n*ESE?\\&EOI*ESE?\n",
    "  *ESE   12 ;  *ESE?  \n:stat:ques:enab 7;enab?\n",
};

// Every text, through both sources, with each kind of late control event
// arriving after every number of source bytes (and with none).
TEST(ProcessorPaths, TextInMemoryActsAsTheSameTextByteByByte) {
  const int32_t kinds[] = {DriverMsg::kDeviceClear, DriverMsg::kQueryInterrupted, DriverMsg::kTrigger,
                           DriverMsg::kReset};
  for (const char* text : kTexts) {
    const std::string input(text);
    const Outcome plain = RunText(input, false, DriverMsg::kEmpty, 0);
    EXPECT_EQ(RunText(input, true, DriverMsg::kEmpty, 0), plain) << input << "\n" << Describe(plain);
    for (int32_t kind : kinds) {
      for (int after = 0; after <= static_cast<int>(input.size()); ++after) {
        const Outcome bytes = RunText(input, false, kind, after);
        const Outcome memory = RunText(input, true, kind, after);
        EXPECT_EQ(memory, bytes) << input << " event " << kind << " after " << after << " bytes\n"
                                 << "bytes:  " << Describe(bytes) << "\nmemory: " << Describe(memory);
      }
    }
  }
}

// A relative header names a node below the previous header's path; the same
// text at the start of a message names one from the root. Whichever came
// first, the other is resolved in its own place.
TEST(ProcessorPaths, KeptHeadersAreResolvedWhereTheyStand) {
  struct Case {
    std::vector<const char*> messages;
    const char* answer;      // of the last message
    std::vector<int> errors;  // of all messages
  };
  const Case cases[] = {
      // "PTR" below :STAT:QUES, then alone: no root command "PTR".
      {{":STAT:QUES:ENAB 5;PTR 3\n", "PTR 4\n", ":STAT:QUES:PTR?\n"}, "3\n", {-113}},
      // "FREQ:CENT" from the root (the default [:SENSe] node), then relative
      // to :STAT:QUES, where there is none.
      {{"FREQ:CENT 7\n", ":STAT:QUES:ENAB 5;FREQ:CENT 8\n", "*ESE?\n"}, "0\n", {-113}},
      // "ENAB?" relative to two different paths in turn.
      {{":STAT:QUES:ENAB 5;:STAT:OPER:ENAB 6\n", ":STAT:QUES:PTR 1;ENAB?;:STAT:OPER:PTR 1;ENAB?\n"}, "5;6\n", {}},
      // The same text rooted, then relative to a path where it names nothing.
      {{":STAT:QUES:ENAB 5\n", ":STAT:OPER:ENAB 6;STAT:QUES:ENAB?\n", ":STAT:QUES:ENAB?\n"}, "5\n", {-113}},
  };
  for (const Case& c : cases) {
    vondtest::ProcessorSession session;
    std::string answer;
    for (const char* message : c.messages) answer = session.Send(message);
    EXPECT_EQ(answer, c.answer) << c.messages.back();
    EXPECT_EQ(session.ErrorCodes(), c.errors) << c.messages.back();
  }
}

// The handler of the command added in the test below.
int rootCenterCalls = 0;
void RootCenter(vond::CommandContext&, vond::DtoList&, vond::Driver&, vond::CanonicalHead&, vond::EeInfo& result) {
  ++rootCenterCalls;
  result.Reset();
}

// A header kept under one tree names the command registered later in its
// place: a package that joins the header with the override rule answers.
TEST(ProcessorPaths, KeptHeadersFollowChangesOfTheTree) {
  vondtest::ProcessorSession session;
  vondtest::SessionLog().clear();
  session.Send(":FREQ:CENT 1\n:FREQ:CENT 2\n");
  EXPECT_EQ(vondtest::SessionLog().size(), 2u) << "the [:SENSe] command, twice";

  const uint64_t before = session.tree.Generation();
  static const vond::RecordSlot slots[] = {&RootCenter};
  static const vond::CommandRecord record{vond::kFlagSetHandler, slots};
  vond::PtError error;
  session.tree.AddCommand("[:SENSe]:FREQuency:CENTer", &record, vond::ConflictRule::OVERRIDE, 2, error);
  ASSERT_FALSE(error.IsError());
  EXPECT_NE(session.tree.Generation(), before);

  vondtest::SessionLog().clear();
  rootCenterCalls = 0;
  session.Send(":FREQ:CENT\n");
  EXPECT_EQ(session.ErrorCodes(), std::vector<int>{});
  EXPECT_EQ(rootCenterCalls, 1);
  EXPECT_TRUE(vondtest::SessionLog().empty());
}

}  // namespace

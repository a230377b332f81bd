/*
 * Interprets a compact grammar string in which a letter stands before its children: Q and A take a
 * count, O and R one child, S a value and a unit, and each data letter uses the next slot.
 * ParseParameters walks it against the driver's input, WriteParameterSyntax turns it into help
 * text, and RegisterPooledValues prepares the pool. In the parser info steers the walk: OK goes
 * on, a mismatch lets an optional part, a repetition or an alternative give way, and an error ends
 * it. state.separator carries the comma rule from one value to the next.
 */
#include "paramgrammar.h"

#include "assertfailed.h"
#include "driver.h"
#include "driverMsg.h"
#include "dtolist.h"
#include "dtopool.h"
#include "eeinfo.h"
#include "helpbuffer.h"
#include "suffixdto.h"

namespace vond {
namespace {

// A place in a grammar: the next letter and the next slot.
struct Position {
  int text = 0;
  int slot = 0;
};

bool IsDataLetter(char letter) { return letter == 'd' || letter == 'p' || letter == 's'; }
bool IsDecimal(char c) { return c >= '0' && c <= '9'; }

// Reading the grammar string and its slots.
class GrammarReader {
 public:
  explicit GrammarReader(const ParamGrammar& grammar) : grammar_(grammar) {
    VOND_ASSERT(grammar.text != nullptr);
  }

  char ReadLetter(Position& at) const {
    const char letter = grammar_.text[at.text];
    VOND_ASSERT(letter != '\0');
    ++at.text;
    return letter;
  }

  // The count of a sequence or of alternatives: one digit, or two.
  int ReadCount(Position& at) const {
    VOND_ASSERT(IsDecimal(grammar_.text[at.text]));
    int count = grammar_.text[at.text++] - '0';
    // With "Q12" the first digit gives 1 and the second 1 * 10 + 2 = 12, so 99 is the highest
    // count.
    if (IsDecimal(grammar_.text[at.text])) count = count * 10 + (grammar_.text[at.text++] - '0');
    return count;
  }

  const ParamSlot& TakeSlot(Position& at) const {
    VOND_ASSERT(at.slot >= 0 && static_cast<std::size_t>(at.slot) < grammar_.slots.size());
    return grammar_.slots[static_cast<std::size_t>(at.slot++)];
  }

  // Steps over one node.
  void Skip(Position& at) const {
    // Makes no values; it only moves both halves of the position. Over "Q2dOd" text moves on by 5
    // and slot by 2.
    const char letter = ReadLetter(at);
    if (letter == 'A' || letter == 'Q') {
      for (int n = ReadCount(at); n > 0; --n) Skip(at);
    } else if (letter == 'O' || letter == 'R') {
      Skip(at);
    } else if (letter == 'S') {
      Skip(at);
      Skip(at);
    } else {
      VOND_ASSERT(IsDataLetter(letter));
      TakeSlot(at);
    }
  }

  // The object of a data letter: a new transient one ("d"), the shared one
  // ("p") or the pooled one ("s").
  static BaseDto* MakeValue(char letter, const ParamSlot& slot, ParamParseState& state) {
    BaseDto* value = nullptr;
    if (letter == 'd') {
      VOND_ASSERT(slot.factory != nullptr);
      value = slot.factory();
      VOND_ASSERT(value != nullptr);
      value->MarkTransient();
    } else if (letter == 'p') {
      value = slot.shared;
    } else {
      VOND_ASSERT(letter == 's' && state.pool != nullptr);
      // The address of the slot's factory is the key, the same one RegisterPooledValues registers,
      // so the slots must stay where they are in memory between the two.
      value = state.pool->Get(&slot.factory);
    }
    VOND_ASSERT(value != nullptr);
    return value;
  }

  const ParamGrammar& Grammar() const { return grammar_; }

 private:
  const ParamGrammar& grammar_;
};

// The interpreter of one command's parameter list.
class ParameterParser {
 public:
  ParameterParser(const ParamGrammar& grammar, ParamParseState& state, Driver& driver, DtoList& params)
      : reader_(grammar), state_(state), driver_(driver), params_(params) {}

  void Node(Position& at, DtoList* repetition, EeInfo& info) {
    // The handlers for O and S expect the position behind the letter, the others read the letter
    // themselves, so it is first read on a copy. On return at stands behind the whole node,
    // whatever info holds.
    Position letterAt = at;
    const char letter = reader_.ReadLetter(letterAt);
    switch (letter) {
      case 'O':
        at = letterAt;
        Optional(at, repetition, info);
        break;
      case 'R':
        Repeat(at, info);
        break;
      case 'Q':
        Sequence(at, repetition, info);
        break;
      case 'A':
        Alternatives(at, repetition, info);
        break;
      case 'S':
        at = letterAt;
        ValueWithUnit(at, repetition, info);
        break;
      default:
        VOND_ASSERT(IsDataLetter(letter));
        Leaf(at, repetition, info);
        break;
    }
  }

 private:
  // Makes and binds the value of a data leaf; null (with the error in
  // info) when it cannot be bound. Inside a repetition an object is bound
  // once for the whole repetition.
  BaseDto* ObtainValue(char letter, const ParamSlot& slot, DtoList* repetition, EeInfo& info) {
    BaseDto* value = GrammarReader::MakeValue(letter, slot, state_);
    // A "p" object comes back in each round and is acquired just the first time; a "d" leaf makes
    // a new object per round, so each is acquired.
    if (repetition == nullptr || !repetition->Contains(value)) {
      value->Acquire(driver_, info);
      if (!info.IsOk()) return nullptr;
      if (repetition != nullptr) {
        value->BeginRepeat();
        repetition->Add(value, info);
        if (!info.IsOk()) {
          value->Release();
          return nullptr;
        }
      }
    }
    if (!state_.bound->Contains(value)) {
      state_.bound->Add(value, info);
      if (!info.IsOk()) {
        if (repetition != nullptr) repetition->Remove(value);
        value->Release();
        return nullptr;
      }
    }
    return value;
  }

  // The comma rules before a value.
  void Separator(EeInfo& info) {
    info.Reset();
    const int32_t separator = state_.separator;
    // There is nothing to look for before the first value, or when a failed optional part or
    // alternative has already taken the comma.
    if (separator == ParamParseState::kFirstParameter || separator == ParamParseState::kCommaTaken) return;
    const DriverMsg& current = driver_.Current();
    if (current.IsChar(',')) {
      driver_.Consume();
      driver_.SkipWhite();
      state_.separator = ParamParseState::kCommaTaken;
      return;
    }
    // The local copy still holds the old state for the test below. Right after a value a missing
    // comma is an error; in the state kCommaOptional it is only a mismatch, so an optional part
    // can be left out.
    state_.separator = ParamParseState::kValueStored;
    if (driver_.ConsumeEvent(info)) return;
    if (separator == ParamParseState::kValueStored) {
      info.SetError(-109, "Comma not found");
    } else {
      info.SetMismatch(-102, "Missing separator");
    }
  }

  void Store(BaseDto* value, EeInfo& info) {
    state_.separator = ParamParseState::kValueStored;
    params_.Add(value, info);
  }

  void Leaf(Position& at, DtoList* repetition, EeInfo& info) {
    const char letter = reader_.ReadLetter(at);
    const ParamSlot& slot = reader_.TakeSlot(at);
    BaseDto* value = ObtainValue(letter, slot, repetition, info);
    if (value == nullptr) return;
    Separator(info);
    if (!info.IsOk()) return;
    const DriverMsg& current = driver_.Current();
    // An early end is a mismatch, so an optional parameter may be absent; Sequence makes it an
    // error when it has already stored a value.
    if (current.IsTerminatorOrStreamEnd() || current.IsChar(';')) {
      info.SetMismatch(-109, "Unexpected termination detected");
      return;
    }
    value->Parse(driver_, info, nullptr);
    if (info.IsMismatch()) {
      if (!driver_.ConsumeEvent(info)) {
        const DriverMsg& next = driver_.Current();
        // A character that can start no data rules out the other alternatives too, hence an error;
        // otherwise the mismatch stays and they get their turn.
        if (next.IsChar() && !next.IsDataStart()) info.SetError(-101, "Unexpected character found");
      }
    }
    if (!info.IsOk()) return;
    Validated(value, info);
  }

  // Validate, the end-of-value check, and the value into the list.
  void Validated(BaseDto* value, EeInfo& info) {
    value->Validate(info);
    if (!info.IsOk()) return;
    value->CheckEndOfData(driver_, info);
    if (!info.IsOk()) return;
    Store(value, info);
  }

  void ValueWithUnit(Position& at, DtoList* repetition, EeInfo& info) {
    const char valueLetter = reader_.ReadLetter(at);
    VOND_ASSERT(IsDataLetter(valueLetter));
    const ParamSlot& valueSlot = reader_.TakeSlot(at);
    const char unitLetter = reader_.ReadLetter(at);
    VOND_ASSERT(IsDataLetter(unitLetter));
    const ParamSlot& unitSlot = reader_.TakeSlot(at);
    BaseDto* value = ObtainValue(valueLetter, valueSlot, repetition, info);
    if (value == nullptr) return;
    SuffixDto* unit = GrammarReader::MakeValue(unitLetter, unitSlot, state_)->AsSuffixDto();
    VOND_ASSERT(unit != nullptr);
    Separator(info);
    if (!info.IsOk()) {
      // Parse was not reached to take over the unit, so it has to be given back here.
      SuffixDto::DiscardUnused(unit);
      return;
    }
    // The value keeps the unit or gives it back.
    value->Parse(driver_, info, unit);
    if (!info.IsOk()) return;
    Validated(value, info);
  }

  void Optional(Position& at, DtoList* repetition, EeInfo& info) {
    const int32_t remembered = state_.separator;
    // With "Q2dOd" and the input "5", the state after 5 turns from kValueStored to kCommaOptional,
    // the missing comma becomes a mismatch, and the lines below restore the state and clear info.
    if (remembered == ParamParseState::kValueStored) state_.separator = ParamParseState::kCommaOptional;
    Node(at, repetition, info);
    if (info.IsMismatch()) {
      // A comma already taken from the input is not put back, so the state keeps saying so for the
      // next node.
      if (state_.separator != ParamParseState::kCommaTaken) state_.separator = remembered;
      info.Reset();
    }
  }

  void Repeat(Position& at, EeInfo& info) {
    reader_.ReadLetter(at);
    const Position child = at;
    // Skipped at the start so that at is right however the loop ends; each round begins again at
    // child.
    reader_.Skip(at);
    DtoList repetition;
    for (;;) {
      const int32_t count = params_.Count();
      const int32_t remembered = state_.separator;
      if (remembered == ParamParseState::kValueStored) state_.separator = ParamParseState::kCommaOptional;
      Position from = child;
      Node(from, &repetition, info);
      if (info.IsMismatch()) {
        if (state_.separator != ParamParseState::kCommaTaken) state_.separator = remembered;
        EndRepeat(repetition);
        info.Reset();
        return;
      }
      if (info.IsError()) return;
      // A child may succeed without storing anything, as an optional one does; without this test
      // the loop would never end.
      if (params_.Count() == count) {
        EndRepeat(repetition);
        return;
      }
    }
  }

  static void EndRepeat(DtoList& repetition) {
    for (int32_t i = 0; i < repetition.Count(); ++i) repetition.Get(i)->EndRepeat();
  }

  void Sequence(Position& at, DtoList* repetition, EeInfo& info) {
    Position node = at;
    reader_.Skip(at);
    reader_.ReadLetter(node);
    const int n = reader_.ReadCount(node);
    const int32_t count = params_.Count();
    for (int i = 0; i < n; ++i) {
      Position child = node;
      reader_.Skip(node);
      Node(child, repetition, info);
      // Once a value is stored the sequence cannot be backed out of, so "Q2dd" with the input "5,"
      // ends in an error. If the nodes before stored nothing, the mismatch stays and another
      // alternative may still match.
      if (info.IsMismatch() && i > 0 && params_.Count() > count) info.Escalate();
      if (!info.IsOk()) return;
    }
    info.Reset();
  }

  void Alternatives(Position& at, DtoList* repetition, EeInfo& info) {
    Position node = at;
    reader_.Skip(at);
    reader_.ReadLetter(node);
    const int n = reader_.ReadCount(node);
    const int32_t remembered = state_.separator;
    for (int i = 0; i < n; ++i) {
      Position child = node;
      reader_.Skip(node);
      // The previous attempt may have left kValueStored behind; inside an optional part the next
      // one would then report "Comma not found" as an error instead of a mismatch.
      if (state_.separator != ParamParseState::kCommaTaken) state_.separator = remembered;
      info.Reset();
      Node(child, repetition, info);
      // The first alternative that does not mismatch decides, even with an error, so their order
      // in the grammar matters.
      if (!info.IsMismatch()) return;
    }
    info.SetMismatch(-104, "No Alternate Data Types Succeeded");
  }

  GrammarReader reader_;
  ParamParseState& state_;
  Driver& driver_;
  DtoList& params_;
};

// The syntax text of a grammar.
class SyntaxWriter {
 public:
  SyntaxWriter(const ParamGrammar& grammar, ParamParseState& state, HelpBuffer& help)
      : reader_(grammar), state_(state), help_(help) {}

  void Node(Position& at, int depth, bool comma, EeInfo& info) {
    const char letter = reader_.ReadLetter(at);
    if (letter == 'A' || letter == 'Q') {
      const int n = reader_.ReadCount(at);
      // Parentheses are needed only inside another sequence or choice: "Q2dA2dd" gives the form
      // a,(b|c).
      if (depth > 0) {
        if (comma) help_.AppendChar(',');
        help_.AppendChar('(');
      }
      for (int i = 0; i < n; ++i) {
        if (i > 0 && letter == 'A') help_.AppendChar('|');
        Node(at, depth + 1, i > 0 && letter == 'Q', info);
        if (info.IsError()) return;
      }
      if (depth > 0) help_.AppendChar(')');
    } else if (letter == 'O' || letter == 'R') {
      help_.AppendChar(letter == 'O' ? '[' : '{');
      // The comma goes inside the bracket because it is left out along with the part: two numeric
      // values in "Q2dOd" give "<numeric_value>[,<numeric_value>]".
      if (comma) help_.AppendChar(',');
      Node(at, 0, false, info);
      if (info.IsError()) return;
      help_.AppendChar(letter == 'O' ? ']' : '}');
    } else if (letter == 'S') {
      Node(at, depth, comma, info);
      if (info.IsError()) return;
      reader_.Skip(at);
    } else {
      VOND_ASSERT(IsDataLetter(letter));
      if (comma) help_.AppendChar(',');
      BaseDto* value = GrammarReader::MakeValue(letter, reader_.TakeSlot(at), state_);
      value->AppendSyntax(help_);
      if (value->IsTransient()) delete value;
    }
  }

 private:
  GrammarReader reader_;
  ParamParseState& state_;
  HelpBuffer& help_;
};

}  // namespace

// state.separator is used as the caller hands it in; nothing here puts it back to kFirstParameter.
void ParseParameters(const ParamGrammar& grammar, ParamParseState& state, Driver& driver, DtoList& params,
                     EeInfo& info) {
  VOND_ASSERT(state.bound != nullptr);
  ParameterParser parser(grammar, state, driver, params);
  Position start;
  parser.Node(start, nullptr, info);
}

void WriteParameterSyntax(const ParamGrammar& grammar, ParamParseState& state, HelpBuffer& help, EeInfo& info) {
  SyntaxWriter writer(grammar, state, help);
  Position start;
  writer.Node(start, 0, false, info);
}

void RegisterPooledValues(const ParamGrammar& grammar, DtoPool& pool) {
  VOND_ASSERT(grammar.text != nullptr);
  std::size_t slot = 0;
  for (const char* letter = grammar.text; *letter != '\0'; ++letter) {
    if (!IsDataLetter(*letter)) continue;
    VOND_ASSERT(slot < grammar.slots.size());
    if (*letter == 's') pool.Register(&grammar.slots[slot].factory);
    // Data letters of each sort take a slot, so slot counts them all, in the order TakeSlot hands
    // them out. In "Q2ds" only slot 1 is registered.
    ++slot;
  }
}

}  // namespace vond

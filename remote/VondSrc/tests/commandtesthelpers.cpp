/*
 * Builds command records whose slots point at logging test functions, so that a test can read from
 * CallLog which function ran, in what order and for which header. The TestRecord constructor picks
 * the functions of one tag, walks the flag bits upwards and stores one slot per set bit through
 * SlotOf. The span in record_ only views slots_, so each change to the vector ends in Rebind.
 */
#include "commandtesthelpers.h"

#include <string>

#include "assertfailed.h"
#include "canonicalhead.h"
#include "numericdto.h"
#include "paramgrammar.h"

namespace vondtest {
namespace {

using vond::CanonicalHead;
using vond::CommandContext;
using vond::Driver;
using vond::DtoList;
using vond::EeInfo;

// The tag of a record's functions is the first keyword's suffix of the
// header they get, or, for functions without a header, fixed per kind.
std::string Tag(const CanonicalHead& header) {
  return header.Count() > 0 ? std::to_string(header.GetKeyword(0).Suffix()) : "-";
}

void Log(const char* name, const std::string& tag) { CallLog().push_back(std::string(name) + ":" + tag); }

template <int N>
void SetHandler(CommandContext&, DtoList&, Driver&, CanonicalHead& header, EeInfo& result) {
  Log("set", std::to_string(N) + "/" + Tag(header));
  result.Reset();
}
template <int N>
void QueryHandler(CommandContext&, DtoList&, DtoList&, Driver&, CanonicalHead& header, EeInfo& result) {
  Log("query", std::to_string(N) + "/" + Tag(header));
  result.Reset();
}
template <int N>
void Coupling(EeInfo& result, int run) {
  Log("couple", std::to_string(N) + "/" + std::to_string(run));
  result.Reset();
}
template <int N>
void ErrorHook(CommandContext&, DtoList&, CanonicalHead& header) {
  Log("hook", std::to_string(N) + "/" + Tag(header));
}
template <int N>
void Instances(CanonicalHead&, int& instance, int mode, EeInfo& result) {
  Log("instances", std::to_string(N) + "/" + std::to_string(mode));
  // Both inputs can be read back from the number: N = 2 with mode 1 gives 21.
  instance = 10 * N + mode;
  result.Reset();
}
template <int N>
void Check(CanonicalHead& header, EeInfo& result) {
  Log("check", std::to_string(N) + "/" + Tag(header));
  result.Reset();
}
template <int N>
bool Decide(CanonicalHead& header, CommandContext&) {
  Log("decide", std::to_string(N) + "/" + Tag(header));
  // Odd N answers yes. Bits 11 and 12 use N and N + 10, which have the same parity, so both
  // decisions of a tag agree and only the log tells them apart.
  return N % 2 == 1;
}
template <int N>
void Help(CanonicalHead&, int first, int second, char*, int size) {
  Log("help", std::to_string(N) + "/" + std::to_string(first + second + size));
}

vond::BaseDto* MakeNumber() { return new vond::NumericDto(); }
constexpr vond::ParamSlot kNumberSlot[] = {{&MakeNumber, nullptr}};

// The functions of one tag; tags 0 to 3.
template <int N>
vond::RecordSlot SlotOf(int bit, int grammarNumber) {
  switch (bit) {
    case 1:
      return TestGrammar(2 * grammarNumber);
    case 2:
      return TestGrammar(2 * grammarNumber + 1);
    case 3:
      return &SetHandler<N>;
    case 5:
      return &QueryHandler<N>;
    case 7:
      return &Coupling<N>;
    case 8:
      return &ErrorHook<N>;
    case 9:
      return &Instances<N>;
    case 10:
      return &Check<N>;
    case 11:
      return &Decide<N>;
    case 12:
      return &Decide<N + 10>;
    case 13:
      return &Help<N>;
    default:
      // A set bit 4 or 6 still takes up a slot, which keeps the later slots at their positions.
      return static_cast<const void*>(&CallLog());  // bits 4 and 6: never read
  }
}

}  // namespace

const vond::ParamGrammar* TestGrammar(int i) {
  // Static storage keeps the returned pointers valid after the call. The entries are equal in
  // content and differ only by address.
  static const vond::ParamGrammar grammars[] = {
      {"d", kNumberSlot}, {"d", kNumberSlot}, {"d", kNumberSlot}, {"d", kNumberSlot},
      {"d", kNumberSlot}, {"d", kNumberSlot}, {"d", kNumberSlot}, {"d", kNumberSlot},
  };
  VOND_ASSERT(i >= 0 && i < 8);
  return &grammars[i];
}

TestRecord::TestRecord(uint32_t flags, int tag, int grammarNumber) {
  VOND_ASSERT(tag >= 0 && tag <= 3 && grammarNumber >= 0 && grammarNumber <= 3);
  using Maker = vond::RecordSlot (*)(int, int);
  // A template argument must be a constant, so the run-time tag selects an instance through this
  // table; the assertion above bounds the index.
  const Maker makers[] = {&SlotOf<0>, &SlotOf<1>, &SlotOf<2>, &SlotOf<3>};
  for (int bit = 1; bit <= 13; ++bit) {
    // Slots are packed without gaps: flags with bits 1 and 3 give the set grammar at index 0 and
    // the set handler at index 1.
    if ((flags & (1u << bit)) != 0) slots_.push_back(makers[tag](bit, grammarNumber));
  }
  record_.flags = flags;
  Rebind();
}

void TestRecord::SetSlot(int bit, vond::RecordSlot slot) {
  VOND_ASSERT((record_.flags & (1u << bit)) != 0);
  std::size_t index = 0;
  // The index is the number of set bits below the wanted one: with bits 1, 3 and 5 set, bit 5 is
  // at index 2.
  for (int b = 1; b < bit; ++b) index += (record_.flags & (1u << b)) != 0 ? 1 : 0;
  slots_[index] = slot;
  Rebind();
}

void TestRecord::DropLastSlot() {
  VOND_ASSERT(!slots_.empty());
  // The flag word stays as it is, so the record then announces one slot more than it holds.
  slots_.pop_back();
  Rebind();
}

}  // namespace vondtest

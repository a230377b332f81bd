#include "iab.h"

#include <array>
#include <bit>
#include <cstdint>

#include "assertfailed.h"
#include "eeinfo.h"
#include "package.h"
#include "pterror.h"

namespace vond {
namespace {

constexpr int kLastSlotBit = 13;
// Bits 1 to 13 and 19 to 31: the bits a record's size counts.
constexpr uint32_t kSizedBits = 0x3FFEu | 0xFFF80000u;
// Bits 1 to 18: the bits a record may set.
constexpr uint32_t kKnownBits = 0x7FFFEu;

// The bits set in each 7-bit value: a slot's index counts the slot bits
// below its own (at most bits 1 to 12) by two lookups, where the build's
// target has no bit-count instruction and std::popcount is a library call.
constexpr std::array<uint8_t, 128> kBitCounts = [] {
  std::array<uint8_t, 128> counts{};
  for (int value = 0; value < 128; ++value) counts[value] = static_cast<uint8_t>(std::popcount(unsigned(value)));
  return counts;
}();

// Whether a slot holds a non-null pointer of the kind its bit owns.
bool SlotFits(int bit, const RecordSlot& slot) {
  const bool present = std::visit([](auto pointer) { return pointer != nullptr; }, slot);
  if (!present) return false;
  switch (bit) {
    case 1:
    case 2:
      return std::holds_alternative<const ParamGrammar*>(slot);
    case 3:
      if (const auto* bound = std::get_if<const BoundSetHandler*>(&slot)) return (*bound)->invoke != nullptr;
      return std::holds_alternative<CommandSetFn>(slot);
    case 5:
      if (const auto* bound = std::get_if<const BoundQueryHandler*>(&slot)) return (*bound)->invoke != nullptr;
      return std::holds_alternative<CommandQueryFn>(slot);
    case 7:
      return std::holds_alternative<CouplingFn>(slot);
    case 8:
      return std::holds_alternative<ParameterErrorHookFn>(slot);
    case 9:
      return std::holds_alternative<InstanceFn>(slot);
    case 10:
      return std::holds_alternative<ParameterCheckFn>(slot);
    case 11:
    case 12:
      return std::holds_alternative<DecisionFn>(slot);
    case 13:
      return std::holds_alternative<HelpFn>(slot);
    default:
      return true;  // bits 4 and 6: slots that no operation reads
  }
}

}  // namespace

int RecordSize(uint32_t flags) { return 1 + std::popcount(flags & kSizedBits); }

CommandAttributes::CommandAttributes(const CommandRecord* record, ConflictRule rule, int packageId)
    : record_(record), rule_(rule), packageId_(packageId) {
  VOND_ASSERT(record != nullptr);
  CheckInvariants();
}

const RecordSlot* CommandAttributes::Slot(int bit) const {
  VOND_ASSERT(bit >= 1 && bit <= kLastSlotBit);
  const uint32_t flag = 1u << bit;
  if (!Has(flag)) return nullptr;
  // Bit 0 never owns a slot.
  const uint32_t below = record_->flags & (flag - 1) & ~1u;
  const int index = kBitCounts[below & 0x7Fu] + kBitCounts[below >> 7];
  return &record_->slots[static_cast<std::size_t>(index)];
}

template <class Pointer>
Pointer CommandAttributes::SlotAs(int bit) const {
  const RecordSlot* slot = Slot(bit);
  if (slot == nullptr) return nullptr;
  const Pointer* pointer = std::get_if<Pointer>(slot);
  VOND_ASSERT(pointer != nullptr);
  return *pointer;
}

bool CommandAttributes::IsWellFormed(const CommandRecord& record) {
  const uint32_t flags = record.flags;
  if (flags == 0 || (flags & ~kKnownBits) != 0) return false;
  if ((flags & kFlagCoupling) != 0 && (flags & kFlagSyncPoint) != 0) return false;
  if (record.slots.size() != static_cast<std::size_t>(RecordSize(flags) - 1)) return false;
  std::size_t index = 0;
  for (int bit = 1; bit <= kLastSlotBit; ++bit) {
    if ((flags & (1u << bit)) == 0) continue;
    if (!SlotFits(bit, record.slots[index])) return false;
    ++index;
  }
  return true;
}

void CommandAttributes::CheckInvariants() const { VOND_ASSERT(IsWellFormed(*record_)); }

bool CommandAttributes::SetAllowed(const CanonicalHead&) const { return Has(kFlagSetHandler | kFlagSetAllowed); }
bool CommandAttributes::QueryAllowed(const CanonicalHead&) const {
  return Has(kFlagQueryHandler | kFlagQueryAllowed);
}
bool CommandAttributes::IsCoupled(const CanonicalHead&) const { return Has(kFlagCoupling); }
bool CommandAttributes::HasInstanceFunction(const CanonicalHead&) const { return Has(kFlagInstances); }
bool CommandAttributes::HasHelpFunction(const CanonicalHead&) const { return Has(kFlagHelp); }
bool CommandAttributes::IsSyncPoint(const CanonicalHead&) const { return Has(kFlagSyncPoint); }
void* CommandAttributes::UserPointer(const CanonicalHead&) const { return nullptr; }

const ParamGrammar* CommandAttributes::SetGrammarPointer() const { return SlotAs<const ParamGrammar*>(1); }
const ParamGrammar* CommandAttributes::QueryGrammarPointer() const { return SlotAs<const ParamGrammar*>(2); }
const ParamGrammar* CommandAttributes::SetGrammar(const CanonicalHead&) const { return SetGrammarPointer(); }
const ParamGrammar* CommandAttributes::QueryGrammar(const CanonicalHead&) const { return QueryGrammarPointer(); }
CouplingFn CommandAttributes::CouplingFunction(const CanonicalHead&) const { return SlotAs<CouplingFn>(7); }

void CommandAttributes::CoupleCommand(ProcessorHooks& processor, CanonicalHead& header, EeInfo& result) {
  if (Has(kFlagCoupling)) {
    processor.AddCoupledCommand(*this, header, result);
  } else {
    result.Reset();
  }
}

void CommandAttributes::ExecuteSet(CommandContext& context, DtoList& parameters, Driver& driver,
                                   CanonicalHead& header, EeInfo& result) {
  const RecordSlot* slot = Slot(3);
  if (slot == nullptr) {
    result.Reset();
  } else if (const auto* bound = std::get_if<const BoundSetHandler*>(slot)) {
    (*bound)->invoke(**bound, context, parameters, driver, header, result);
  } else {
    SlotAs<CommandSetFn>(3)(context, parameters, driver, header, result);
  }
}

void CommandAttributes::ExecuteQuery(CommandContext& context, DtoList& parameters, DtoList& responses,
                                     Driver& driver, CanonicalHead& header, EeInfo& result) {
  const RecordSlot* slot = Slot(5);
  if (slot == nullptr) {
    result.Reset();
  } else if (const auto* bound = std::get_if<const BoundQueryHandler*>(slot)) {
    (*bound)->invoke(**bound, context, parameters, responses, driver, header, result);
  } else {
    SlotAs<CommandQueryFn>(5)(context, parameters, responses, driver, header, result);
  }
}

void CommandAttributes::ParameterErrorHook(CommandContext& context, CanonicalHead& header, DtoList& parameters) {
  const ParameterErrorHookFn hook = SlotAs<ParameterErrorHookFn>(8);
  if (hook != nullptr) hook(context, parameters, header);
}

void CommandAttributes::SuffixInstances(CommandContext&, CanonicalHead& header, int& instance, int mode,
                                        EeInfo& result) {
  const InstanceFn function = SlotAs<InstanceFn>(9);
  if (function == nullptr) {
    result.Reset();
    return;
  }
  function(header, instance, mode, result);
}

void CommandAttributes::CheckParameters(CommandContext&, CanonicalHead& header, EeInfo& result) {
  const ParameterCheckFn check = SlotAs<ParameterCheckFn>(10);
  if (check == nullptr) {
    result.Reset();
    return;
  }
  check(header, result);
}

bool CommandAttributes::BranchRuleIsDefault(const CanonicalHead&) const {
  return !Has(kFlagBranchDecision) && !Has(kFlagBranchFixed);
}

bool CommandAttributes::InBranchQuery(CanonicalHead& header, CommandContext& context) {
  const DecisionFn decide = SlotAs<DecisionFn>(11);
  if (decide != nullptr) return decide(header, context);
  return Has(kFlagBranchFixed) ? Has(kFlagBranchValue) : true;
}

bool CommandAttributes::LearnRuleIsDefault(const CanonicalHead&) const {
  return !Has(kFlagLearnDecision) && !Has(kFlagLearnFixed);
}

bool CommandAttributes::Learnable(CanonicalHead& header, CommandContext& context) {
  const DecisionFn decide = SlotAs<DecisionFn>(12);
  if (decide != nullptr) return decide(header, context);
  return Has(kFlagLearnFixed) ? Has(kFlagLearnValue) : true;
}

void CommandAttributes::WriteHelp(CommandContext&, CanonicalHead& header, int first, int second, char* buffer,
                                  int size) {
  const HelpFn help = SlotAs<HelpFn>(13);
  if (help != nullptr) help(header, first, second, buffer, size);
}

void CommandAttributes::RegisterFactories(const GrammarRegistration& registration) const {
  if (const ParamGrammar* grammar = SetGrammarPointer()) registration(*grammar);
  if (const ParamGrammar* grammar = QueryGrammarPointer()) registration(*grammar);
}

CommandEntry* CommandAttributes::Combine(std::unique_ptr<CommandAttributes>& joining, PtError& error) {
  VOND_ASSERT(joining != nullptr);
  const ConflictRule joiningRule = joining->Rule();
  if (joining->PackageId() == packageId_) {
    error.SetCode(PtError::kPackageIdConflict);
  } else if (rule_ == ConflictRule::FIXED || joiningRule == ConflictRule::FIXED) {
    error.SetCode(PtError::kFixedRule);
  } else if (joiningRule == ConflictRule::INHERIT) {
    error.SetCode(PtError::kBothInherit);
  } else if (rule_ != ConflictRule::INHERIT && rule_ != joiningRule) {
    error.SetCode(PtError::kIncompatibleRules);
  } else {
    error.Clear();
    return PackageGroup::Create(joiningRule, this, std::move(joining)).release();
  }
  return nullptr;
}

CommandEntry* CommandAttributes::RemovePackage(int) {
  AssertFailed(__FILE__, __LINE__, "RemovePackage on a single command");
}

}  // namespace vond

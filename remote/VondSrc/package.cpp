/*
 * Lets several packages register a command under one header and routes each call to the right one.
 * Select picks the answering member: the last to join for OverrideGroup, the system package's for
 * the other two. The base class sends questions and operations through it, and BroadcastGroup
 * replaces some of these to reach its members in joining order. Combine adds a member and
 * RemovePackage takes one out, dissolving the group when a single command is left. The group owns
 * its members, and no two of them may share a package.
 */
#include "package.h"

#include "assertfailed.h"
#include "eeinfo.h"
#include "pterror.h"

namespace vond {
namespace {

constexpr int32_t kInvalidInstanceCode = -130;
constexpr char kInvalidInstanceText[] = "Invalid instance";

// The selected member's answer, or the given answer without one.
template <class Answer, class Question>
Answer AskSelected(const CommandAttributes* member, Answer none, Question question) {
  // member is null when package 1 has no command in the group, for instance with packages 2 and 3
  // only; an OverrideGroup has a last member to answer instead.
  return member != nullptr ? question(*member) : none;
}

// Forwards to the selected member; without one the result slot gets -130.
template <class Operation>
void ForwardOrInvalid(CommandAttributes* member, EeInfo& result, Operation operation) {
  if (member == nullptr) {
    result.SetError(kInvalidInstanceCode, kInvalidInstanceText);
    return;
  }
  operation(*member);
}

}  // namespace

int MapToSystemPackage(const CanonicalHead&) { return 1; }

std::unique_ptr<PackageGroup> PackageGroup::Create(ConflictRule rule, CommandAttributes* first,
                                                   std::unique_ptr<CommandAttributes> second) {
  switch (rule) {
    case ConflictRule::OVERRIDE:
      return std::make_unique<OverrideGroup>(first, std::move(second));
    case ConflictRule::BROADCAST:
      return std::make_unique<BroadcastGroup>(first, std::move(second));
    case ConflictRule::SELECT:
      return std::make_unique<SelectGroup>(first, std::move(second));
    // INHERIT also ends here: it names no group class, so a caller must settle on one of the three
    // rules first.
    default:
      AssertFailed(__FILE__, __LINE__, "no group has this conflict rule");
  }
}

PackageGroup::PackageGroup(CommandAttributes* first, std::unique_ptr<CommandAttributes> second) {
  VOND_ASSERT(first != nullptr && second != nullptr);
  // Ownership of the raw pointer passes to the vector here, so the caller must not delete first
  // afterwards.
  members_.emplace_back(first);
  members_.push_back(std::move(second));
}

const CommandAttributes& PackageGroup::Member(int i) const {
  VOND_ASSERT(i >= 0 && i < MemberCount());
  return *members_[static_cast<std::size_t>(i)];
}

CommandAttributes* PackageGroup::MemberOfSelectedPackage(const CanonicalHead& header) const {
  const int packageId = MapToSystemPackage(header);
  for (const auto& member : members_) {
    // The first match is the only one, because no two members are of one package.
    if (member->BelongsTo(packageId)) return member.get();
  }
  return nullptr;
}

// Needs neither header nor package number. When the last member is removed, the one that joined
// before it answers again.
CommandAttributes* OverrideGroup::Select(const CanonicalHead&) const { return LastMember(); }
CommandAttributes* SelectGroup::Select(const CanonicalHead& header) const { return MemberOfSelectedPackage(header); }
CommandAttributes* BroadcastGroup::Select(const CanonicalHead& header) const {
  return MemberOfSelectedPackage(header);
}

bool PackageGroup::SetAllowed(const CanonicalHead& header) const {
  return AskSelected(Select(header), false, [&](const CommandAttributes& m) { return m.SetAllowed(header); });
}
// BroadcastGroup keeps this version, as it does ExecuteQuery: its queries are answered by the
// system package's command alone, although sets go to every member.
bool PackageGroup::QueryAllowed(const CanonicalHead& header) const {
  return AskSelected(Select(header), false, [&](const CommandAttributes& m) { return m.QueryAllowed(header); });
}
bool PackageGroup::IsCoupled(const CanonicalHead& header) const {
  return AskSelected(Select(header), false, [&](const CommandAttributes& m) { return m.IsCoupled(header); });
}
bool PackageGroup::HasInstanceFunction(const CanonicalHead& header) const {
  return AskSelected(Select(header), false,
                     [&](const CommandAttributes& m) { return m.HasInstanceFunction(header); });
}
bool PackageGroup::HasHelpFunction(const CanonicalHead& header) const {
  return AskSelected(Select(header), false, [&](const CommandAttributes& m) { return m.HasHelpFunction(header); });
}
bool PackageGroup::IsSyncPoint(const CanonicalHead& header) const {
  return AskSelected(Select(header), false, [&](const CommandAttributes& m) { return m.IsSyncPoint(header); });
}
bool PackageGroup::BranchRuleIsDefault(const CanonicalHead& header) const {
  return AskSelected(Select(header), false,
                     [&](const CommandAttributes& m) { return m.BranchRuleIsDefault(header); });
}
bool PackageGroup::LearnRuleIsDefault(const CanonicalHead& header) const {
  return AskSelected(Select(header), false,
                     [&](const CommandAttributes& m) { return m.LearnRuleIsDefault(header); });
}
bool PackageGroup::InBranchQuery(CanonicalHead& header, CommandContext& context) {
  CommandAttributes* member = Select(header);
  return member != nullptr && member->InBranchQuery(header, context);
}
bool PackageGroup::Learnable(CanonicalHead& header, CommandContext& context) {
  CommandAttributes* member = Select(header);
  return member != nullptr && member->Learnable(header, context);
}

// front() needs a member, so the path must not be asked of a group that RemovePackage has emptied.
HeaderPath& PackageGroup::Path() { return members_.front()->Path(); }
const HeaderPath& PackageGroup::Path() const { return members_.front()->Path(); }
// The group answers null whatever its members hold.
void* PackageGroup::UserPointer(const CanonicalHead&) const { return nullptr; }

const ParamGrammar* PackageGroup::SetGrammar(const CanonicalHead& header) const {
  // The answer type is written out because nullptr by itself would be deduced as std::nullptr_t,
  // to which the member's pointer does not convert.
  return AskSelected<const ParamGrammar*>(Select(header), nullptr,
                                          [&](const CommandAttributes& m) { return m.SetGrammar(header); });
}
const ParamGrammar* PackageGroup::QueryGrammar(const CanonicalHead& header) const {
  return AskSelected<const ParamGrammar*>(Select(header), nullptr,
                                          [&](const CommandAttributes& m) { return m.QueryGrammar(header); });
}
CouplingFn PackageGroup::CouplingFunction(const CanonicalHead& header) const {
  return AskSelected<CouplingFn>(Select(header), nullptr,
                                 [&](const CommandAttributes& m) { return m.CouplingFunction(header); });
}

void PackageGroup::CoupleCommand(ProcessorHooks& processor, CanonicalHead& header, EeInfo& result) {
  ForwardOrInvalid(Select(header), result, [&](CommandAttributes& m) { m.CoupleCommand(processor, header, result); });
}

void PackageGroup::ExecuteSet(CommandContext& context, DtoList& parameters, Driver& driver, CanonicalHead& header,
                              EeInfo& result) {
  ForwardOrInvalid(Select(header), result,
                   [&](CommandAttributes& m) { m.ExecuteSet(context, parameters, driver, header, result); });
}

void PackageGroup::ExecuteQuery(CommandContext& context, DtoList& parameters, DtoList& responses, Driver& driver,
                                CanonicalHead& header, EeInfo& result) {
  ForwardOrInvalid(Select(header), result, [&](CommandAttributes& m) {
    m.ExecuteQuery(context, parameters, responses, driver, header, result);
  });
}

void PackageGroup::SuffixInstances(CommandContext& context, CanonicalHead& header, int& instance, int mode,
                                   EeInfo& result) {
  ForwardOrInvalid(Select(header), result,
                   [&](CommandAttributes& m) { m.SuffixInstances(context, header, instance, mode, result); });
}

void PackageGroup::CheckParameters(CommandContext& context, CanonicalHead& header, EeInfo& result) {
  ForwardOrInvalid(Select(header), result,
                   [&](CommandAttributes& m) { m.CheckParameters(context, header, result); });
}

void PackageGroup::ParameterErrorHook(CommandContext& context, CanonicalHead& header, DtoList& parameters) {
  if (CommandAttributes* member = Select(header)) member->ParameterErrorHook(context, header, parameters);
}

void PackageGroup::WriteHelp(CommandContext& context, CanonicalHead& header, int first, int second, char* buffer,
                             int size) {
  if (CommandAttributes* member = Select(header)) member->WriteHelp(context, header, first, second, buffer, size);
}

void PackageGroup::CheckInvariants() const {
  VOND_ASSERT(members_.size() >= 2);
  for (std::size_t i = 0; i < members_.size(); ++i) {
    CommandAttributes* member = members_[i].get();
    VOND_ASSERT(member != nullptr && member->AsCommand() == member);
    member->CheckInvariants();
    // Only the first member may still carry INHERIT; those that join later must have the group's
    // own rule, which Combine checks.
    const bool ruleFits = member->Rule() == Rule() || (i == 0 && member->Rule() == ConflictRule::INHERIT);
    VOND_ASSERT(ruleFits);
    for (std::size_t j = 0; j < i; ++j) VOND_ASSERT(!members_[j]->BelongsTo(member->PackageId()));
  }
}

void PackageGroup::RegisterFactories(const GrammarRegistration& registration) const {
  for (const auto& member : members_) member->RegisterFactories(registration);
}

bool PackageGroup::BelongsTo(int packageId) const {
  for (const auto& member : members_) {
    if (member->BelongsTo(packageId)) return true;
  }
  return false;
}

// Both checks come before the move: on failure joining still owns its command and the group is
// unchanged. On success joining is empty and the returned pointer is the group itself. A command
// with the rule INHERIT is refused, since the group's rule is one of the three others.
CommandEntry* PackageGroup::Combine(std::unique_ptr<CommandAttributes>& joining, PtError& error) {
  VOND_ASSERT(joining != nullptr);
  if (joining->Rule() != Rule()) {
    error.SetCode(PtError::kIncompatibleRules);
    return nullptr;
  }
  if (BelongsTo(joining->PackageId())) {
    error.SetCode(PtError::kPackageIdConflict);
    return nullptr;
  }
  members_.push_back(std::move(joining));
  error.Clear();
  return this;
}

// Returns the entry that stands for the header from now on. With two or more members left that is
// the group, and a package without a member changes nothing. With packages 1 and 2, removing 2
// returns the bare command of package 1: its ownership passes to the caller, and the group is
// empty and must not be asked anything more.
CommandEntry* PackageGroup::RemovePackage(int packageId) {
  for (auto it = members_.begin(); it != members_.end(); ++it) {
    if ((*it)->BelongsTo(packageId)) {
      members_.erase(it);
      break;
    }
  }
  if (members_.size() != 1) return this;
  // Released before clear, which would otherwise destroy the command about to be returned.
  CommandAttributes* last = members_.front().release();
  members_.clear();
  return last;
}

template <class Question>
bool BroadcastGroup::AnyMember(Question question) const {
  for (const auto& member : Members()) {
    if (question(*member)) return true;
  }
  return false;
}

// Unlike the base version, a yes here does not need a member of the system package: with packages
// 2 and 3 a set can be allowed while a query is not.
bool BroadcastGroup::SetAllowed(const CanonicalHead& header) const {
  return AnyMember([&](const CommandAttributes& m) { return m.SetAllowed(header); });
}
bool BroadcastGroup::IsCoupled(const CanonicalHead& header) const {
  return AnyMember([&](const CommandAttributes& m) { return m.IsCoupled(header); });
}
bool BroadcastGroup::IsSyncPoint(const CanonicalHead& header) const {
  return AnyMember([&](const CommandAttributes& m) { return m.IsSyncPoint(header); });
}

// Later members are skipped once result is not OK, so a member must leave it OK for the next to be
// coupled.
void BroadcastGroup::CoupleCommand(ProcessorHooks& processor, CanonicalHead& header, EeInfo& result) {
  for (const auto& member : Members()) {
    member->CoupleCommand(processor, header, result);
    if (!result.IsOk()) return;
  }
}

// The members share one parameter list, driver and header, so what one changes the next one sees.
// If the second of three fails, the first has already run and is not undone, the third does not
// run, and result keeps what the second left.
void BroadcastGroup::ExecuteSet(CommandContext& context, DtoList& parameters, Driver& driver,
                                CanonicalHead& header, EeInfo& result) {
  for (const auto& member : Members()) {
    member->ExecuteSet(context, parameters, driver, header, result);
    if (!result.IsOk()) return;
  }
}

}  // namespace vond

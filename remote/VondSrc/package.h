#pragma once

#include <memory>
#include <vector>

#include "commandentry.h"
#include "iab.h"

namespace vond {

// The package whose command answers for a header that several packages
// registered: always the system package, 1.
int MapToSystemPackage(const CanonicalHead& header);

// The commands of several packages under one header, in the order they
// joined; the group's rule decides which member answers. At least two
// members, no two of one package. Never created alone: OverrideGroup,
// BroadcastGroup and SelectGroup give it its rule.
class PackageGroup : public CommandEntry {
 public:
  // The group of the rule (OVERRIDE, BROADCAST or SELECT) with members first,
  // which it takes ownership of, and second.
  static std::unique_ptr<PackageGroup> Create(ConflictRule rule, CommandAttributes* first,
                                              std::unique_ptr<CommandAttributes> second);

  // The member that answers for the header; none when no member does.
  virtual CommandAttributes* Select(const CanonicalHead& header) const = 0;

  bool SetAllowed(const CanonicalHead& header) const override;
  bool QueryAllowed(const CanonicalHead& header) const override;
  bool IsCoupled(const CanonicalHead& header) const override;
  bool HasInstanceFunction(const CanonicalHead& header) const override;
  bool HasHelpFunction(const CanonicalHead& header) const override;
  bool IsSyncPoint(const CanonicalHead& header) const override;
  // The first member's.
  HeaderPath& Path() override;
  const HeaderPath& Path() const override;
  void* UserPointer(const CanonicalHead& header) const override;
  const ParamGrammar* SetGrammar(const CanonicalHead& header) const override;
  const ParamGrammar* QueryGrammar(const CanonicalHead& header) const override;
  CouplingFn CouplingFunction(const CanonicalHead& header) const override;

  // Without a selected member the operations with a result slot give -130
  // "Invalid instance" and the hooks do nothing.
  void CoupleCommand(ProcessorHooks& processor, CanonicalHead& header, EeInfo& result) override;
  void ExecuteSet(CommandContext& context, DtoList& parameters, Driver& driver, CanonicalHead& header,
                  EeInfo& result) override;
  void ExecuteQuery(CommandContext& context, DtoList& parameters, DtoList& responses, Driver& driver,
                    CanonicalHead& header, EeInfo& result) override;
  void ParameterErrorHook(CommandContext& context, CanonicalHead& header, DtoList& parameters) override;
  void SuffixInstances(CommandContext& context, CanonicalHead& header, int& instance, int mode,
                       EeInfo& result) override;
  void CheckParameters(CommandContext& context, CanonicalHead& header, EeInfo& result) override;
  bool BranchRuleIsDefault(const CanonicalHead& header) const override;
  bool InBranchQuery(CanonicalHead& header, CommandContext& context) override;
  bool LearnRuleIsDefault(const CanonicalHead& header) const override;
  bool Learnable(CanonicalHead& header, CommandContext& context) override;
  void WriteHelp(CommandContext& context, CanonicalHead& header, int first, int second, char* buffer,
                 int size) override;

  void CheckInvariants() const override;
  void RegisterFactories(const GrammarRegistration& registration) const override;
  CommandAttributes* AsCommand() override { return nullptr; }
  bool BelongsTo(int packageId) const override;
  CommandEntry* Combine(std::unique_ptr<CommandAttributes>& joining, PtError& error) override;
  CommandEntry* RemovePackage(int packageId) override;

  int MemberCount() const { return static_cast<int>(members_.size()); }
  const CommandAttributes& Member(int i) const;

 protected:
  PackageGroup(CommandAttributes* first, std::unique_ptr<CommandAttributes> second);
  // The member of the system package for the header, none without one.
  CommandAttributes* MemberOfSelectedPackage(const CanonicalHead& header) const;
  CommandAttributes* LastMember() const { return members_.back().get(); }
  const std::vector<std::unique_ptr<CommandAttributes>>& Members() const { return members_; }

 private:
  std::vector<std::unique_ptr<CommandAttributes>> members_;
};

// The command of the package that joined last answers everything.
class OverrideGroup final : public PackageGroup {
 public:
  OverrideGroup(CommandAttributes* first, std::unique_ptr<CommandAttributes> second)
      : PackageGroup(first, std::move(second)) {}
  ConflictRule Rule() const override { return ConflictRule::OVERRIDE; }
  CommandAttributes* Select(const CanonicalHead& header) const override;
};

// Everything goes to the selected package's command.
class SelectGroup final : public PackageGroup {
 public:
  SelectGroup(CommandAttributes* first, std::unique_ptr<CommandAttributes> second)
      : PackageGroup(first, std::move(second)) {}
  ConflictRule Rule() const override { return ConflictRule::SELECT; }
  CommandAttributes* Select(const CanonicalHead& header) const override;
};

// Sets and coupling go to every member in the order of joining; the rest to
// the selected package's command.
class BroadcastGroup final : public PackageGroup {
 public:
  BroadcastGroup(CommandAttributes* first, std::unique_ptr<CommandAttributes> second)
      : PackageGroup(first, std::move(second)) {}
  ConflictRule Rule() const override { return ConflictRule::BROADCAST; }
  CommandAttributes* Select(const CanonicalHead& header) const override;

  // True when any member's is.
  bool SetAllowed(const CanonicalHead& header) const override;
  bool IsCoupled(const CanonicalHead& header) const override;
  bool IsSyncPoint(const CanonicalHead& header) const override;
  // Every member in order, up to the first that leaves an error.
  void CoupleCommand(ProcessorHooks& processor, CanonicalHead& header, EeInfo& result) override;
  void ExecuteSet(CommandContext& context, DtoList& parameters, Driver& driver, CanonicalHead& header,
                  EeInfo& result) override;

 private:
  // Each member's answer to a question, true when any is.
  template <class Question>
  bool AnyMember(Question question) const;
};

}  // namespace vond

#pragma once

#include "canonicalhead.h"
#include "commandentry.h"

namespace vond {

// One registered command: its static record bound to its conflict rule, its
// package and its place in the parse tree. Answers the processor's questions
// by testing the record's flag bits and finds the record's pointers by
// counting them.
class CommandAttributes final : public CommandEntry {
 public:
  // Checks the record (a zero flag word, a missing or mistyped slot is a
  // programming error); the path points at no node until insertion.
  CommandAttributes(const CommandRecord* record, ConflictRule rule, int packageId);

  // Whether a record can be registered: a flag word that is not 0, with no
  // bit 0, no bit above 18 and not both coupling (7) and sync point (14);
  // one slot per flagged bit 1 to 13, no more, each a non-null pointer of
  // the kind its bit owns.
  static bool IsWellFormed(const CommandRecord& record);

  bool SetAllowed(const CanonicalHead& header) const override;
  bool QueryAllowed(const CanonicalHead& header) const override;
  bool IsCoupled(const CanonicalHead& header) const override;
  bool HasInstanceFunction(const CanonicalHead& header) const override;
  bool HasHelpFunction(const CanonicalHead& header) const override;
  bool IsSyncPoint(const CanonicalHead& header) const override;
  HeaderPath& Path() override { return path_; }
  const HeaderPath& Path() const override { return path_; }
  void* UserPointer(const CanonicalHead& header) const override;
  const ParamGrammar* SetGrammar(const CanonicalHead& header) const override;
  const ParamGrammar* QueryGrammar(const CanonicalHead& header) const override;
  CouplingFn CouplingFunction(const CanonicalHead& header) const override;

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

  // The flag word is not 0, the record has exactly the slots its flag word
  // announces, and each holds a non-null pointer of its bit's kind.
  void CheckInvariants() const override;
  void RegisterFactories(const GrammarRegistration& registration) const override;
  CommandAttributes* AsCommand() override { return this; }
  ConflictRule Rule() const override { return rule_; }
  bool BelongsTo(int packageId) const override { return packageId_ == packageId; }
  CommandEntry* Combine(std::unique_ptr<CommandAttributes>& joining, PtError& error) override;
  // A single command has no packages to remove: a programming error.
  CommandEntry* RemovePackage(int packageId) override;

  // The pointers of bits 1 and 2, as SetGrammar and QueryGrammar answer.
  const ParamGrammar* SetGrammarPointer() const;
  const ParamGrammar* QueryGrammarPointer() const;

  const CommandRecord& Record() const { return *record_; }
  int PackageId() const { return packageId_; }

 private:
  bool Has(uint32_t flag) const { return (record_->flags & flag) != 0; }
  // The slot of a flag bit from 1 to 13; none when the bit is clear.
  const RecordSlot* Slot(int bit) const;
  // The slot's pointer as the kind its bit holds; null when the bit is clear.
  template <class Pointer>
  Pointer SlotAs(int bit) const;

  const CommandRecord* record_;
  ConflictRule rule_;
  int packageId_;
  HeaderPath path_;
};

}  // namespace vond

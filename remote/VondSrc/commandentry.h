#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "commandrecord.h"

namespace vond {

class CommandAttributes;
class CommandEntry;
class HeaderPath;
class PtError;

// How a command shares its header with the command of another package.
enum class ConflictRule : int32_t {
  FIXED = 0,      // never shares
  INHERIT = 1,    // takes the rule of the command that joins it; may not join
  OVERRIDE = 2,   // the command of the package that joined last answers
  BROADCAST = 3,  // sets and coupling go to every package, the rest to the selected one
  SELECT = 4,     // everything goes to the selected package's command
};

// The learn response (*LRN?) or the query of one branch.
enum class WalkMode { kLearn, kBranch };

// What command entries and the parse tree's walks call back in the command
// processor.
class ProcessorHooks {
 public:
  // Adds the entry's coupling function to the coupled commands.
  virtual void AddCoupledCommand(CommandEntry& entry, CanonicalHead& header, EeInfo& result) = 0;
  // The per-command step of a learn or branch walk; answers whether the
  // command was included.
  virtual bool LearnStep(Driver& driver, CommandEntry& entry, CanonicalHead& header, EeInfo& result,
                         WalkMode mode) = 0;

 protected:
  ~ProcessorHooks() = default;
};

// Receives the parameter grammars of every command for the data-type pool.
using GrammarRegistration = std::function<void(const ParamGrammar& grammar)>;

// The command entry of a parse-tree node: one command, or a group of the
// commands of several packages under one header. header is the typed header
// of the command; a group uses it to choose a member.
class CommandEntry {
 public:
  virtual ~CommandEntry() = default;

  virtual bool SetAllowed(const CanonicalHead& header) const = 0;
  virtual bool QueryAllowed(const CanonicalHead& header) const = 0;
  virtual bool IsCoupled(const CanonicalHead& header) const = 0;
  virtual bool HasInstanceFunction(const CanonicalHead& header) const = 0;
  virtual bool HasHelpFunction(const CanonicalHead& header) const = 0;
  virtual bool IsSyncPoint(const CanonicalHead& header) const = 0;
  // The definition path, which the tree points at the entry's node.
  virtual HeaderPath& Path() = 0;
  virtual const HeaderPath& Path() const = 0;
  // Always none.
  virtual void* UserPointer(const CanonicalHead& header) const = 0;
  virtual const ParamGrammar* SetGrammar(const CanonicalHead& header) const = 0;
  virtual const ParamGrammar* QueryGrammar(const CanonicalHead& header) const = 0;
  virtual CouplingFn CouplingFunction(const CanonicalHead& header) const = 0;

  // With a coupling function: the processor's AddCoupledCommand; else the
  // result is cleared.
  virtual void CoupleCommand(ProcessorHooks& processor, CanonicalHead& header, EeInfo& result) = 0;
  // The handler of the form; without one the result is cleared.
  virtual void ExecuteSet(CommandContext& context, DtoList& parameters, Driver& driver, CanonicalHead& header,
                          EeInfo& result) = 0;
  virtual void ExecuteQuery(CommandContext& context, DtoList& parameters, DtoList& responses, Driver& driver,
                            CanonicalHead& header, EeInfo& result) = 0;
  virtual void ParameterErrorHook(CommandContext& context, CanonicalHead& header, DtoList& parameters) = 0;
  virtual void SuffixInstances(CommandContext& context, CanonicalHead& header, int& instance, int mode,
                               EeInfo& result) = 0;
  virtual void CheckParameters(CommandContext& context, CanonicalHead& header, EeInfo& result) = 0;
  virtual bool BranchRuleIsDefault(const CanonicalHead& header) const = 0;
  virtual bool InBranchQuery(CanonicalHead& header, CommandContext& context) = 0;
  virtual bool LearnRuleIsDefault(const CanonicalHead& header) const = 0;
  virtual bool Learnable(CanonicalHead& header, CommandContext& context) = 0;
  virtual void WriteHelp(CommandContext& context, CanonicalHead& header, int first, int second, char* buffer,
                         int size) = 0;

  virtual void CheckInvariants() const = 0;
  // The set grammar, then the query grammar, where present.
  virtual void RegisterFactories(const GrammarRegistration& registration) const = 0;
  // The single command, or none for a group.
  virtual CommandAttributes* AsCommand() = 0;
  virtual ConflictRule Rule() const = 0;
  virtual bool BelongsTo(int packageId) const = 0;

  // Joins another package's command to this entry. On success returns the
  // node's new entry, which has taken joining out of its holder: this group,
  // or a new group that also owns this command (the node releases it). On
  // failure returns none with the error set, and nothing changes hands.
  virtual CommandEntry* Combine(std::unique_ptr<CommandAttributes>& joining, PtError& error) = 0;
  // Groups only: deletes the member of the package and returns the node's
  // new entry: this group, or its one remaining member, which the group no
  // longer owns (the node then deletes the group).
  virtual CommandEntry* RemovePackage(int packageId) = 0;
};

}  // namespace vond

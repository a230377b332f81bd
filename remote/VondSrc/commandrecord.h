#pragma once

#include <cstdint>
#include <span>
#include <variant>

namespace vond {

class CanonicalHead;
class CommandContext;
class Driver;
class DtoList;
class EeInfo;
struct ParamGrammar;

// Handlers and functions a command record points at. The processor passes
// itself first to those that take a CommandContext.
using CommandSetFn = void (*)(CommandContext& context, DtoList& parameters, Driver& driver,
                              CanonicalHead& header, EeInfo& result);
using CommandQueryFn = void (*)(CommandContext& context, DtoList& parameters, DtoList& responses,
                                Driver& driver, CanonicalHead& header, EeInfo& result);
// Run 1 carries out the deferred work of a coupled command, run 0 drops it.
using CouplingFn = void (*)(EeInfo& result, int run);
using ParameterErrorHookFn = void (*)(CommandContext& context, DtoList& parameters, CanonicalHead& header);
// Mode 1 stores the number of suffix instances in instance; mode 0 sets the
// header's suffixes for the instance numbered instance.
using InstanceFn = void (*)(CanonicalHead& header, int& instance, int mode, EeInfo& result);
using ParameterCheckFn = void (*)(CanonicalHead& header, EeInfo& result);
// Branch-query and learn inclusion.
using DecisionFn = bool (*)(CanonicalHead& header, CommandContext& context);
// The help listing's call: header, two values, a text buffer and its size.
using HelpFn = void (*)(CanonicalHead& header, int first, int second, char* buffer, int size);

// A handler that many commands share, bound to the constants of one
// command direction. The binding is the first part of a larger constant
// record that holds those constants; invoke receives the binding itself and
// reads them from there. A handler slot may hold a binding in place of a
// plain function, so a command table needs no function of its own per
// command.
struct BoundSetHandler {
  void (*invoke)(const BoundSetHandler& binding, CommandContext& context, DtoList& parameters, Driver& driver,
                 CanonicalHead& header, EeInfo& result);
};
struct BoundQueryHandler {
  void (*invoke)(const BoundQueryHandler& binding, CommandContext& context, DtoList& parameters,
                 DtoList& responses, Driver& driver, CanonicalHead& header, EeInfo& result);
};

// One pointer slot of a command record. The kind of pointer a slot holds is
// fixed by its flag bit (the set and query handler slots take a function or
// a binding); a slot that no operation reads (bits 4 and 6) may hold any
// non-null pointer.
using RecordSlot = std::variant<const void*, const ParamGrammar*, CommandSetFn, CommandQueryFn, CouplingFn,
                                ParameterErrorHookFn, InstanceFn, ParameterCheckFn, DecisionFn, HelpFn,
                                const BoundSetHandler*, const BoundQueryHandler*>;

// Flag bits of a command record. Bits 1 to 13 own one pointer slot each when
// set, the slots following in ascending bit order; the others own none.
enum CommandFlag : uint32_t {
  kFlagSetGrammar = 1u << 1,
  kFlagQueryGrammar = 1u << 2,
  kFlagSetHandler = 1u << 3,
  kFlagSetAllowed = 1u << 4,
  kFlagQueryHandler = 1u << 5,
  kFlagQueryAllowed = 1u << 6,
  kFlagCoupling = 1u << 7,
  kFlagParameterErrorHook = 1u << 8,
  kFlagInstances = 1u << 9,
  kFlagParameterCheck = 1u << 10,
  kFlagBranchDecision = 1u << 11,
  kFlagLearnDecision = 1u << 12,
  kFlagHelp = 1u << 13,
  kFlagSyncPoint = 1u << 14,
  kFlagBranchFixed = 1u << 15,
  kFlagBranchValue = 1u << 16,
  kFlagLearnFixed = 1u << 17,
  kFlagLearnValue = 1u << 18,
};

// The constant description of one command: a flag word and one pointer slot
// per flag bit from 1 to 13 that is set, in ascending bit order. Records are
// static data; the parse tree points at them and never copies them.
struct CommandRecord {
  uint32_t flags;
  std::span<const RecordSlot> slots;
};

// Words of a record with this flag word: the flag word and one per set bit
// among bits 1 to 13 and 19 to 31.
int RecordSize(uint32_t flags);

}  // namespace vond

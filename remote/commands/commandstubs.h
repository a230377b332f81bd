#pragma once

// The command stubs of the command set, as data. Every handler slot of a
// command record that is not a local handler points at a stub: a constant
// record of the handler kind and the constants of one command direction,
// headed by the binding whose invoker calls the kind's generic handler with
// the handler's own arguments unchanged, followed by those constants. There
// is one invoker per handler kind and no function per command.

#include <cstdint>

#include "commandrecord.h"

namespace vond {

// The handler kinds of the set direction: the generic handler each calls and
// the constants it passes after the forwarded arguments.
//   Integer          SendIntegerCommand          id, suffix count
//   Real             SendRealCommand             id, suffix count
//   Boolean          SendBooleanCommand          id, suffix count
//   Enum             SendEnumCommand             id, suffix count, table
//   String           SendStringCommand           id, suffix count
//   StringPair       SendStringPairCommand       id
//   StringAndReal    SendStringAndRealCommand    id
//   IntegerRealPair  SendIntegerRealPairCommand  id
//   RealBlock        SendRealBlockCommand        id
//   ByteOrder        SetByteOrder                id, table
//   DataFormat       SetDataFormat               id, table
//   StatusRegister   SetStatusRegister           register selector
#define VOND_SET_STUB_KINDS(X)                                                                               \
  X(Integer) X(Real) X(Boolean) X(Enum) X(String) X(StringPair) X(StringAndReal) X(IntegerRealPair) X(RealBlock) \
  X(ByteOrder) X(DataFormat) X(StatusRegister)

// The handler kinds of the query direction.
//   Integers               QueryIntegers               id, suffix count, answer count
//   IntegersWithParams     QueryIntegersWithParams     id, suffix count, answer count
//   HexIntegers            QueryHexIntegers            id, suffix count, answer count
//   Real                   QueryReal                   id, suffix count
//   Boolean                QueryBoolean                id, suffix count
//   Enum                   QueryEnum                   id, suffix count, table
//   String                 QueryString                 id, suffix count
//   ArbitraryAscii         QueryArbitraryAscii         id, suffix count
//   StringList             QueryStringList             id
//   RealWithString         QueryRealWithString         id
//   StringWithString       QueryStringWithString       id
//   RealWithInteger        QueryRealWithInteger        id
//   RealBlock              QueryRealBlock              id
//   IntegerBlock           QueryIntegerBlock           id
//   Fetch                  FetchData                   id, FETCh/READ flag
//   FetchWithEnum          FetchDataWithEnum           id, table, FETCh/READ flag
//   FetchWithSuffix        FetchDataWithSuffix         id
//   ByteOrder              QueryByteOrder              id, table
//   DataFormat             QueryDataFormat             id, table
//   StandardEventRegister  QueryStandardEventRegister  register selector
//   ConditionRegister      QueryConditionRegister      register selector
//   StatusRegister         QueryStatusRegister         register selector
#define VOND_QUERY_STUB_KINDS(X)                                                                             \
  X(Integers) X(IntegersWithParams) X(HexIntegers) X(Real) X(Boolean) X(Enum) X(String) X(ArbitraryAscii)    \
  X(StringList) X(RealWithString) X(StringWithString) X(RealWithInteger) X(RealBlock) X(IntegerBlock) X(Fetch) \
  X(FetchWithEnum) X(FetchWithSuffix) X(ByteOrder) X(DataFormat) X(StandardEventRegister) X(ConditionRegister) \
  X(StatusRegister)

#define VOND_STUB_KIND_ENUMERATOR(name) k##name,
enum class SetStubKind : int32_t { VOND_SET_STUB_KINDS(VOND_STUB_KIND_ENUMERATOR) };
enum class QueryStubKind : int32_t { VOND_QUERY_STUB_KINDS(VOND_STUB_KIND_ENUMERATOR) };
#undef VOND_STUB_KIND_ENUMERATOR

// The invokers, one per kind: InvokeSet<kind> and InvokeQuery<kind>.
#define VOND_DECLARE_SET_INVOKER(name)                                                                       \
  void InvokeSet##name(const BoundSetHandler& binding, CommandContext& context, DtoList& parameters,        \
                       Driver& driver, CanonicalHead& header, EeInfo& result);
#define VOND_DECLARE_QUERY_INVOKER(name)                                                                     \
  void InvokeQuery##name(const BoundQueryHandler& binding, CommandContext& context, DtoList& parameters,    \
                         DtoList& responses, Driver& driver, CanonicalHead& header, EeInfo& result);
VOND_SET_STUB_KINDS(VOND_DECLARE_SET_INVOKER)
VOND_QUERY_STUB_KINDS(VOND_DECLARE_QUERY_INVOKER)
#undef VOND_DECLARE_SET_INVOKER
#undef VOND_DECLARE_QUERY_INVOKER

#define VOND_SET_INVOKER_ADDRESS(name) &InvokeSet##name,
#define VOND_QUERY_INVOKER_ADDRESS(name) &InvokeQuery##name,
inline constexpr decltype(BoundSetHandler::invoke) kSetInvokers[] = {VOND_SET_STUB_KINDS(VOND_SET_INVOKER_ADDRESS)};
inline constexpr decltype(BoundQueryHandler::invoke) kQueryInvokers[] = {
    VOND_QUERY_STUB_KINDS(VOND_QUERY_INVOKER_ADDRESS)};
#undef VOND_SET_INVOKER_ADDRESS
#undef VOND_QUERY_INVOKER_ADDRESS

// The constants of one command direction. table is the label number of an
// enumeration table (0 for none); value is the answer count, the FETCh/READ
// flag or the register selector, where the kind takes one.
struct StubConstants {
  int32_t id = 0;
  int32_t suffixCount = 0;
  int32_t table = 0;
  int32_t value = 0;
};

// A set stub: a handler slot holds &stub.binding (as RecordSlot, the
// binding converts to const BoundSetHandler*).
struct SetStub {
  BoundSetHandler binding;
  SetStubKind kind;
  StubConstants constants;
};

struct QueryStub {
  BoundQueryHandler binding;
  QueryStubKind kind;
  StubConstants constants;
};

// The stub of kind with its constants; the binding is the kind's invoker.
constexpr SetStub MakeSetStub(SetStubKind kind, StubConstants constants) {
  return {{kSetInvokers[static_cast<int32_t>(kind)]}, kind, constants};
}
constexpr QueryStub MakeQueryStub(QueryStubKind kind, StubConstants constants) {
  return {{kQueryInvokers[static_cast<int32_t>(kind)]}, kind, constants};
}

}  // namespace vond

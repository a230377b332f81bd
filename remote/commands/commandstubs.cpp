#include "commandstubs.h"

#include "enumtables.h"
#include "forwarding.h"
#include "localcommands.h"

namespace vond {
namespace {

// The binding heads its stub, so the stub starts where the binding does.
const StubConstants& ConstantsOf(const BoundSetHandler& binding) {
  return reinterpret_cast<const SetStub&>(binding).constants;
}
const StubConstants& ConstantsOf(const BoundQueryHandler& binding) {
  return reinterpret_cast<const QueryStub&>(binding).constants;
}

const EnumTable* TableOf(const StubConstants& constants) { return &EnumTableAt(constants.table); }

}  // namespace

// Each invoker's body: the arguments unchanged, then the stub's constants.
#define VOND_SET_INVOKER(name, call)                                                                       \
  void InvokeSet##name(const BoundSetHandler& binding, CommandContext& context, DtoList& parameters,      \
                       Driver& driver, CanonicalHead& header, EeInfo& result) {                           \
    [[maybe_unused]] const StubConstants& k = ConstantsOf(binding);                                        \
    call;                                                                                                  \
  }
#define VOND_SET_ARGUMENTS context, parameters, driver, header, result

VOND_SET_INVOKER(Integer, SendIntegerCommand(VOND_SET_ARGUMENTS, k.id, k.suffixCount))
VOND_SET_INVOKER(Real, SendRealCommand(VOND_SET_ARGUMENTS, k.id, k.suffixCount))
VOND_SET_INVOKER(Boolean, SendBooleanCommand(VOND_SET_ARGUMENTS, k.id, k.suffixCount))
VOND_SET_INVOKER(Enum, SendEnumCommand(VOND_SET_ARGUMENTS, k.id, k.suffixCount, TableOf(k)))
VOND_SET_INVOKER(String, SendStringCommand(VOND_SET_ARGUMENTS, k.id, k.suffixCount))
VOND_SET_INVOKER(StringPair, SendStringPairCommand(VOND_SET_ARGUMENTS, k.id))
VOND_SET_INVOKER(StringAndReal, SendStringAndRealCommand(VOND_SET_ARGUMENTS, k.id))
VOND_SET_INVOKER(IntegerRealPair, SendIntegerRealPairCommand(VOND_SET_ARGUMENTS, k.id))
VOND_SET_INVOKER(RealBlock, SendRealBlockCommand(VOND_SET_ARGUMENTS, k.id))
VOND_SET_INVOKER(ByteOrder, SetByteOrder(VOND_SET_ARGUMENTS, k.id, TableOf(k)))
VOND_SET_INVOKER(DataFormat, SetDataFormat(VOND_SET_ARGUMENTS, k.id, TableOf(k)))
VOND_SET_INVOKER(StatusRegister, SetStatusRegister(VOND_SET_ARGUMENTS, k.value))

#undef VOND_SET_ARGUMENTS
#undef VOND_SET_INVOKER

#define VOND_QUERY_INVOKER(name, call)                                                                     \
  void InvokeQuery##name(const BoundQueryHandler& binding, CommandContext& context, DtoList& parameters,  \
                         DtoList& responses, Driver& driver, CanonicalHead& header, EeInfo& result) {     \
    [[maybe_unused]] const StubConstants& k = ConstantsOf(binding);                                        \
    call;                                                                                                  \
  }
#define VOND_QUERY_ARGUMENTS context, parameters, responses, driver, header, result

VOND_QUERY_INVOKER(Integers, QueryIntegers(VOND_QUERY_ARGUMENTS, k.id, k.suffixCount, k.value))
VOND_QUERY_INVOKER(IntegersWithParams, QueryIntegersWithParams(VOND_QUERY_ARGUMENTS, k.id, k.suffixCount, k.value))
VOND_QUERY_INVOKER(HexIntegers, QueryHexIntegers(VOND_QUERY_ARGUMENTS, k.id, k.suffixCount, k.value))
VOND_QUERY_INVOKER(Real, QueryReal(VOND_QUERY_ARGUMENTS, k.id, k.suffixCount))
VOND_QUERY_INVOKER(Boolean, QueryBoolean(VOND_QUERY_ARGUMENTS, k.id, k.suffixCount))
VOND_QUERY_INVOKER(Enum, QueryEnum(VOND_QUERY_ARGUMENTS, k.id, k.suffixCount, TableOf(k)))
VOND_QUERY_INVOKER(String, QueryString(VOND_QUERY_ARGUMENTS, k.id, k.suffixCount))
VOND_QUERY_INVOKER(ArbitraryAscii, QueryArbitraryAscii(VOND_QUERY_ARGUMENTS, k.id, k.suffixCount))
VOND_QUERY_INVOKER(StringList, QueryStringList(VOND_QUERY_ARGUMENTS, k.id))
VOND_QUERY_INVOKER(RealWithString, QueryRealWithString(VOND_QUERY_ARGUMENTS, k.id))
VOND_QUERY_INVOKER(StringWithString, QueryStringWithString(VOND_QUERY_ARGUMENTS, k.id))
VOND_QUERY_INVOKER(RealWithInteger, QueryRealWithInteger(VOND_QUERY_ARGUMENTS, k.id))
VOND_QUERY_INVOKER(RealBlock, QueryRealBlock(VOND_QUERY_ARGUMENTS, k.id))
VOND_QUERY_INVOKER(IntegerBlock, QueryIntegerBlock(VOND_QUERY_ARGUMENTS, k.id))
VOND_QUERY_INVOKER(Fetch, FetchData(VOND_QUERY_ARGUMENTS, k.id, k.value))
VOND_QUERY_INVOKER(FetchWithEnum, FetchDataWithEnum(VOND_QUERY_ARGUMENTS, k.id, TableOf(k), k.value))
VOND_QUERY_INVOKER(FetchWithSuffix, FetchDataWithSuffix(VOND_QUERY_ARGUMENTS, k.id))
VOND_QUERY_INVOKER(ByteOrder, QueryByteOrder(VOND_QUERY_ARGUMENTS, k.id, TableOf(k)))
VOND_QUERY_INVOKER(DataFormat, QueryDataFormat(VOND_QUERY_ARGUMENTS, k.id, TableOf(k)))
VOND_QUERY_INVOKER(StandardEventRegister, QueryStandardEventRegister(VOND_QUERY_ARGUMENTS, k.value))
VOND_QUERY_INVOKER(ConditionRegister, QueryConditionRegister(VOND_QUERY_ARGUMENTS, k.value))
VOND_QUERY_INVOKER(StatusRegister, QueryStatusRegister(VOND_QUERY_ARGUMENTS, k.value))

#undef VOND_QUERY_ARGUMENTS
#undef VOND_QUERY_INVOKER

}  // namespace vond

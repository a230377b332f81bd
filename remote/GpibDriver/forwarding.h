#pragma once

// The generic handlers that carry the instrument's commands to the
// measurement scripts. Each command's stub calls one of them with its
// constants: the command identifier, the number of header suffixes to send
// and, where needed, an enumeration table, a count of answer values or the
// FETCh/READ flag. A handler reads the parsed parameters, sends a request
// through the bridge and turns the answer into response values; on a
// non-zero status it sets that error in the result slot with no detail.

#include <cstdint>

namespace vond {

class CanonicalHead;
class CommandContext;
class Driver;
class DtoList;
class EeInfo;
class EnumTable;

inline constexpr int32_t kMaxRequestIntegers = 16;
// The identifier of [:SENSe]:FREQuency:CENTer, the one setting that takes UP and DOWN.
inline constexpr int32_t kCenterFrequencyId = 2750;
inline constexpr int32_t kMaxStringListTexts = 1024;

// An empty hook for tracing forwarded commands.
void TraceCommand(int32_t id, const CanonicalHead& header, bool query);

// Suffix count 1: the suffix of the last keyword typed with one (else 1);
// count 2: the suffixes of the first two keywords (1 where none is typed);
// any other count collects nothing. Answers the number of values.
int32_t CollectHeaderSuffixes(const CanonicalHead& header, int32_t suffixCount, int32_t* values);

// Sets (and events).
void SendIntegerCommand(CommandContext&, DtoList& parameters, Driver&, CanonicalHead& header, EeInfo& result,
                        int32_t id, int32_t suffixCount);
void SendBooleanCommand(CommandContext&, DtoList& parameters, Driver&, CanonicalHead& header, EeInfo& result,
                        int32_t id, int32_t suffixCount);
void SendRealCommand(CommandContext&, DtoList& parameters, Driver&, CanonicalHead& header, EeInfo& result,
                     int32_t id, int32_t suffixCount);
void SendEnumCommand(CommandContext&, DtoList& parameters, Driver&, CanonicalHead& header, EeInfo& result,
                     int32_t id, int32_t suffixCount, const EnumTable* table);
void SendStringCommand(CommandContext&, DtoList& parameters, Driver&, CanonicalHead& header, EeInfo& result,
                       int32_t id, int32_t suffixCount);
void SendStringPairCommand(CommandContext&, DtoList& parameters, Driver&, CanonicalHead& header,
                           EeInfo& result, int32_t id);
void SendStringAndRealCommand(CommandContext&, DtoList& parameters, Driver&, CanonicalHead& header,
                              EeInfo& result, int32_t id);
void SendRealBlockCommand(CommandContext&, DtoList& parameters, Driver&, CanonicalHead& header, EeInfo& result,
                          int32_t id);
void SendIntegerRealPairCommand(CommandContext&, DtoList& parameters, Driver&, CanonicalHead& header,
                                EeInfo& result, int32_t id);

// Queries.
void QueryIntegers(CommandContext&, DtoList& parameters, DtoList& responses, Driver&, CanonicalHead& header,
                   EeInfo& result, int32_t id, int32_t suffixCount, int32_t n);
void QueryIntegersWithParams(CommandContext&, DtoList& parameters, DtoList& responses, Driver&,
                             CanonicalHead& header, EeInfo& result, int32_t id, int32_t suffixCount, int32_t n);
void QueryHexIntegers(CommandContext&, DtoList& parameters, DtoList& responses, Driver&, CanonicalHead& header,
                      EeInfo& result, int32_t id, int32_t suffixCount, int32_t n);
void QueryBoolean(CommandContext&, DtoList& parameters, DtoList& responses, Driver&, CanonicalHead& header,
                  EeInfo& result, int32_t id, int32_t suffixCount);
void QueryReal(CommandContext&, DtoList& parameters, DtoList& responses, Driver&, CanonicalHead& header,
               EeInfo& result, int32_t id, int32_t suffixCount);
void QueryEnum(CommandContext&, DtoList& parameters, DtoList& responses, Driver&, CanonicalHead& header,
               EeInfo& result, int32_t id, int32_t suffixCount, const EnumTable* table);
void QueryString(CommandContext&, DtoList& parameters, DtoList& responses, Driver&, CanonicalHead& header,
                 EeInfo& result, int32_t id, int32_t suffixCount);
void QueryArbitraryAscii(CommandContext&, DtoList& parameters, DtoList& responses, Driver&,
                         CanonicalHead& header, EeInfo& result, int32_t id, int32_t suffixCount);
void QueryStringList(CommandContext&, DtoList& parameters, DtoList& responses, Driver&, CanonicalHead& header,
                     EeInfo& result, int32_t id);
void QueryRealWithString(CommandContext&, DtoList& parameters, DtoList& responses, Driver&,
                         CanonicalHead& header, EeInfo& result, int32_t id);
void QueryStringWithString(CommandContext&, DtoList& parameters, DtoList& responses, Driver&,
                           CanonicalHead& header, EeInfo& result, int32_t id);
void QueryRealBlock(CommandContext&, DtoList& parameters, DtoList& responses, Driver&, CanonicalHead& header,
                    EeInfo& result, int32_t id);
void QueryIntegerBlock(CommandContext&, DtoList& parameters, DtoList& responses, Driver&,
                       CanonicalHead& header, EeInfo& result, int32_t id);
void QueryRealWithInteger(CommandContext&, DtoList& parameters, DtoList& responses, Driver&,
                          CanonicalHead& header, EeInfo& result, int32_t id);

// FETCh and READ: every item of the QueryResponse becomes a response value.
void FetchData(CommandContext&, DtoList& parameters, DtoList& responses, Driver&, CanonicalHead& header,
               EeInfo& result, int32_t id, int32_t flag);
void FetchDataWithEnum(CommandContext&, DtoList& parameters, DtoList& responses, Driver&, CanonicalHead& header,
                       EeInfo& result, int32_t id, const EnumTable* table, int32_t flag);
void FetchDataWithSuffix(CommandContext&, DtoList& parameters, DtoList& responses, Driver&,
                         CanonicalHead& header, EeInfo& result, int32_t id);

// :FORMat:BORDer and :FORMat[:DATA], held in the server.
void SetByteOrder(CommandContext&, DtoList& parameters, Driver&, CanonicalHead& header, EeInfo& result,
                  int32_t id, const EnumTable* table);
void QueryByteOrder(CommandContext&, DtoList& parameters, DtoList& responses, Driver&, CanonicalHead& header,
                    EeInfo& result, int32_t id, const EnumTable* table);
void SetDataFormat(CommandContext&, DtoList& parameters, Driver&, CanonicalHead& header, EeInfo& result,
                   int32_t id, const EnumTable* table);
void QueryDataFormat(CommandContext&, DtoList& parameters, DtoList& responses, Driver&, CanonicalHead& header,
                     EeInfo& result, int32_t id, const EnumTable* table);

}  // namespace vond

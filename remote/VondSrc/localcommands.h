#pragma once

#include "commandrecord.h"

namespace vond {

// The handlers of the commands that the server answers itself: the IEEE
// 488.2 common status commands, the :STATus registers, the error/event queue
// queries and the version query. They work on the processor's status handler
// and keep no state of their own. Handlers that serve several commands take
// the variant number that the command's stub passes.

// "*CLS": clears the status structure.
void ClearStatus(CommandContext& context, DtoList& parameters, Driver& driver, CanonicalHead& header,
                 EeInfo& result);
// "*ESE" <0..255>.
void SetEventStatusEnable(CommandContext& context, DtoList& parameters, Driver& driver, CanonicalHead& header,
                          EeInfo& result);
// Variant 0 "*SRE" <0..255>; variants 1 to 6 the enable, positive and
// negative transition filters of OPERation and QUEStionable (<0..65535>,
// bit 15 dropped).
void SetStatusRegister(CommandContext& context, DtoList& parameters, Driver& driver, CanonicalHead& header,
                       EeInfo& result, int variant);
// ":STATus:PRESet".
void PresetStatus(CommandContext& context, DtoList& parameters, Driver& driver, CanonicalHead& header,
                  EeInfo& result);

// Variant 0 "*ESE?", variant 1 "*ESR?" (reading clears the register).
void QueryStandardEventRegister(CommandContext& context, DtoList& parameters, DtoList& responses,
                                Driver& driver, CanonicalHead& header, EeInfo& result, int variant);
// Variant 0 "*STB?", 1 the OPERation and 2 the QUEStionable condition.
void QueryConditionRegister(CommandContext& context, DtoList& parameters, DtoList& responses, Driver& driver,
                            CanonicalHead& header, EeInfo& result, int variant);
// Variant 0 "*SRE?"; 1 to 6 the filters that SetStatusRegister sets; 7 and
// 8 the OPERation and QUEStionable event (read and cleared).
void QueryStatusRegister(CommandContext& context, DtoList& parameters, DtoList& responses, Driver& driver,
                         CanonicalHead& header, EeInfo& result, int variant);
// "*TST?": always 0.
void QuerySelfTest(CommandContext& context, DtoList& parameters, DtoList& responses, Driver& driver,
                   CanonicalHead& header, EeInfo& result);

// ":SYSTem:ERRor[:NEXT]?": the oldest entry's code and text.
void QueryNextError(CommandContext& context, DtoList& parameters, DtoList& responses, Driver& driver,
                    CanonicalHead& header, EeInfo& result);
// ":SYSTem:ERRor:ALL?": code and text of every entry, oldest first.
void QueryAllErrors(CommandContext& context, DtoList& parameters, DtoList& responses, Driver& driver,
                    CanonicalHead& header, EeInfo& result);
// ":SYSTem:ERRor:CODE[:NEXT]?".
void QueryNextErrorCode(CommandContext& context, DtoList& parameters, DtoList& responses, Driver& driver,
                        CanonicalHead& header, EeInfo& result);
// ":SYSTem:ERRor:CODE:ALL?".
void QueryAllErrorCodes(CommandContext& context, DtoList& parameters, DtoList& responses, Driver& driver,
                        CanonicalHead& header, EeInfo& result);
// ":SYSTem:ERRor:COUNt?": the number of entries, none popped.
void QueryErrorCount(CommandContext& context, DtoList& parameters, DtoList& responses, Driver& driver,
                     CanonicalHead& header, EeInfo& result);
// ":SYSTem:VERSion?": the SCPI version, "1999.0", as arbitrary ASCII data.
void QuerySystemVersion(CommandContext& context, DtoList& parameters, DtoList& responses, Driver& driver,
                        CanonicalHead& header, EeInfo& result);

}  // namespace vond

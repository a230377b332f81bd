#pragma once

// The integer constants the application modules carry, one table per family
// in the order the modules add them.

#include <string>
#include <utility>
#include <vector>

namespace tavik {

using ConstantRows = std::vector<std::pair<std::string, long>>;

ConstantRows ObjectIdConstants();       // OID_*
ConstantRows ErrorNumberConstants();    // ERR_* (the SCPI error list)
ConstantRows KeyCodeConstants();        // KEY_*
ConstantRows ColorConstants();          // COLOR_*
ConstantRows ConnectModeConstants();    // GPIB_CONNECT_MODE_*
ConstantRows StartupStateConstants();   // STARTUP_STATE_*
ConstantRows XyTimeConstants();         // MAX_*, SYMBOL_*

// measexe's constants: the six families above in that order.
ConstantRows MeasexeConstants();

// The redraw reasons each view module carries: 8 for measColor, 9 for
// measTime, 13 for measWave.
ConstantRows ColorReasonConstants();
ConstantRows TimeReasonConstants();
ConstantRows WaveReasonConstants();

}  // namespace tavik

// The engine's rows: those of the general demodulation library less
// "1/2PI_BPSK", the multi-level FSK rows and "NONE".

#include "ModulationTable.h"

#include "DemodConstants.h"

namespace Sorrel {

// Rows are matched by exact name and the header declares the array without a size, so the closing
// null-name row is what marks the end for code elsewhere; new rows go before it. Class bits
// combine, as in MSK with fsp::kFspRotated, so a class is tested with a mask, not by equality.
// OQPSK has no class bits and is told apart by its 1 in the seventh column. Including the header
// also gives this const array external linkage.
const ModulationTableRow kModulationTable[] = {
    {"QPSK", fsp::kFspPsk, 4, 0, kPi / 400, 0.2, 0, 0},
    {"8PSK", fsp::kFspPsk, 8, 0, kPi / 800, 0.2, 0, 0},
    {"1/4PI_QPSK", fsp::kFspRotated | fsp::kFspPsk, 8, 0, kPi / 400, 0.2, 0, 0},
    {"BPSK", fsp::kFspPsk, 2, 0, kPi / 400, 0.2, 0, 0},
    {"OQPSK", 0, 0, 0, 0.0, 0.0, 1, 0},
    {"QAM", fsp::kFspQam, 12, 2, kPi / 800, 0.1, 0, 0},
    {"16QAM", fsp::kFspQam, 12, 2, kPi / 800, 0.1, 0, 0},
    {"32QAM", fsp::kFspQam, 28, 3, kPi / 800, 0.06, 0, 0},
    {"64QAM", fsp::kFspQam, 52, 4, kPi / 800, 0.04, 0, 0},
    {"128QAM", fsp::kFspQam, 108, 6, kPi / 1600, 0.02, 0, 0},
    {"256QAM", fsp::kFspQam, 228, 8, kPi / 1600, 0.01, 0, 0},
    {"MSK", fsp::kFspRotated | fsp::kFspMsk, 4, 0, kPi / 400, 0.2, 0, 0},
    {"GMSK", fsp::kFspRotated | fsp::kFspGmsk, 4, 0, kPi / 400, 0.2, 0, 0},
    {"GMSK_HP", fsp::kFspRotated | fsp::kFspGmsk, 4, 0, kPi / 400, 0.2, 0, 0},
    {"GFSK", fsp::kFspFsk, 2, 0, 0.0, 0.2, 0, 0},
    {"FSK", fsp::kFspFsk, 2, 0, 0.0, 0.2, 0, 0},
    {"ASK", fsp::kFspAsk, 0, 2, 0.0, 0.0, 0, 0},
    {nullptr, 0, 0, 0, 0.0, 0.0, 0, 0},
};

}  // namespace Sorrel

// The library's rows: the demodulation engine's and "1/2PI_BPSK", the
// multi-level FSK rows and "NONE"; offset QPSK calls its analysis here.

#include "modulation_table.h"

#include <numbers>

#include "demod_handover.h"

namespace fsp {

namespace {
constexpr double kStep400 = std::numbers::pi / 400;
constexpr double kStep800 = std::numbers::pi / 800;
constexpr double kStep1600 = std::numbers::pi / 1600;
}  // namespace

// "QAM" and "16QAM", "GMSK" and "GMSK_HP", "GFSK" and "FSK" are the same
// rows under two names.
const FspModulationEntry kFspModulationTable[] = {
    {"QPSK", kFspPsk, 4, 0, kStep400, 0.2, nullptr, 0},
    {"8PSK", kFspPsk, 8, 0, kStep800, 0.2, nullptr, 0},
    {"1/4PI_QPSK", kFspRotated | kFspPsk, 8, 0, kStep400, 0.2, nullptr, 0},
    {"BPSK", kFspPsk, 2, 0, kStep400, 0.2, nullptr, 0},
    {"1/2PI_BPSK", kFspRotated | kFspPsk, 4, 0, kStep400, 0.2, nullptr, 0},
    {"OQPSK", 0, 0, 0, 0.0, 0.0, fspAnalyzeOffsetQpsk, 0},
    {"QAM", kFspQam, 12, 2, kStep800, 0.1, nullptr, 0},
    {"16QAM", kFspQam, 12, 2, kStep800, 0.1, nullptr, 0},
    {"32QAM", kFspQam, 28, 3, kStep800, 0.06, nullptr, 0},
    {"64QAM", kFspQam, 52, 4, kStep800, 0.04, nullptr, 0},
    {"128QAM", kFspQam, 108, 6, kStep1600, 0.02, nullptr, 0},
    {"256QAM", kFspQam, 228, 8, kStep1600, 0.01, nullptr, 0},
    {"MSK", kFspRotated | kFspMsk, 4, 0, kStep400, 0.2, nullptr, 0},
    {"GMSK", kFspRotated | kFspGmsk, 4, 0, kStep400, 0.2, nullptr, 0},
    {"GMSK_HP", kFspRotated | kFspGmsk, 4, 0, kStep400, 0.2, nullptr, 0},
    {"GFSK", kFspFsk, 2, 0, 0.0, 0.2, nullptr, 0},
    {"FSK", kFspFsk, 2, 0, 0.0, 0.2, nullptr, 0},
    {"4FSK", kFspFsk, 4, 0, 0.0, 0.2, nullptr, 0},
    {"8FSK", kFspFsk, 8, 0, 0.0, 0.2, nullptr, 0},
    {"16FSK", kFspFsk, 16, 0, 0.0, 0.2, nullptr, 0},
    {"ASK", kFspAsk, 0, 2, 0.0, 0.0, nullptr, 0},
    {"NONE", 0, 0, 0, 0.0, 0.0, nullptr, 0},
    {nullptr, 0, 0, 0, 0.0, 0.0, nullptr, 0},
};

}  // namespace fsp

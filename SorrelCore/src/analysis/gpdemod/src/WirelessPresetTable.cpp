/*
 * Lists the wireless presets, each row joining a modulation type to its numeric settings, its two
 * filters and, where there is one, a symbol map and a sync sequence. Only the MSK row carries
 * those two; the null map in the others makes PresetStdMap leave the decoder's map alone.
 */
#include "sorrel/GPDemodTypes.h"

namespace Sorrel {

namespace {

// GSM: the two-symbol map of its differential encoding and training
// sequence code 0.
constexpr short kGsmMap[] = {1, 0};
// 26 bits, of which the last ten repeat the first ten.
constexpr short kGsmTsc0[] = {0, 0, 1, 0, 0, 1, 0, 1, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 0, 1, 1, 1};
// Computed from the array, so the length in the preset row follows any change to the sequence.
constexpr int kGsmTsc0Length = static_cast<int>(sizeof(kGsmTsc0) / sizeof(kGsmTsc0[0]));

}  // namespace

// The fields are filled by position, so their order must match the struct. The WS_END row closes
// the table; new rows go before it.
const GPPresetTag WirelessPresetTable[] = {
    {WS_QPSK_1M2288, GP_QPSK, 0, 0, 1228800.0, 200, FILTER_NONE, 0.0f, FILTER_NONE, 0.0f, nullptr, nullptr, 0, 0, 0},
    {WS_OQPSK_1M2288, GP_OQPSK, 0, 0, 1228800.0, 200, FILTER_NONE, 0.0f, FILTER_NONE, 0.0f, nullptr, nullptr, 0, 0, 0},
    {WS_QPSK_3M84, GP_QPSK, 0, 0, 3840000.0, 200, ROOT_NYQUIST, 0.22f, NYQUIST, 0.22f, nullptr, nullptr, 0, 0, 0},
    {WS_MSK_270K833, GP_MSK, 2, 0, 270833.33, 148, FILTER_NONE, 0.0f, GAUSSIAN, 0.3f, kGsmMap, kGsmTsc0,
     kGsmTsc0Length, 0, 0},
    {WS_QPSK_192K, GP_QPSK, 0, 0, 192000.0, 111, ROOT_NYQUIST, 0.5f, NYQUIST, 0.5f, nullptr, nullptr, 0, 0, 0},
    {WS_GFSK_1M, GP_GFSK, 0, 0, 1000000.0, 320, FILTER_NONE, 0.0f, GAUSSIAN, 0.6f, nullptr, nullptr, 0, 0, 0},
    {WS_4FSK_4K8, GP_4FSK, 0, 0, 4800.0, 200, RECTANGULAR, 0.0f, NYQUIST, 0.22f, nullptr, nullptr, 0, 0, 0},
    {WS_PI4DQPSK_9K6, GP_PI4_DQPSK, 0, 0, 9600.0, 231, ROOT_NYQUIST, 0.4f, NYQUIST, 0.4f, nullptr, nullptr, 0, 0, 0},
    {WS_8PSK_10K5, GP_8PSK, 0, 0, 10500.0, 315, FILTER_NONE, 0.0f, NYQUIST, 0.6f, nullptr, nullptr, 0, 0, 0},
    {WS_16QAM_6K9, GP_16QAM, 0, 0, 6900.0, 800, ROOT_NYQUIST, 0.15f, NYQUIST, 0.15f, nullptr, nullptr, 0, 0, 0},
    {WS_32QAM_6K9, GP_32QAM, 0, 0, 6900.0, 800, ROOT_NYQUIST, 0.15f, NYQUIST, 0.15f, nullptr, nullptr, 0, 0, 0},
    {WS_64QAM_6K9, GP_64QAM, 0, 0, 6900.0, 800, ROOT_NYQUIST, 0.15f, NYQUIST, 0.15f, nullptr, nullptr, 0, 0, 0},
    {WS_END, 0, 0, 0, 0.0, 0, FILTER_NONE, 0.0f, FILTER_NONE, 0.0f, nullptr, nullptr, 0, 0, 0},
};

}  // namespace Sorrel

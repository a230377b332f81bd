#pragma once

// The segment record of the WLAN analyses: one record per preamble part,
// header, training field, OFDM symbol or run of DSSS/CCK/PBCC symbols, with
// its place in the record, its kind (signal type), its packet, its measured
// and ideal samples and its decisions. In memory the record holds real
// pointers; its 176-byte file form is written field by field.
// Also the packet header state that the span iterator and the receivers
// share, and the signal-type classes.

#include <cstdint>

namespace fsp::wlan {

// Signal types (internal codes).
enum WlanSignalType : int32_t {
  kDsssLongPreamble = 1,
  kDsssShortPreamble = 2,
  kOfdmShortTraining = 3,
  kOfdmLongTraining = 4,
  kDsssLongHeader = 5,
  kDsssShortHeader = 6,
  kOfdmSignal = 7,
  kDsss1M = 8,
  kDsss2M = 9,
  kCck5_5M = 10,
  kCck11M = 11,
  kPbcc5_5M = 12,
  kPbcc11M = 13,
  kPbcc22M = 14,
  kPbcc33M = 15,
  kOfdmData6M = 16,
  kOfdmData54M = 23,
  kHtShortTraining = 24,
  kHtFirstLongTraining = 25,
  kHtLongTraining = 26,
  kHtSig1 = 27,
  kHtSig2 = 28,
  kSignalTypeCount = 29,
};

// Packet format: 3 = none (every segment starts so; DSSS packets stay so).
constexpr int32_t kPacketFormatNone = 3;

struct WlanSegment {
  int32_t rxAntenna;          // 0-based; -1 where not per antenna
  int32_t txStream;           // 0-based; -1 for all
  int32_t number;             // creation order; the measurement segment number once listed
  int32_t measurementPacket;  // measurement packet number
  int32_t packet;             // packet number from the packet numbering
  int32_t packetFormat;
  int32_t packetMode;         // 0..8, -1 none
  int32_t giLength;           // in 40 MHz samples: 32 long, 16 short, -1 none
  int32_t signalType;
  int32_t mcs;                // -1 legacy/none
  int32_t spatialMapping;     // -1 none
  int32_t unused;
  double timeBase;            // samples per chip (DSSS/CCK/PBCC) or per 40 MHz period (OFDM)
  double start;               // input samples
  double length;              // input samples
  double phase;               // carrier phase at the start, radians
  double phaseIncrement;      // radians per time-base unit
  double referenceAmplitude;  // RMS of the measured symbols
  double chipRms;             // RMS of the measured chips or time signal
  double originI, originQ;    // mean of measured minus ideal
  int32_t firstCount;         // N: symbols or tones
  double* measuredI;
  double* measuredQ;
  double* idealI;
  double* idealQ;
  int32_t secondCount;        // M: chips or time samples
  double* chipMeasuredI;
  double* chipMeasuredQ;
  double* chipIdealI;
  double* chipIdealQ;
  int32_t codeCount;          // B
  int8_t* codes;              // null when B = 0
  WlanSegment* next;          // start order
  WlanSegment* previous;
};

// The packet header state: the modulation expected next and what the
// header told about the payload.
struct WlanPacketState {
  int32_t expectedType;     // 0 none
  int32_t fallbackType;     // the default modulation type (0 or 8..23)
  int32_t ofdmDataType;
  int32_t packetMode;
  int32_t giLength;
  int32_t packetFormat;
  int32_t remainingSymbols; // -1 when no length is known
  int32_t signalField;      // DSSS header SIGNAL (rate in 100 kbit/s)
  int32_t serviceField;
  int32_t lengthField;      // LENGTH (microseconds), then a symbol count
  int32_t crcField;
  int32_t mcs;
  int32_t spatialStreams;
  int32_t stbc;
  int32_t expectedLongTrainings;
  int32_t autoDetect;
  WlanSegment* currentSegment;
};

// Types 1..6 and 24..26.
constexpr bool IsPreambleClass(int32_t t) { return (t >= 1 && t <= 6) || (t >= 24 && t <= 26); }
// Types 3, 4, 24, 25.
constexpr bool IsOfdmTraining(int32_t t) { return t == 3 || t == 4 || t == 24 || t == 25; }
constexpr bool IsDsssHeader(int32_t t) { return t == kDsssLongHeader || t == kDsssShortHeader; }
// Types 3, 4, 7, 16..28.
constexpr bool IsOfdmType(int32_t t) { return t == 3 || t == 4 || t == 7 || (t >= 16 && t <= 28); }

}  // namespace fsp::wlan

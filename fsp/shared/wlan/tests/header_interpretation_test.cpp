// DSSS header interpretation as one table: the expected type from the rate
// and SERVICE bits, and the symbol count from the octet count that the
// LENGTH field gives, floor(rate x LENGTH / 8) less the length-extension
// bits, at the modulation's bits per symbol.

#include <gtest/gtest.h>

#include "fsp/shared/wlan/header_interpretation.h"

namespace header_interpretation_test {

using namespace fsp::wlan;

struct Row {
  int32_t signal, service, length, standard;
  int32_t type;
  // The octet count's rate in 0.5 Mbit/s and its extension bits, and the
  // symbols per octet (x2, for the half-bit PBCC 5.5 symbols: 16 per octet).
  int32_t halfMbps;
  int32_t extension;
  int32_t symbolsPerOctet;  // 0: the LENGTH itself (1 and 2 Mbit/s: one symbol per microsecond)
};

int32_t Expected(const Row& r) {
  if (r.symbolsPerOctet == 0) return r.length;
  return r.symbolsPerOctet * (r.halfMbps * r.length / 16 - r.extension);
}

TEST(WlanHeaderInterpretationTest, RatesAndServiceBits) {
  const Row rows[] = {
      {10, 0, 300, 'n', kDsss1M, 2, 0, 0},
      {20, 0, 300, 'n', kDsss2M, 4, 0, 0},
      {20, 1, 300, 'n', kOfdmLongTraining, 4, 0, 0},  // OFDM payload after a DSSS header
      {20, 1, 300, 'b', kDsss2M, 4, 0, 0},
      {55, 0, 100, 'n', kCck5_5M, 11, 0, 2},        // 4 bits per symbol
      {55, 8, 100, 'n', kPbcc5_5M, 11, 0, 16},      // 0.5 bit per symbol
      {110, 0, 100, 'n', kCck11M, 22, 0, 1},        // 137 symbols
      {110, 0x80, 100, 'n', kCck11M, 22, 1, 1},     // 136 with the extension bit
      {110, 0x08, 100, 'g', kPbcc11M, 22, 0, 8},
      {110, 0x88, 100, 'g', kPbcc11M, 22, 1, 8},
      {220, 0, 50, 'g', kPbcc22M, 44, 0, 4},
      {220, 0xC0, 50, 'g', kPbcc22M, 44, 3, 4},
      {33, 0, 40, 'g', kPbcc33M, 66, 0, 4},
      {33, 0xE0, 40, 'g', kPbcc33M, 66, 7, 4},
      {33, 0x20, 40, 'g', kPbcc33M, 66, 4, 4},
  };
  for (const Row& r : rows) {
    WlanSegment header{};
    header.signalType = kDsssLongHeader;
    WlanPacketState state{};
    state.fallbackType = kOfdmData6M;
    state.signalField = r.signal;
    state.serviceField = r.service;
    state.lengthField = r.length;
    InterpretHeader(&header, state, r.standard);
    EXPECT_EQ(state.expectedType, r.type) << r.signal << " " << r.service;
    EXPECT_EQ(state.lengthField, Expected(r)) << r.signal << " " << r.service;
    EXPECT_EQ(state.remainingSymbols, Expected(r)) << r.signal << " " << r.service;
  }
}

TEST(WlanHeaderInterpretationTest, TheIssueExamples) {
  WlanSegment header{};
  header.signalType = kDsssShortHeader;
  WlanPacketState state{};
  state.signalField = 110;
  state.lengthField = 100;
  InterpretHeader(&header, state, 'n');
  EXPECT_EQ(state.expectedType, 11);
  EXPECT_EQ(state.lengthField, 137);
  state.serviceField = 0x80;
  state.lengthField = 100;
  InterpretHeader(&header, state, 'n');
  EXPECT_EQ(state.lengthField, 136);
}

TEST(WlanHeaderInterpretationTest, FallbackCases) {
  WlanPacketState state{};
  state.fallbackType = kDsss2M;
  state.remainingSymbols = 77;
  state.signalField = 60;  // no such rate
  state.lengthField = 100;
  WlanSegment header{};
  header.signalType = kDsssLongHeader;
  InterpretHeader(&header, state, 'n');
  EXPECT_EQ(state.expectedType, kDsss2M);
  EXPECT_EQ(state.lengthField, -1);
  EXPECT_EQ(state.remainingSymbols, -1);

  state = WlanPacketState{};
  state.fallbackType = kCck11M;
  state.remainingSymbols = 77;
  state.lengthField = 100;
  InterpretHeader(nullptr, state, 'n');
  EXPECT_EQ(state.expectedType, kCck11M);
  EXPECT_EQ(state.lengthField, -1);
  EXPECT_EQ(state.remainingSymbols, 77);

  state.lengthField = 100;
  state.expectedType = 0;
  WlanSegment other{};
  other.signalType = kOfdmSignal;
  InterpretHeader(&other, state, 'n');
  EXPECT_EQ(state.expectedType, kCck11M);
  EXPECT_EQ(state.lengthField, 100);
}

}  // namespace header_interpretation_test

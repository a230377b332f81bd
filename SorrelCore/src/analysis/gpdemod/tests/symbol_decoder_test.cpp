#include "gpdemod_test_access.h"
#include "sorrel/GPDemodSymbolDecoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

namespace Sorrel::symbol_decoder_test {
namespace {

using Points = std::vector<std::complex<double>>;
constexpr double kPi = std::numbers::pi;

VecInt16 Ints(const std::vector<int>& values) {
  VecInt16 v;
  v.Create(static_cast<int>(values.size()));
  for (int i = 0; i < v.GetSize(); ++i) v[i] = static_cast<short>(values[i]);
  return v;
}

std::vector<int> Values(const VecInt16& v) {
  std::vector<int> out;
  for (int i = 0; i < v.GetSize(); ++i) out.push_back(v[i]);
  return out;
}

VecCplx32 Cplx(const Points& points) { return ToCplx32(points); }

GPDemodSymbolDecoder DecoderFor(GPModulationTypeTag type) {
  GPDemodSymbolDecoder d;
  d.SetDefaultMap(type);
  d.SetAttributes(type);
  return d;
}

GPDemodResults Decode(GPDemodSymbolDecoder& d, GPModulationTypeTag type, const Points& points,
                      float amplitude = 1.0f) {
  GPDemodResults r;
  r.symbolAmplitude = amplitude;
  VecCplx32 in = Cplx(points), ref = Cplx(points);
  d.Decode(r, in, ref, type);
  return r;
}

// The centre of grid cell (col, row from the top) of an L x L QAM decision
// grid at amplitude 1.
std::complex<double> QamPoint(int l, int col, int row) {
  const double s = (l == 6 ? 0.2 : 1.0 / (l - 1)) * std::sqrt(2.0);
  return {(col - l / 2.0 + 0.5) * s, (l - 1 - row - l / 2.0 + 0.5) * s};
}

// ---- decisions through the default maps -------------------------------

TEST(SymbolDecoder, PskSectorsDecodeThroughTheDefaultMaps) {
  struct Case {
    GPModulationTypeTag type;
    std::vector<double> phases;
    std::vector<int> expected;
  };
  const std::vector<Case> cases = {
      {GP_QPSK, {kPi / 4, 3 * kPi / 4, 5 * kPi / 4, 7 * kPi / 4}, {3, 1, 0, 2}},
      {GP_OQPSK, {kPi / 4, 3 * kPi / 4, 5 * kPi / 4, 7 * kPi / 4}, {3, 1, 0, 2}},
      {GP_8PSK, {0, kPi / 4, kPi / 2, 3 * kPi / 4, kPi, -3 * kPi / 4, -kPi / 2, -kPi / 4}, {0, 1, 3, 2, 6, 7, 5, 4}},
      {GP_BPSK, {0.1, kPi - 0.1, kPi / 2, -kPi / 2}, {0, 1, 1, 0}},
  };
  for (const Case& c : cases) {
    GPDemodSymbolDecoder d = DecoderFor(c.type);
    Points points;
    for (double p : c.phases) points.push_back(std::polar(1.0, p));
    const GPDemodResults r = Decode(d, c.type, points);
    EXPECT_EQ(Values(r.symbols), c.expected) << "type " << c.type;
    EXPECT_EQ(r.syncIndex, -1);
  }
}

TEST(SymbolDecoder, BpskHalfPiBoundariesAreExact) {
  GPDemodSymbolDecoder d = DecoderFor(GP_BPSK);
  // atan2 gives exactly -pi/2 and +pi/2 in single precision for these.
  const GPDemodResults r = Decode(d, GP_BPSK, {{0.0, -1.0}, {0.0, 1.0}});
  EXPECT_EQ(Values(r.symbols), (std::vector<int>{0, 1}));
}

TEST(SymbolDecoder, QamGridsDecodeThroughTheDefaultMaps) {
  struct Cell {
    int col, row, expected;
  };
  struct Case {
    GPModulationTypeTag type;
    int l;
    std::vector<Cell> cells;
  };
  const std::vector<Case> cases = {
      {GP_16QAM, 4, {{0, 0, 3}, {3, 0, 0}, {0, 3, 15}, {3, 3, 12}, {1, 2, 10}}},
      {GP_32QAM, 6, {{1, 0, 3}, {4, 0, 0}, {0, 1, 9}, {5, 4, 22}, {1, 5, 31}, {4, 5, 28}, {2, 3, 19}}},
      {GP_64QAM, 8, {{0, 0, 7}, {7, 7, 56}, {3, 5, 44}}},
      {GP_256QAM, 16, {{0, 0, 239}, {15, 0, 255}, {8, 7, 0}, {0, 15, 238}, {15, 15, 254}, {9, 8, 19}}},
  };
  for (const Case& c : cases) {
    GPDemodSymbolDecoder d = DecoderFor(c.type);
    Points points;
    std::vector<int> expected;
    for (const Cell& cell : c.cells) {
      points.push_back(QamPoint(c.l, cell.col, cell.row));
      expected.push_back(cell.expected);
    }
    EXPECT_EQ(Values(Decode(d, c.type, points).symbols), expected) << "type " << c.type;
  }
}

TEST(SymbolDecoder, ThirtyTwoQamCornersFallToTheirNeighbours) {
  GPDemodSymbolDecoder d = DecoderFor(GP_32QAM);
  const Points corners = {QamPoint(6, 0, 0), QamPoint(6, 5, 0), QamPoint(6, 0, 5), QamPoint(6, 5, 5)};
  EXPECT_EQ(Values(Decode(d, GP_32QAM, corners).symbols), (std::vector<int>{3, 0, 31, 28}));
}

TEST(SymbolDecoder, PointsOutsideTheGridClampToTheEdge) {
  GPDemodSymbolDecoder d = DecoderFor(GP_16QAM);
  EXPECT_EQ(Values(Decode(d, GP_16QAM, {{-1e9, 1e9}, {1e9, -1e9}}).symbols), (std::vector<int>{3, 12}));
}

TEST(SymbolDecoder, MskAndFskDecisionsGiveOneValueLessThanPoints) {
  GPDemodSymbolDecoder msk = DecoderFor(GP_MSK);
  // Phase steps +90, -90, +90 degrees.
  const GPDemodResults m = Decode(msk, GP_MSK, {{1, 0}, {0, 1}, {1, 0}, {0, 1}});
  EXPECT_EQ(Values(m.symbols), (std::vector<int>{1, 0, 1}));
  // Across the +-pi seam: from 170 to -170 degrees is a positive step.
  const GPDemodResults seam =
      Decode(msk, GP_MSK, {std::polar(1.0, 170 * kPi / 180), std::polar(1.0, -170 * kPi / 180)});
  EXPECT_EQ(Values(seam.symbols), (std::vector<int>{1}));

  GPDemodSymbolDecoder fsk = DecoderFor(GP_FSK);
  const GPDemodResults f = Decode(fsk, GP_FSK, {{-1, 0}, {1, 0}, {0, 0}, {-1, 0}});
  EXPECT_EQ(Values(f.symbols), (std::vector<int>{1, 0, 0}));
}

TEST(SymbolDecoder, Pi4DqpskDecodesThePhaseSteps) {
  // Steps of pi/4 + k pi/2 between symbols; after removing the pi/4 turn and
  // differencing, step k lands in sector k of the default map {0, 1, 3, 2}.
  GPDemodSymbolDecoder d = DecoderFor(GP_PI4_DQPSK);
  const std::vector<int> steps = {0, 1, 2, 3, 1, 1};
  Points points = {std::polar(1.0, 0.3)};
  for (int k : steps) points.push_back(points.back() * std::polar(1.0, kPi / 4 + k * kPi / 2));
  const GPDemodResults r = Decode(d, GP_PI4_DQPSK, points);
  EXPECT_EQ(Values(r.symbols), (std::vector<int>{0, 1, 3, 2, 1, 1}));
}

TEST(SymbolDecoder, D8pskDecodesThePhaseSteps) {
  GPDemodSymbolDecoder d = DecoderFor(GP_D8PSK);
  const std::vector<int> steps = {0, 1, 2, 3, 4, 5, 6, 7};
  Points points = {std::polar(1.0, -0.7)};
  for (int k : steps) points.push_back(points.back() * std::polar(1.0, k * kPi / 4));
  EXPECT_EQ(Values(Decode(d, GP_D8PSK, points).symbols), (std::vector<int>{0, 1, 3, 2, 6, 7, 5, 4}));
}

// ---- sync search under turns of the constellation -----------------------

struct TurnCase {
  GPModulationTypeTag type;
  int turns;        // quarter turns (QAM) or sector turns (PSK) of the received points
  double turnStep;  // radians per turn
};

class SyncAfterTurns : public ::testing::TestWithParam<TurnCase> {};

TEST_P(SyncAfterTurns, FindsIndexPhaseAndRestoresTheSymbols) {
  const TurnCase c = GetParam();
  // Transmitted points: random positions with the sync word placed at 37.
  std::mt19937 rng(11);
  Points tx;
  if (c.type == GP_QPSK) {
    for (int i = 0; i < 100; ++i) tx.push_back(std::polar(1.0, kPi / 4 + (rng() % 4) * kPi / 2));
  } else {
    const int l = c.type == GP_16QAM ? 4 : 6;
    for (int i = 0; i < 100; ++i) {
      int col = static_cast<int>(rng() % l), row = static_cast<int>(rng() % l);
      if (l == 6 && (row == 0 || row == 5) && (col == 0 || col == 5)) col = 2;
      tx.push_back(QamPoint(l, col, row));
    }
  }
  GPDemodSymbolDecoder plain = DecoderFor(c.type);
  const std::vector<int> txValues = Values(Decode(plain, c.type, tx).symbols);
  const std::vector<int> sync(txValues.begin() + 37, txValues.begin() + 49);
  // The word must occur only at 37 in every turn for the index to be exact.
  Points rx;
  for (const auto& p : tx) rx.push_back(p * std::polar(1.0, -c.turns * c.turnStep));

  GPDemodSymbolDecoder d = DecoderFor(c.type);
  d.SetSyncSymbolSequence(Ints(sync));
  GPDemodResults r;
  r.symbolAmplitude = 1.0f;
  VecCplx32 in = Cplx(rx), ref = Cplx(rx);
  r.measIQ = Cplx(rx);
  d.Decode(r, in, ref, c.type);
  EXPECT_EQ(r.syncIndex, 37);
  EXPECT_FLOAT_EQ(r.syncPhase, static_cast<float>(c.turns * c.turnStep));
  EXPECT_EQ(Values(r.symbols), txValues);
  for (int i = 0; i < in.GetSize(); ++i) {
    EXPECT_NEAR(in[i].re, tx[i].real(), 1e-5);
    EXPECT_NEAR(in[i].im, tx[i].imag(), 1e-5);
    EXPECT_NEAR(r.measIQ[i].re, tx[i].real(), 1e-5);
  }
}

INSTANTIATE_TEST_SUITE_P(Turns, SyncAfterTurns,
                         ::testing::Values(TurnCase{GP_QPSK, 0, kPi / 2}, TurnCase{GP_QPSK, 2, kPi / 2},
                                           TurnCase{GP_QPSK, 3, kPi / 2}, TurnCase{GP_16QAM, 1, kPi / 2},
                                           TurnCase{GP_16QAM, 3, kPi / 2}, TurnCase{GP_32QAM, 2, kPi / 2},
                                           TurnCase{GP_32QAM, 1, kPi / 2}));

TEST(SymbolDecoder, SearchAllFindsOverlappingMatchesUnderEveryTurn) {
  GPDemodSymbolDecoder d = DecoderFor(GP_QPSK);
  VecInt16 rotations, positions;
  // QPSK map {3, 1, 0, 2}: two forward turns convert 0 to 3.
  const int n = d.SearchAll(rotations, positions, Ints({0, 0, 0, 3, 3}), Ints({0, 0}), GP_QPSK);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(Values(rotations), (std::vector<int>{0, 0, 2}));
  EXPECT_EQ(Values(positions), (std::vector<int>{0, 1, 3}));
}

TEST(SymbolDecoder, SearchAllReportsNoPositionBeyondSixteenBits) {
  // A long block with the word at 100, at 32767 (the last 16-bit position)
  // and after 40000 symbols: the last one is left out, never wrapped.
  GPDemodSymbolDecoder d = DecoderFor(GP_QPSK);
  // Alternating values: two equal ones follow each other only in the word.
  std::vector<int> data(50000);
  for (size_t k = 0; k < data.size(); ++k) data[k] = 1 + static_cast<int>(k % 2);
  for (int at : {100, 32767, 40000}) data[at] = data[at + 1] = 0;
  VecInt16 rotations, positions;
  EXPECT_EQ(d.SearchAll(rotations, positions, Ints(data), Ints({0, 0}), GP_QPSK), 2);
  EXPECT_EQ(Values(rotations), (std::vector<int>{0, 0}));
  EXPECT_EQ(Values(positions), (std::vector<int>{100, 32767}));
}

TEST(SymbolDecoder, SearchOnceBounds) {
  EXPECT_EQ(GPDemodTestAccess::SearchOnce(0, Ints({1, 2}), Ints({1, 2, 3})), -1);
  EXPECT_EQ(GPDemodTestAccess::SearchOnce(2, Ints({1, 2, 1, 2}), Ints({1, 2})), 2);
  EXPECT_EQ(GPDemodTestAccess::SearchOnce(3, Ints({1, 2, 1, 2}), Ints({1, 2})), -1);
  EXPECT_EQ(GPDemodTestAccess::SearchOnce(1, Ints({1, 2}), Ints({})), 1);
}

TEST(SymbolDecoder, OffsetQpskSyncInTheSecondStreamSwapsTheStreams) {
  // Points whose staggered pairs (Re of k + 1, Im of k) carry other values.
  const Points points = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}, {1, 1}, {1, 1}, {-1, -1}};
  GPDemodSymbolDecoder plain = DecoderFor(GP_OQPSK);
  const GPDemodResults first = Decode(plain, GP_OQPSK, points);
  ASSERT_EQ(first.symbols.GetSize(), 7);
  ASSERT_EQ(first.symbols2.GetSize(), 6);
  const std::vector<int> second = Values(first.symbols2);
  ASSERT_EQ(second, (std::vector<int>{1, 1, 2, 2, 3, 1}));

  GPDemodSymbolDecoder d = DecoderFor(GP_OQPSK);
  d.SetSyncSymbolSequence(Ints({2, 2, 3, 1}));  // absent from the first stream under every turn
  const GPDemodResults r = Decode(d, GP_OQPSK, points);
  EXPECT_EQ(r.syncIndex, 2);
  EXPECT_EQ(r.syncIndex2, -1);
  EXPECT_EQ(Values(r.symbols), second);
  EXPECT_EQ(Values(r.symbols2), Values(first.symbols));
}

// ---- differential data decoding -----------------------------------------

TEST(SymbolDecoder, DifferentialDataDecodingMatchesTheCumulativeXor) {
  // Expected: numpy.bitwise_xor.accumulate([initial] + in).
  const VecInt16 in = Ints({1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 0, 1, 0, 0, 0});
  const std::vector<std::vector<int>> expected = {
      {0, 1, 0, 1, 0, 1, 0, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0, 0, 1, 1, 1, 0, 0, 0, 0},
      {1, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 1, 1, 1}};
  for (int initial = 0; initial <= 1; ++initial) {
    VecInt16 out;
    GPDemodTestAccess::DifferentialDataDecoder(out, in, initial);
    EXPECT_EQ(Values(out), expected[initial]);
  }
}

TEST(SymbolDecoder, DataSyncFoundWithInitialOneReturnsTheDecodedData) {
  // MSK steps +,-,+,+,-: decided {1, 0, 1, 1, 0}; decoded with initial 1:
  // {1, 0, 0, 1, 0, 0}, which holds {0, 1, 0, 0} at 2 (not with initial 0).
  const Points points = {{1, 0}, {0, 1}, {1, 0}, {0, 1}, {-1, 0}, {0, 1}};
  GPDemodSymbolDecoder d = DecoderFor(GP_MSK);
  d.SetDataDifferential();
  d.SetSyncDataSequence(Ints({0, 1, 0, 0}));
  const GPDemodResults r = Decode(d, GP_MSK, points);
  EXPECT_EQ(r.syncIndex, 2);
  EXPECT_EQ(Values(r.symbols), (std::vector<int>{1, 0, 0, 1, 0, 0}));

  GPDemodSymbolDecoder missing = DecoderFor(GP_MSK);
  missing.SetDataDifferential();
  missing.SetSyncDataSequence(Ints({1, 1, 1, 1, 1}));
  const GPDemodResults none = Decode(missing, GP_MSK, points);
  EXPECT_EQ(none.syncIndex, -1);
  EXPECT_EQ(Values(none.symbols), (std::vector<int>{1, 0, 1, 1, 0}));

  GPDemodSymbolDecoder plain = DecoderFor(GP_MSK);
  plain.SetDataDifferential();
  EXPECT_EQ(Values(Decode(plain, GP_MSK, points).symbols), (std::vector<int>{0, 1, 1, 0, 1, 1}));
}

// ---- missing or short maps ----------------------------------------------

TEST(SymbolDecoder, NoMapMeansNoDecisionNoTurnAndNoTurnedSync) {
  GPDemodSymbolDecoder d = DecoderFor(GP_128QAM);
  EXPECT_EQ(GPDemodTestAccess::Map(d), nullptr);
  d.SetSyncSymbolSequence(Ints({5}));
  GPDemodResults r;
  r.symbols = Ints({5, 5});
  VecCplx32 in = Cplx({{1, 1}, {1, 1}}), ref = in;
  d.Decode(r, in, ref, GP_128QAM);
  EXPECT_EQ(Values(r.symbols), (std::vector<int>{5, 5}));
  EXPECT_EQ(r.syncIndex, -1);
  VecInt16 rotations, positions;
  EXPECT_EQ(d.SearchAll(rotations, positions, Ints({5}), Ints({5}), GP_128QAM), 0);

  // A user map shorter than 16 entries makes no 16QAM decision either.
  GPDemodSymbolDecoder shortMap = DecoderFor(GP_16QAM);
  shortMap.SetUserMap(GP_16QAM, Ints({0, 1, 2}));
  GPDemodResults s;
  s.symbolAmplitude = 1.0f;
  s.symbols = Ints({9});
  VecCplx32 one = Cplx({QamPoint(4, 0, 0)}), oneRef = one;
  shortMap.Decode(s, one, oneRef, GP_16QAM);
  EXPECT_EQ(Values(s.symbols), (std::vector<int>{9}));
}

TEST(SymbolDecoder, DqpskSearchesTheSymbolsAsPassed) {
  GPDemodSymbolDecoder d = DecoderFor(GP_DQPSK);
  d.SetSyncSymbolSequence(Ints({2, 3}));
  GPDemodResults r;
  r.symbols = Ints({1, 2, 3});
  VecCplx32 in = Cplx({{1, 0}, {0, 1}, {-1, 0}, {0, -1}}), ref = in;
  d.Decode(r, in, ref, GP_DQPSK);
  EXPECT_EQ(r.syncIndex, 1);
  EXPECT_EQ(r.syncPhase, 0.0f);
}

TEST(SymbolDecoder, ConversionNeverIndexesOutsideItsTables) {
  VecInt16 conv, out;
  GPDemodSymbolDecoder::GenConversionMap(conv, Ints({7, 8, 9}), Ints({2, 40, -3}));
  EXPECT_EQ(Values(conv), (std::vector<int>{-1, -1, 7}));
  GPDemodSymbolDecoder::ConvertAlphabet(out, Ints({2, 0, 3, -1}), conv);
  EXPECT_EQ(Values(out), (std::vector<int>{7, -1, -1, -1}));
}

TEST(SymbolDecoder, CopyOwnsItsOwnUserMap) {
  GPDemodSymbolDecoder d = DecoderFor(GP_BPSK);
  d.SetUserMap(GP_BPSK, Ints({5, 6}));
  GPDemodSymbolDecoder copy(d);
  GPDemodSymbolDecoder assigned;
  assigned = d;
  d.SetUserMap(GP_BPSK, Ints({7, 8}));
  EXPECT_NE(GPDemodTestAccess::Map(copy), GPDemodTestAccess::Map(d));
  EXPECT_EQ(Values(Decode(copy, GP_BPSK, {{1, 0}, {-1, 0}}).symbols), (std::vector<int>{5, 6}));
  EXPECT_EQ(Values(Decode(assigned, GP_BPSK, {{1, 0}, {-1, 0}}).symbols), (std::vector<int>{5, 6}));
  EXPECT_EQ(Values(Decode(d, GP_BPSK, {{1, 0}, {-1, 0}}).symbols), (std::vector<int>{7, 8}));
}

TEST(SymbolDecoder, AttributesFollowTheType) {
  GPDemodSymbolDecoder d;
  d.SetAttributes(GP_32QAM);
  EXPECT_EQ(GPDemodTestAccess::Mary(d), 32);
  d.SetAttributes(static_cast<GPModulationTypeTag>(16));
  EXPECT_EQ(GPDemodTestAccess::Mary(d), 32);
  d.SetAttributes(GP_4FSK);
  EXPECT_EQ(GPDemodTestAccess::Mary(d), 4);
}

}  // namespace
}  // namespace Sorrel::symbol_decoder_test

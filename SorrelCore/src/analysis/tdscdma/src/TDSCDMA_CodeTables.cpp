// The code tables of the 1.28 Mcps TDD air interface and their generators.

#include "TDSCDMA_CodeTables.h"

#include "sorrel/TDSCDMA_Frame.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <numbers>

namespace Sorrel::tds {
namespace {

// Supplies the spreading codes, code multipliers, sync and midamble sequences and QPSK decision
// data used by the analysis. The spreading codes come from a tree built at compile time, and each
// lookup copies or scales one row. Sync and midamble codes are kept as packed bits and expanded on
// request, all through ComplexChip, which applies the same quarter-turn rotation per chip. The
// tables are constant, so calls share no changing state and may come in any order. Output goes
// into storage the caller provides.
constexpr int kOvsfRows = 2 * kMaxSpreadingFactor - 1;

// Row Q + k - 1 holds code k of spreading factor Q; the children of code c
// of SF Q are (c, c) and (c, -c).
constexpr std::array<std::array<int, kMaxSpreadingFactor>, kOvsfRows> MakeOvsfTable() {
  // Value-initialised, so entries past the first Q of a row stay 0.
  std::array<std::array<int, kMaxSpreadingFactor>, kOvsfRows> rows{};
  rows[0][0] = 1;
  // Each pass derives the codes of factor 2q from those of q, so the factors must be built in
  // ascending order.
  for (int q = 1; q < kMaxSpreadingFactor; q *= 2) {
    for (int c = 0; c < q; ++c) {
      // For q = 2 and c = 1 the parent is row 2, (1, -1). Its children are rows 5 and 6, (1, -1,
      // 1, -1) and (1, -1, -1, 1), which are codes 2 and 3 of SF4.
      const auto& parent = rows[q + c - 1];
      auto& same = rows[2 * q + 2 * c - 1];
      auto& flipped = rows[2 * q + 2 * c];
      for (int i = 0; i < q; ++i) {
        same[i] = same[q + i] = flipped[i] = parent[i];
        flipped[q + i] = -parent[i];
      }
    }
  }
  return rows;
}
constexpr auto kOvsf = MakeOvsfTable();

// Indexed by the number itself, so kSqrt[16] is 4. Entry 0 only keeps the index aligned and must
// not be used as a divisor.
constexpr float kSqrt[17] = {0.0f,       1.0f,       1.4142135f, 1.7320508f, 2.0f,       2.2360680f,
                             2.4494897f, 2.6457513f, 2.8284271f, 3.0f,       3.1622777f, 3.3166248f,
                             3.4641016f, 3.6055513f, 3.7416574f, 3.8729833f, 4.0f};

// Multipliers w(Q, k) at index Q + k (index 0 unused): real and imaginary part.
constexpr int kMultiplierRe[32] = {0, 1,  1, 0,  0,  1, 0,  -1, 1, 0,  0, -1, 0,  -1, 0, 1,
                                   -1, 0, 1, 1, 0, -1, -1, 1, 0, 0, 1, 0, 0, 0, 0, -1};
// Must stay in step with the real parts: for every index from 1 on, exactly one of the two is
// nonzero, which keeps the magnitude at 1.
constexpr int kMultiplierIm[32] = {0, 0,  0, 1,  -1, 0, 1, 0,  0, 1,  1, 0,  -1, 0, -1, 0,
                                   0, -1, 0, 0, 1, 0, 0,  0, -1, 1, 0, 1, -1, -1, 1, 0};

// The row index is the code number, so the order of rows matters. Chips are read from the top bit
// of the first word onward, and a row has room for 64.
constexpr std::uint32_t kSyncDlWords[kSyncDlCodes][2] = {
    {0xB3A7CC05, 0xA98688E4},
    {0x9D559BD2, 0x90606791},
    {0x2CE7BA12, 0xA017C3A2},
    {0x34511D20, 0x672F4712},
    {0x9A772841, 0x474603F2},
    {0x9109B1A5, 0xCE01F228},
    {0x8FD429B3, 0x594501C0},
    {0x25251354, 0xAA3F8C19},
    {0xC9A3B8E0, 0xC043EA56},
    {0xBA04B888, 0xE5BC1802},
    {0xA7353542, 0x99370207},
    {0x74C3C8DA, 0x4415AE51},
    {0xF4FD0458, 0xA0124663},
    {0xA011D4E1, 0x6C3D6064},
    {0xBDA0661B, 0x0CAA8C68},
    {0x8E31123F, 0x28928698},
    {0xF095C163, 0x2E2906AB},
    {0xB60B4A8A, 0x664071CF},
    {0xAA094DCC, 0xE91E041A},
    {0xC0C31CDA, 0x8A256807},
    {0xD516964F, 0xB18C1890},
    {0x30DE0183, 0x4F4AACCE},
    {0x8F700323, 0xBA5CAD34},
    {0x1B50F4DE, 0xE0C1380C},
    {0x44338216, 0x4F56F2D1},
    {0xE1E4005D, 0x49B846B4},
    {0x040A9716, 0x5330BFAA},
    {0xC48E2688, 0x1693AD78},
    {0xD4354B2F, 0xE02361CC},
    {0x5383AB6C, 0x8A10CE84},
    {0xD417A730, 0xF2F12244},
    {0xABF0A0D9, 0x05A939C4},
};

// Same packing as the SYNC-DL rows, with four words and so room for 128 chips; the row index is
// again the code number.
constexpr std::uint32_t kBasicMidambleWords[kBasicMidambleCodes][4] = {
    {0xB2AC420F, 0x7C8DEBFA, 0x69505981, 0xBCD028C3},
    {0x0C2E988E, 0x0DBA0466, 0x43F57B0E, 0xA6A435E2},
    {0xD5CEC680, 0xC36A4454, 0x135F86DD, 0x37043962},
    {0xE150D08C, 0xAC2A00FF, 0x9B32592A, 0x631CF85B},
    {0xE0A9C3A8, 0xF6E40329, 0xB2F29432, 0x46003D44},
    {0xFE226581, 0x00A3A683, 0xEA759018, 0x739BD690},
    {0xB46062F8, 0x9BB2A113, 0x9D76A1EF, 0x32450DA0},
    {0xEE63D75C, 0xC0990925, 0x79400D95, 0x6A90C3E0},
    {0xD9C0E040, 0x756D427A, 0x2611DAA3, 0x5E6CD614},
    {0xEB56D03A, 0x498EC4FE, 0xC98AE220, 0xBC390450},
    {0xF598703D, 0xB0838112, 0xED0BABB9, 0x8642B665},
    {0xA0BC26A9, 0x92D4558B, 0x9918986C, 0x14861EFF},
    {0x541350D1, 0x09F1DD68, 0x09979663, 0x7B824F88},
    {0x892D344A, 0x96231466, 0x2F01F945, 0x5F7BC302},
    {0x49F270E2, 0x9CCD742A, 0x40480DD4, 0x215E1632},
    {0x6A5C0410, 0xC6C39AA0, 0x4E77423C, 0x355926DE},
    {0x79766155, 0x38203103, 0xD4DBCC21, 0x9B16A9E1},
    {0xA6C3C317, 0x5845400B, 0xD2B738C4, 0x3EE2645F},
    {0xA0FD5625, 0x8D228642, 0xC6F64185, 0x1C3751ED},
    {0xEFA48C3F, 0xC84AC625, 0x783C6C95, 0x10A2269A},
    {0x62A8EB1A, 0x420334B2, 0x3396E8D7, 0x6BC19740},
    {0x9E962356, 0x99D5D41C, 0x9816C921, 0x023BC741},
    {0x4362AE4C, 0xAE0DCC32, 0xD60A3FED, 0x1341A848},
    {0x454C068E, 0x6C4F1909, 0x42E0904B, 0x95D61DFB},
    {0x607FEEA6, 0xE2E99206, 0x718A49C0, 0xD6A25034},
    {0xE1D1BCDA, 0x39A09095, 0xB5C81645, 0x103A077C},
    {0x994B445E, 0x558344DE, 0x211C8286, 0xDDD3D1A3},
    {0xC1523327, 0x35814176, 0x38906ADB, 0x61FDCA3C},
    {0x8B79A274, 0xD542F096, 0xFB138809, 0x8230F8A1},
    {0xDF58AC1C, 0x5F44B2A4, 0x0266385C, 0xE1DA5640},
    {0xB5949A1C, 0xC69962C4, 0x64401D05, 0xFF5C1A7A},
    {0x85AC4898, 0x41ED3EAA, 0x2D83BBB0, 0x039CC707},
    {0xAE371CC1, 0x44BC9592, 0x3CA8108D, 0x8B49FE82},
    {0x7F188484, 0xA649D1C2, 0x2BDA1F09, 0xD49B5117},
    {0xADAA3C65, 0x7089DEF7, 0xC0284903, 0xA491C9B0},
    {0xC3F96893, 0xC7504DC3, 0xB5148860, 0x4AF64F4C},
    {0xB4002F5A, 0xE0CE8623, 0xAC979D36, 0x8E9148C1},
    {0x0EEBCC0C, 0x795C02A1, 0x06C24ABB, 0x36D08C6E},
    {0x4B0F537E, 0x384A893F, 0x58971580, 0xD9894433},
    {0x08E0035A, 0xB29B7ECC, 0x53C15DAA, 0x0687CC8F},
    {0x8611ACBC, 0x4C82781D, 0x77654EE8, 0x62506D60},
    {0x63315261, 0xA8F1CB02, 0x549802DB, 0xFD197C07},
    {0x9A2609A4, 0x34F43E7D, 0xCADC0E22, 0xB2EF4012},
    {0xF4C9F0A1, 0x27A88461, 0x209ABF8C, 0x69CE4D00},
    {0xC79124EE, 0x3FFC28C5, 0xC4524D2B, 0x01670D42},
    {0xC91985C4, 0xFED53D09, 0x36191435, 0x4BA80E79},
    {0x82AA5172, 0x60779ECF, 0xF26212C1, 0xA10BDC29},
    {0x561DE204, 0x0ACB458E, 0x0DBD354E, 0x43E111D9},
    {0x2E58C720, 0x2D17392B, 0xC1235782, 0xCEFABB09},
    {0xC4FAA121, 0xC6980476, 0x50F65031, 0x26A577C1},
    {0xE7B75206, 0xA9B410E4, 0x4346E0DA, 0xE842A23C},
    {0x3F8B1C32, 0x682B28D0, 0x98D3805E, 0xD130EA7F},
    {0x8D5FC2C1, 0xC6715F82, 0x4B401434, 0xC8D4BB82},
    {0x0B2A4345, 0x3ACC028F, 0xE6EB6E1C, 0xB0740B59},
    {0xBC56948F, 0xC700BA48, 0x83262EE7, 0x3E12D82A},
    {0x558D1367, 0x10272912, 0xFA4F183D, 0x1189A7FD},
    {0x5709E7F8, 0x2DC6500B, 0x7B12A307, 0x2D182645},
    {0x86D4F161, 0xC844AE5E, 0x20EE39FD, 0x5493B044},
    {0x8729B6ED, 0xC382B152, 0x185885F0, 0x13DAE222},
    {0x154C45B5, 0x0720F4C3, 0x62C14C77, 0xFE8335A1},
    {0xC6A09628, 0x90351F4E, 0xB802DE43, 0xA7662C9E},
    {0xD19D69D6, 0xB380B4B2, 0x2457CB80, 0x033519F0},
    {0xC7D89509, 0xFB0DAE92, 0x55998E0A, 0x00C2B262},
    {0xDFD481C6, 0x52C0C905, 0xD61D66F1, 0x732C4AA2},
    {0x06C84861, 0x9AF1D6C9, 0x10A8EAC4, 0xB622FC06},
    {0x0635E29D, 0x4E7AC8AB, 0xC1898902, 0x41F45ECA},
    {0xB272B020, 0x586AAD7B, 0x093AC2F4, 0x59076638},
    {0xB608ACE4, 0x6E1A6BC9, 0x6181EEDD, 0x88B54140},
    {0x0A516092, 0xB3ED7849, 0xB168AFE2, 0x23B8670E},
    {0xD1A658C5, 0x009E04D0, 0xD7D5E920, 0x5EE663E8},
    {0xAC316DC3, 0x9B91EB60, 0xB1AABD82, 0x80740432},
    {0xE3F06825, 0x476A026C, 0xD287625E, 0x514519FC},
    {0xA56D0920, 0x80DDE899, 0x4F387C17, 0x5CC56833},
    {0x15EA799D, 0xE587C506, 0xD0CD99A4, 0x08217B05},
    {0xA59C020B, 0xAB9AF6D3, 0xF813C391, 0xCA244CD2},
    {0x74B0101E, 0xB9F31674, 0x34B94BAB, 0xC8378882},
    {0xCE752975, 0xC8DA9B01, 0x00386DB8, 0x2A8C3D20},
    {0xBBB38DCD, 0xB1E91185, 0x70AC147D, 0xC05241A4},
    {0x944ABBF0, 0x86609810, 0x1F697173, 0x1AB2E986},
    {0x2BB147B2, 0xA30C68B4, 0x853F9048, 0x1A166EB6},
    {0x444840AC, 0xCF3F23C4, 0x5B56D770, 0x4BF18283},
    {0x87604F74, 0x50D1AD18, 0x8C452981, 0xA5C7FC9B},
    {0x8C3842EB, 0xC948A65B, 0xC4C8B387, 0xF11B7090},
    {0x10B4767D, 0x071CF5DB, 0x2288E402, 0x9576135A},
    {0x6F07AAB6, 0x97CD0089, 0x572C6B06, 0x2E2018E4},
    {0xD3D65B44, 0x2057E613, 0xA8655060, 0xC8D29E27},
    {0x5EDA3305, 0x14C604BF, 0x4E0894E0, 0x9EC57A74},
    {0xB0899CD0, 0x94060724, 0xDED82AE8, 0x5F18A43A},
    {0xB2D999B8, 0x6DF902BC, 0x25015CAE, 0x3A0823C4},
    {0xC23CD40F, 0x04242B92, 0xD46EED82, 0xCD9A9A18},
    {0xD22DDCC5, 0xCB829601, 0x25DD2465, 0x5F3C8788},
    {0x54987218, 0xFBD99AE4, 0x340FD4C9, 0x458E9850},
    {0xBE434182, 0x2997A7B1, 0x1EA1E8A1, 0xA2767005},
    {0x255200FB, 0xA6EE48E6, 0xDE0A82B0, 0x461B8D0F},
    {0x6FBD58A6, 0x63932423, 0x503690CF, 0x9C171701},
    {0xD215033A, 0x4AA87EC1, 0xC232BAC7, 0xEDA09370},
    {0xCA0959B0, 0x1AE48E80, 0x204F1E4A, 0x3F29CE55},
    {0x58204341, 0x3B9B8259, 0x03E3A354, 0x5ED59463},
    {0x50165419, 0x22971C70, 0x3D16E284, 0xCBDF633B},
    {0x7347EF16, 0x0A1733CA, 0x98D43608, 0xA83A920B},
    {0x908B22AD, 0x433CCA00, 0xB3FD47C6, 0x91F1A290},
    {0xBB22A272, 0xFC6923DF, 0x1B43BA41, 0x18806570},
    {0x0FA75C87, 0x474836B4, 0x7DC7624D, 0x61193802},
    {0xA22EBA06, 0x58A4D0FF, 0x1E9CA503, 0x0A65CC06},
    {0x6C9C51CA, 0x15F1F498, 0x1F4C4618, 0x0A6A6697},
    {0x4C847ACF, 0x8BC15359, 0xC4053228, 0x51C9BDE2},
    {0xC1D29499, 0xC0082C9D, 0xE473ED15, 0xB14D63E0},
    {0x7E85ECC9, 0x8AC76100, 0x5076C557, 0x2869A431},
    {0xD8F11121, 0x595B8F49, 0xF78A7039, 0xE44126A0},
    {0x1A0BC814, 0x445FD71C, 0x8E5B1A91, 0x63ED2059},
    {0xA7591F27, 0xF8B0C00C, 0x68CC4169, 0x7954FA04},
    {0x6CA2CE59, 0x5E7406D7, 0x9C484018, 0x3D41B9D0},
    {0xC093D3CC, 0x701FC20E, 0x66F5AB22, 0x516C5460},
    {0xD0E0CDE9, 0xB595546B, 0x96C4F806, 0x6B469020},
    {0xE99F743A, 0x451431C8, 0xB427054A, 0x4E6F2007},
    {0xC0D21A34, 0x4A2C07DF, 0x2A6EBE62, 0x50C7B91E},
    {0xF031223E, 0x282CF7A4, 0xD8EF174A, 0x908668AE},
    {0xE4BD244A, 0xC16C55C7, 0x137FB068, 0xFD44280C},
    {0xC44920DE, 0x2028F19F, 0xC2AAB36A, 0x0DCFDAD0},
    {0x3FA7054E, 0x77135250, 0x699E6C8A, 0x11600742},
    {0xD5740B4D, 0x8870C1C5, 0xB5A214C4, 0x266FC537},
    {0xF0B7942D, 0x43BB6F38, 0x446442EB, 0x8126AB80},
    {0x83DB9534, 0xEAD6238F, 0xA8968798, 0xCDF04848},
    {0xEB9663CD, 0xDC2B2916, 0x90703125, 0xBABCB800},
    {0x84D54722, 0x5D4BBD20, 0xDEF1A583, 0x240C6E0F},
    {0xB51F6A77, 0x1838BE93, 0x4724AEA6, 0xA2669802},
    {0xD92AC05E, 0x10496794, 0xBBDC1152, 0x33B1C068},
    {0xD3ACF007, 0x8EDA9856, 0xBBB0AF86, 0x51132103},
};

// The SYNC-UL codes this system holds, ascending by code number.
struct SyncUlRow {
  // Stored explicitly because the table may have gaps, so a row's index need not equal its code
  // number.
  int code;
  std::uint32_t words[4];
};
constexpr SyncUlRow kSyncUlRows[] = {
#include "../data/sync_ul_codes.inc"
};

// Evaluated at compile time by the assertion below. Codes must rise strictly, so duplicates fail
// as well: 3, 7, 7 is rejected at the third row.
constexpr bool AscendingWithinRange(const SyncUlRow* rows, int count) {
  for (int i = 0; i < count; ++i) {
    if (rows[i].code < 0 || rows[i].code >= kSyncUlCodes) return false;
    if (i > 0 && rows[i].code <= rows[i - 1].code) return false;
  }
  return true;
}
// A misplaced, repeated or out-of-range row in the included data stops the build instead of giving
// wrong lookups at run time.
static_assert(AscendingWithinRange(kSyncUlRows, static_cast<int>(std::size(kSyncUlRows))),
              "SYNC-UL rows must be ascending codes 0..255");

// Returns null for a code the table does not hold, negative numbers included. The pointer refers
// to constant data and stays valid for the whole run.
const SyncUlRow* FindSyncUl(int n) {
  for (const SyncUlRow& row : kSyncUlRows)
    if (row.code == n) return &row;
  return nullptr;
}

// Binary chip b becomes s = +1 (b = 1) or -1, and chip i becomes j^(i+1) s.
Cplx32 ComplexChip(const std::uint32_t* words, int i) {
  // Picks the bit with the most significant first: chip 33 is bit 30 of word 1.
  const float s = (words[i / 32] >> (31 - i % 32)) & 1u ? 1.0f : -1.0f;
  // The rotation repeats every four chips, so the remainder is enough. Chip 5 with bit 0 has s =
  // -1 and falls in case 1, giving (1, 0).
  switch (i % 4) {
    case 0: return {0.0f, s};
    case 1: return {-s, 0.0f};
    case 2: return {0.0f, -s};
    default: return {s, 0.0f};
  }
}

}  // namespace

// Each angle is the centre of the sector that QpskRegion gives the same number, so the order here
// and the return values there must change together.
const QpskDecision kQpskDecisions[4] = {
    {0.0f, 1}, {static_cast<float>(std::numbers::pi / 2), 0}, {static_cast<float>(std::numbers::pi), 2},
    {static_cast<float>(-std::numbers::pi / 2), 3}};

// Q must be a power of two up to 16 and k must lie in 0 to Q - 1; neither is checked. Code 3 of
// SF8 is row 10. Exactly Q values are written to out.
void get_OVSF_code(int Q, int k, float* out) {
  const auto& row = kOvsf[Q + k - 1];
  for (int i = 0; i < Q; ++i) out[i] = static_cast<float>(row[i]);
}

// Dividing by the root of Q gives the code unit energy: at SF16 each chip is +0.25 or -0.25, and
// the 16 squares add up to 1. computeCDP's power weighting relies on this.
void GenOVSFCode_Normalized(int Q, int k, float* out) {
  get_OVSF_code(Q, k, out);
  const float scale = 1.0f / kSqrt[Q];
  for (int i = 0; i < Q; ++i) out[i] *= scale;
}

// Takes the same unchecked ranges of Q and k as the code lookup, since Q + k indexes tables of 32
// entries.
Cplx32 ChannelisationMultiplier(int Q, int k) {
  return {static_cast<float>(kMultiplierRe[Q + k]), static_cast<float>(kMultiplierIm[Q + k])};
}

// Expects an angle already wrapped to -pi to pi; 2 pi would return 2, not 0. Each boundary belongs
// to one sector: both pi/4 and -pi/4 go to 0, 3 pi/4 goes to 1 and -3 pi/4 goes to 2. The last
// return joins the two ends of the range around pi and also takes a NaN, for which every
// comparison fails.
int QpskRegion(float angle) {
  const double a = angle, quarter = std::numbers::pi / 4;
  if (std::fabs(a) <= quarter) return 0;
  if (a > quarter && a <= 3 * quarter) return 1;
  if (a > -3 * quarter && a <= -quarter) return 3;
  return 2;
}

// Writes by index without resizing, so out must already hold kSyncDlChips elements, and n must be
// a valid row because it is not checked.
void GenSyncDLCode(int n, VecCplx32& out) {
  for (int i = 0; i < kSyncDlChips; ++i) out[i] = ComplexChip(kSyncDlWords[n], i);
}

// Lets a caller ask whether a code is held without needing an output buffer.
bool HasSyncULCode(int n) { return FindSyncUl(n) != nullptr; }

// Returns false and leaves out untouched when the code is not in the table, so the result has to
// be checked before the chips are used.
bool GenSyncULCode(int n, VecCplx32& out) {
  const SyncUlRow* row = FindSyncUl(n);
  if (row == nullptr) return false;
  for (int i = 0; i < kSyncUlChips; ++i) out[i] = ComplexChip(row->words, i);
  return true;
}

// The wrapped index selects both the bit and the rotation, so the repeated part is an exact copy:
// chip kBasicMidambleChips + 2 equals chip 2. Passing the plain index would read past the row. As
// with SYNC-DL, k is not checked and out must already be large enough.
void GenPeriodicBasicMidamble(int k, VecCplx32& out) {
  for (int i = 0; i < kPeriodicMidambleChips; ++i)
    out[i] = ComplexChip(kBasicMidambleWords[k], i % kBasicMidambleChips);
}

}  // namespace Sorrel::tds

#pragma once

// Code material of the 1.28 Mcps TDD air interface: OVSF channelisation
// codes and their multipliers, the QPSK decision regions, the SYNC-DL codes
// and the basic midamble codes. Chips are complex at one sample a chip.

#include "sorrel/VecCplx32.h"

namespace Sorrel::tds {

inline constexpr int kSyncDlCodes = 32;
inline constexpr int kSyncDlChips = 64;
inline constexpr int kBasicMidambleCodes = 128;
inline constexpr int kBasicMidambleChips = 128;
inline constexpr int kPeriodicMidambleChips = 264;
inline constexpr int kSyncUlCodes = 256;
inline constexpr int kSyncUlChips = 128;
inline constexpr int kSyncUlCodesPerGroup = 8;

// The Q chips (+1/-1) of code k of spreading factor Q (1, 2, 4, 8, 16; k < Q).
void get_OVSF_code(int Q, int k, float* out);
// The same chips scaled by 1/sqrt(Q): every code has unit energy.
void GenOVSFCode_Normalized(int Q, int k, float* out);
// The channelisation-code multiplier w(Q, k): 1, j, -1 or -j.
Cplx32 ChannelisationMultiplier(int Q, int k);

// The ideal symbol angle and the 2-bit value of a QPSK decision region.
struct QpskDecision {
  float angle;
  int value;
};
extern const QpskDecision kQpskDecisions[4];
// Region of a despread symbol angle (radians): 0 (+1), 1 (+j), 2 (-1), 3 (-j).
int QpskRegion(float angle);

// The 64 chips of SYNC-DL code n (0..31) into out[0..63]; out holds at
// least 64 elements.
void GenSyncDLCode(int n, VecCplx32& out);
// Whether the SYNC-UL table of this system holds code n (it holds only some
// of the 256 codes; data/sync_ul_codes.inc lists them).
bool HasSyncULCode(int n);
// The 128 chips of SYNC-UL code n into out[0..127] (out holds at least 128
// elements); false, and out unchanged, when the table does not hold code n.
bool GenSyncULCode(int n, VecCplx32& out);
// 264 chips, element i = chip (i mod 128) of basic midamble code k (0..127);
// out holds at least 264 elements.
void GenPeriodicBasicMidamble(int k, VecCplx32& out);

}  // namespace Sorrel::tds

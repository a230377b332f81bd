// The ideal 848 chips of the current timeslot: the decided QPSK symbols of
// every active channel respread and scrambled in the two data fields, the
// midamble reference between them.

#include "sorrel/MGraph.h"
#include "sorrel/SorrelException.h"
#include "sorrel/TDSCDMA_Analysis.h"
#include "sorrel/TDSCDMA_Frame.h"
#include "TDSCDMA_CodeTables.h"

#include <cmath>
#include <cstdio>

namespace Sorrel {

namespace {

using tds::kCodes;
using tds::kDataChips;
using tds::kDataFieldChips;
using tds::kMidambleChips;
constexpr int kSlotChips = tds::kBurstChips;
constexpr int kQpsk = 4;

}  // namespace

// Builds the two data fields back to back in spread, scrambles them, and only then opens the gap
// for the midamble. Rows of iRef, qRef and the quality record follow the position p in the active
// list, while state.channels is indexed by the channel c. An unsupported modulation returns before
// ref is written, but earlier channels' symbols are already stored.
tdsErr TDSCDMA_Analysis::ConstructReference(VecCplx32& ref, MatReal32& iRef, MatReal32& qRef,
                                            const VecCplx32& measured) {
  if (ref.GetSize() < kSlotChips || iRef.GetRows() < kCodes || qRef.GetRows() < kCodes)
    SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  iRef.SetZero();
  qRef.SetZero();
  TdsCodeDomainState& state = codeDomain();
  const StructCDP& t = state.channels;
  SymbolQualityRecord& q = state.quality;
  VecCplx32 spread(kSlotChips);
  for (int k = 0; k < kSlotChips; ++k) spread[k] = {0, 0};

  float code[kCodes];
  for (int p = 0; p < t.activeChannelCount; ++p) {
    const int c = t.activeChannels[p];
    const int Q = t.spreadingFactor[c], n = t.symbolCount[c];
    tds::GenOVSFCode_Normalized(Q, t.codeNumber[c], code);
    const Cplx32 w = tds::ChannelisationMultiplier(Q, t.codeNumber[c]);
    // Scales the channel power by the spreading factor: Q equal to kCodes gives the square root of
    // absPower, a quarter of that Q half as much.
    const float amplitude = std::sqrt(float(Q) / kCodes * t.absPower[c]);
    q.channelAmplitude[p] = amplitude;
    // The second condition keeps the respread symbols within the data chips whatever the symbol
    // count says.
    for (int s = 0; s < n && (s + 1) * Q <= kDataChips; ++s) {
      if (t.modulation[c] != kQpsk) return TDS_ERR_8PSK_SLICER_NOT_IMPLEMENTED;
      const tds::QpskDecision& d = tds::kQpskDecisions[tds::QpskRegion(std::atan2(t.im[c][s], t.re[c][s]))];
      q.idealAngle[p][s] = d.angle;
      q.symbolBits[p][s] = d.value;
      const float zr = amplitude * std::cos(d.angle), zi = amplitude * std::sin(d.angle);
      iRef[p][s] = zr;
      qRef[p][s] = zi;
      // The multiplier is applied after iRef and qRef are stored, so these keep the plain QPSK
      // points.
      const float sr = zr * w.re - zi * w.im, si = zr * w.im + zi * w.re;
      for (int i = 0; i < Q; ++i) {
        spread[s * Q + i].re += sr * code[i];
        spread[s * Q + i].im += si * code[i];
      }
    }
  }
  SendDebug("cR", spread);

  VecCplx32 scrambled;
  Scramble(scrambled, spread, autoP.detectedScramblingCode, true);
  for (int k = 0; k < kSlotChips; ++k) ref[k] = k < kDataChips ? scrambled[k] : Cplx32{0, 0};
  SendDebug("crefScrambled", ref);

  VecCplx32 midamble(kMidambleChips);
  if (user.phaseReference == TDS_REF_MIDAMBLE) {
    if (autoP.midambleReference == nullptr || autoP.midambleReference->GetSize() < kMidambleChips)
      SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
    for (int k = 0; k < kMidambleChips; ++k) midamble[k] = (*autoP.midambleReference)[k];
  } else {
    for (int k = 0; k < kMidambleChips; ++k) midamble[k] = {0, 0};
    // Each recorded shift contributes a slice of the periodic midamble, starting at its offset and
    // weighted by its gain. Without a periodic midamble the reference stays zero here.
    for (int i = 0; i < autoP.midambleShiftCount && autoP.periodicMidamble != nullptr; ++i) {
      const VecCplx32& periodic = *autoP.periodicMidamble;
      const float g = autoP.midambleShiftGain[i];
      for (int k = 0; k < kMidambleChips; ++k) {
        const Cplx32 m = periodic[autoP.midambleShiftOffset[i] + k];
        midamble[k].re += g * m.re;
        midamble[k].im += g * m.im;
      }
    }
  }
  if (MGraph* graph = plotDebug ? mp_debugGraph.get() : nullptr) {
    char command[160];
    graph->Send("cmidRef", midamble);
    std::snprintf(command, sizeof command,
                  "figure(%d); plot(cmidRef,'r.'); title('Reference Midamble'); hold on;", 105);
    graph->Say(command);
    graph->Send("csigScrambled", measured);
    // The plot range is one-based: 353 to 496 are chips 352 to 495, where the midamble is placed
    // below.
    std::snprintf(command, sizeof command, "plot(csigScrambled(%d:%d),'b.'); title('Actual Midamble')", 353, 496);
    graph->Say(command);
  }

  // Runs from the top down because source and target overlap: chip 703 moves to 847 before 559 is
  // written over it. The midamble must follow, as it overwrites the old start of the second field.
  for (int i = 0; i < kDataFieldChips; ++i) ref[kSlotChips - 1 - i] = ref[kSlotChips - 1 - i - kMidambleChips];
  for (int k = 0; k < kMidambleChips; ++k) ref[kDataFieldChips + k] = midamble[k];
  return TDS_OK;
}

}  // namespace Sorrel

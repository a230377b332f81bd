#pragma once

// Reach into the TD-SCDMA analysis object for the tests: its source record,
// its intermediate records and its signal-conditioning helpers.

#include "sorrel/TDSCDMA_Analysis.h"

namespace Sorrel {

class TDSCDMA_AnalysisProbe {
 public:
  explicit TDSCDMA_AnalysisProbe(TDSCDMA_Analysis& analysis) : a(analysis) {}

  const VecCplx32& Source() const { return a.m_origDataVector; }
  const VecCplx32& Resampled() const { return a.m_resampled; }
  const VecReal32& DemodTaps() const { return a.m_demodTaps; }
  const int* SampleCounts() const { return a.m_sampleCounts; }
  bool DemodCompleted() const { return a.demodCompleted; }

  tdsErr MixDown(VecCplx32& x, float hz) { return a.ComplexMixDown(x, hz); }
  tdsErr Resample(VecCplx32& in, VecCplx32& out) { return a.resample(in, out); }
  void RaiseCosine(int type, int count, VecReal32& taps) {
    a.RaiseCosine(type, 0.22, 1280000.0, 3 * 1.28e6, 0, count, taps);
  }
  void Code(int code, VecCplx32& chips) const { a.get_scrambling_code(code, chips); }
  void Scramble(VecCplx32& out, const VecCplx32& in, int code, bool forward) { a.Scramble(out, in, code, forward); }
  tdsErr DescrambleTimeslot(VecCplx32& out, VecCplx32& timeslot, const VecCplx32& data) {
    return a.DescrambleTimeslot(out, timeslot, data);
  }
  void DescrambleSubframe(VecCplx32& subframe, int code) { a.deScrambleSubframe(subframe, code); }
  void TakeoutMidamble(VecCplx32& out, const VecCplx32& timeslot) { a.TakeoutMidamble(out, timeslot); }
  void ShiftFreq(VecCplx32& x, float hz, float fs, float radians) { a.ShiftFreqComplex(x, hz, fs, radians); }
  void SetErrMsg(int slot, tdsErr status) { a.SetErrMsg(slot, status); }
  void SetErrMsg(int slot, const char* text) { a.SetErrMsg(slot, text); }
  VecCplx32& PhyRx() { return a.m_PHY_rx; }
  tdsErr TimingEst(VecCplx32& x, int start, int count) { return a.TimingEstSpectralLine(x, start, count); }
  tdsErr AdjustTiming(VecCplx32& x) { return a.AdjustTiming(x); }
  tdsErr FindMidamble() { return a.FindMidambleAndTimingError(); }
  tdsErr AnalyzeMidambleSlot() { return a.AnalyzeTimeslot_MidamblePhaseRef(); }
  tdsErr ComputeCDP(StructCDP& cdp, VecCplx32& chips, int Q) { return a.computeCDP(cdp, chips, Q); }
  tdsErr AutoSFDetect(VecCplx32& chips) { return a.AutoSFDetect(chips, 0); }
  TdsCodeDomainState& CodeDomain() { return a.codeDomain(); }
  void ResetCodeDomain() { a.ResetCodeDomainForTimeslot(); }
  void MagError(const VecCplx32& meas, const VecCplx32& ref) { a.ComputeEVM_MagError(meas, ref); }
  void PhaseError(const VecCplx32& meas, const VecCplx32& ref) { a.ComputeEVM_PhaseError(meas, ref); }
  void CreateResultsCDP() { a.CreateResultsCDP(); }
  tdsErr StoreResults() { return a.StoreResults(); }
  tdsErr ConstructReference(VecCplx32& ref, MatReal32& i, MatReal32& q, const VecCplx32& meas) {
    return a.ConstructReference(ref, i, q, meas);
  }
  void EvmVsSymbol(const VecCplx32& meas, const MatReal32& i, const MatReal32& q) { a.ComputeEVM_vs_Symbol(meas, i, q); }
  TypeAutoP& Auto() { return a.autoP; }
  tdsErr SearchPhase(float& evm, float& best, VecCplx32& sig, VecCplx32& err, const VecCplx32& m, const VecCplx32& r) {
    return a.OptimizeEVMPhase(evm, best, sig, err, m, r);
  }
  tdsErr SearchFreq(float& evm, float& best, VecCplx32& sig, VecCplx32& err, const VecCplx32& m, const VecCplx32& r) {
    return a.OptimizeEVMFreq(evm, best, sig, err, m, r);
  }
  tdsErr SearchLoops(float& evm, float& best, VecCplx32& sig, VecCplx32& err, const VecCplx32& m, const VecCplx32& r) {
    return a.OptimizeEVMLoops(evm, best, sig, err, m, r);
  }
  TDSCDMA_LoopControl& Loop() { return a.loopControl; }
  void ComputeEvm(VecCplx32& slot, VecCplx32& window) { a.ComputeEVM(slot, window); }
  void SetTimeslot(int slot) { a.user.timeslot = slot; }
  void SetScramblingCode(int code) { a.autoP.detectedScramblingCode = code; }
  void Pcde(VecCplx32& err) { a.ComputePCDE(err); }
  void AddToSubframeSummary(int slot, VecCplx32& chips) { a.AddTimeslotToSubframeSummary(slot, chips); }
  void SetDemodCompleted(bool completed) { a.demodCompleted = completed; }
  tdsErr RunMeasurements() { return a.RunMeasurements(); }
  tdsErr Search4BMC(VecCplx32& source) { return a.search4BMC(source); }
  tdsErr SearchTiming(float& evm, VecCplx32& sig, VecCplx32& err, const VecCplx32& window, const VecCplx32& ref) {
    return a.OptimizeEVMTiming(evm, sig, err, window, ref);
  }
  tdsErr SearchCodeGain(float& evm, VecCplx32& bestRef, VecCplx32& err, const VecCplx32& m, const VecCplx32& r) {
    return a.OptimizeEVMCodeGain(evm, bestRef, err, m, r);
  }
  void SetSamplesPerChip(int spc) { a.misc.samplesPerChip = spc; }
  void PlotCDP(StructCDP& table, int floorDb, int figure) { a.plotCDP(table, floorDb, figure); }

 private:
  TDSCDMA_Analysis& a;
};

}  // namespace Sorrel

// Block processing: fast convolution of I/Q with the correction table and
// the filter response in blocks of 1024 samples on the 2048-point grid,
// overlap-added into outputs of one or more interpolation phases or back
// into the input.

#include "conditioning_state.h"
#include "conditioning/conditioning.h"
#include "conditioning/overlap_add.h"

#include <cmath>

namespace fsp {

static_assert(sizeof(FspConditioningState::groupRe) == sizeof(double) * kFspFrameGroup * kFspGridSize);

namespace {

// Called after every block: false when the core run this loop belongs to
// was interrupted, so the loop abandons it.
bool fspCheckRunFlag(const FspConditioningState& state) {
  return !state.runActive || state.runFlag.load(std::memory_order_acquire) != 0;
}

// The carrier search of one run: the largest |X|^2 of the block spectra so far.
struct CarrierSearch {
  FspConditioningState& state;
  double largest = -1.0;
};

// Makes the bin of the largest |X|^2 of a block spectrum the carrier bin
// when it beats the largest of the run so far.
void NoteCarrier(void* context, const double* re, const double* im) {
  CarrierSearch& search = *static_cast<CarrierSearch*>(context);
  int32_t bin = 0;
  double peak = -1.0;
  for (int32_t k = 0; k < kFspGridSize; ++k) {
    const double power = re[k] * re[k] + im[k] * im[k];
    if (power > peak) {
      peak = power;
      bin = k;
    }
  }
  if (peak > search.largest) {
    search.largest = peak;
    search.state.carrierBin = bin;
  }
}

// What the loop looks at after every block.
struct BlockChecks {
  const FspConditioningState& state;
  bool libraryCheck;  // call the library's block check
};

// After every block: the library's block check (unless skipped), then
// whether the core run this loop belongs to was interrupted.
bool AfterBlock(void* context, int32_t block) {
  const BlockChecks& checks = *static_cast<const BlockChecks*>(context);
  const FspConditioningState& state = checks.state;
  if (checks.libraryCheck && state.blockCheck != nullptr && !state.blockCheck(state.blockCheckContext, block))
    return false;
  return fspCheckRunFlag(state);
}

int32_t RunTransform(void*, int32_t n, double* re, double* im) { return fspTransformInPlace(n, re, im); }
int32_t RunTransformInto(void*, int32_t n, const double* inRe, const double* inIm, double* outRe, double* outIm) {
  return fspTransform(n, inRe, inIm, outRe, outIm);
}
int32_t OrderForTransform(void*, int32_t n, const double* inRe, const double* inIm, double* outRe, double* outIm) {
  return fspTransformOrderStep()(n, inRe, inIm, outRe, outIm);
}
int32_t RunOrderedTransform(void*, int32_t n, double* re, double* im) { return fspTransformOrderedStep()(n, re, im); }

}  // namespace

void fspSetBlockCheck(FspBlockCheck check, void* context) {
  FspConditioningState& st = fspConditioningState();
  st.blockCheck = check;
  st.blockCheckContext = context;
}

int32_t fspOverlapProcessBlocks(double* inI, double* inQ, int32_t flags, int32_t phases, const FspFilterState* filter,
                                int32_t n, double* outI, double* outQ) {
  const FspConditioningState& st = fspConditioningState();
  return fspOverlapProcessBlocks(inI, inQ, flags, phases, FspCorrectionSpectrum{st.correctionRe, st.correctionIm,
                                                                                st.correctionValid != 0},
                                 filter, n, outI, outQ);
}

namespace {

// Where the block loop puts its frames: added up into outI/outQ, or, without
// outputs, each phase's frame (the wanted ones only) into its own arrays.
struct FrameOutputs {
  double* outI;
  double* outQ;
  const bool* phaseWanted;
  double* const* frameRe;  // the arrays each phase's frame goes into; null: none
  double* const* frameIm;
};

int32_t RunBlocks(double* inI, double* inQ, int32_t flags, int32_t phases,
                  const FspCorrectionSpectrum& correctionSpectrum, const FspFilterState* filter, int32_t n,
                  const FrameOutputs& out) {
  FspConditioningState& st = fspConditioningState();
  const bool correction = (flags & kFspApplyCorrection) != 0 && correctionSpectrum.enabled &&
                          correctionSpectrum.re != nullptr && correctionSpectrum.im != nullptr;
  if (filter != nullptr && filter->shape == nullptr) filter = nullptr;
  const bool search = (flags & kFspCarrierSearch) != 0;
  if (!correction && filter == nullptr && phases < 1 && !search) return 0;
  if (n > 0 && (inI == nullptr || (phases >= 1 && out.outI == nullptr && out.frameRe == nullptr)))
    return -1;
  const int32_t P = phases;
  if (P > 1 && P != st.shiftPhases) {
    fspMakeShiftTable(st.shiftCos, st.shiftSin, 2 * M_PI / (double(P) * kFspGridSize));
    st.shiftPhases = P;
  }
  if (n <= 0) return 0;

  FspOverlapAddSetup setup{};
  setup.grid = kFspGridSize;
  setup.margin = kFspBlockMargin;
  setup.phases = P;
  setup.writeBack = (flags & kFspWriteBack) != 0;
  if (correction) {
    setup.tableRe[0] = correctionSpectrum.re;
    setup.tableIm[0] = correctionSpectrum.im;
  }
  if (filter != nullptr) {
    setup.tableRe[1] = filter->responseRe;
    setup.tableIm[1] = filter->responseIm;
  }
  setup.rampCos = st.shiftCos;
  setup.rampSin = st.shiftSin;
  setup.transform = {RunTransform, nullptr};
  setup.transformInto = {RunTransformInto, nullptr};
  if (fspTransformOrderStep() != nullptr && fspTransformOrderedStep() != nullptr)
    setup.transformSteps = {OrderForTransform, RunOrderedTransform, nullptr};
  setup.work = {st.spectrumRe, st.spectrumIm, st.outputRe,  st.outputIm,  st.phaseRe,       st.phaseIm,
                st.tailRe,     st.tailIm,     st.orderedRe, st.orderedIm, st.rampOrderedRe, st.rampOrderedIm,
                st.groupRe,    st.groupIm};
  CarrierSearch carrier{st};
  if (search) {
    setup.spectrumHook = NoteCarrier;
    setup.spectrumContext = &carrier;
  }
  BlockChecks checks{st, (flags & kFspSkipBlockCheck) == 0};
  setup.check = {AfterBlock, &checks};
  setup.phaseWanted = out.phaseWanted;
  setup.frameRe = out.frameRe;
  setup.frameIm = out.frameIm;
  return fspOverlapAdd(setup, inI, inQ, n, out.outI, out.outQ) == 0 ? 0 : -1;
}

}  // namespace

int32_t fspOverlapProcessBlocks(double* inI, double* inQ, int32_t flags, int32_t phases,
                                const FspCorrectionSpectrum& correctionSpectrum, const FspFilterState* filter,
                                int32_t n, double* outI, double* outQ) {
  return RunBlocks(inI, inQ, flags, phases, correctionSpectrum, filter, n,
                   {outI, outQ, nullptr, nullptr, nullptr});
}

int32_t fspOverlapProcessFrameInto(const double* inI, const double* inQ, int32_t phases, const FspFilterState* filter,
                                   int32_t n, double* const* frameRe, double* const* frameIm,
                                   const bool* phaseWanted) {
  if (frameRe == nullptr || frameIm == nullptr) return -1;
  if (phases < 1 || n > kFspGridSize - 2 * kFspBlockMargin) return -1;
  // Without write-back the input is only read.
  return RunBlocks(const_cast<double*>(inI), const_cast<double*>(inQ), 0, phases, FspCorrectionSpectrum{}, filter,
                   n, {nullptr, nullptr, phaseWanted, frameRe, frameIm});
}

int32_t fspOverlapProcessCore(const double* inI, const double* inQ, int32_t flags, int32_t phases, int32_t n,
                              double* outI, double* outQ) {
  FspConditioningState& st = fspConditioningState();
  const FspFilterState* filter = (flags & kFspApplyFilter) != 0 ? &st.filter : nullptr;
  flags &= kFspApplyCorrection | kFspWriteBack | kFspCarrierSearch | kFspSkipBlockCheck;
  if ((flags & (kFspWriteBack | kFspCarrierSearch)) == 0 && phases <= 0) return 0;
  if (n <= 0) return 0;
  if (inI == nullptr || (phases >= 1 && outI == nullptr)) return -1;

  // The input arrays are written only with the write-back flag.
  st.runFlag.store(1, std::memory_order_release);
  st.runActive = true;
  const int32_t result = fspOverlapProcessBlocks(const_cast<double*>(inI), const_cast<double*>(inQ), flags, phases,
                                                 filter, n, outI, outQ);
  st.runActive = false;
  // An interrupt that came after the last block still counts.
  const bool interrupted = st.runFlag.exchange(0, std::memory_order_acq_rel) == 0;
  return result != 0 || interrupted ? -1 : 0;
}

int32_t fspOverlapProcessInPlace(double* i, double* q, int32_t flags, const FspFilterState* filter, int32_t n) {
  flags &= kFspApplyCorrection | kFspWriteBack | kFspCarrierSearch | kFspSkipBlockCheck;
  return fspOverlapProcessBlocks(i, q, flags, 0, filter, n, nullptr, nullptr);
}

int32_t fspInterruptRun() {
  int expected = 1;
  return fspConditioningState().runFlag.compare_exchange_strong(expected, 0, std::memory_order_acq_rel) ? 0 : -1;
}

}  // namespace fsp

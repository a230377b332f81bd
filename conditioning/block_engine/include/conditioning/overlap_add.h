#pragma once

// The overlap-add block engine: the linear convolution of a record of any
// length with a filter whose impulse response has the lags -M .. M-1, given
// as the product of up to two spectra on a grid of G points. The record is
// cut into blocks of B = G - 2M samples; each block goes into its frame with
// M zero samples ahead (and G - M - b zeros after), is transformed forward,
// multiplied by the tables, transformed back, and its frame is added onto
// the result where it overlaps the neighbouring blocks' frames. So the
// result has zero delay and the input's length, and nothing wraps around.
//
// With P phases the engine interpolates: phase k is the signal advanced by
// k/P sample, by k multiplications of the block spectrum with a phase ramp
// (fspMakeRampTable or fspMakeShiftTable with step 2 pi / (P G)), so
// out[t P + k] is the result at time t + k/P samples. The phase-0 result can
// also replace the input (write-back): results that land on input the next
// block has not read yet are held back in a tail of M samples until it has.
//
// The engine keeps no state: the tables, the ramp and the work area are the
// caller's. The family-B framework configures it with G = 2048, M = 512.

#include <cstdint>

#include "conditioning/block_transform.h"

// Work arrays: spectrum, phase-0 output and phase output of G values each,
// and the write-back tail of M values each.
struct FspOverlapAddWork {
  double* spectrumRe;
  double* spectrumIm;
  double* outputRe;
  double* outputIm;
  double* phaseRe;
  double* phaseIm;
  double* tailRe;
  double* tailIm;
  // With the transform's steps and P > 1: the block spectrum and the phase
  // ramp in the steps' order, G values each (null without the steps).
  double* orderedRe;
  double* orderedIm;
  double* rampOrderedRe;
  double* rampOrderedIm;
  // Optional, with outputs and P > 1: kFspFrameGroup frames of G values
  // each. Phases 1 .. P-1 are then transformed back into them and added
  // onto the outputs a group of consecutive phases at a time, so that the
  // neighbouring output values of one time are written together rather
  // than in one strided pass per phase (null: one pass per phase).
  double* groupRe;
  double* groupIm;
};

// The phases a frame group holds: the 8 values of one 64-byte cache line.
inline constexpr int32_t kFspFrameGroup = 8;

struct FspOverlapAddSetup {
  int32_t grid;    // G, a size the transform takes
  int32_t margin;  // M, with G - 2M >= 2M (each frame overlaps only its neighbours)
  int32_t phases;  // P; below 1 no outputs are written
  bool writeBack;  // the phase-0 result replaces the input
  // Tables of G bins multiplied onto each block spectrum in this order;
  // null for none.
  const double* tableRe[2];
  const double* tableIm[2];
  // The phase ramp for 1/P sample (read only when P > 1).
  const double* rampCos;
  const double* rampSin;
  FspBlockTransform transform;
  // Optional: the inverse transforms of the block spectrum into the output
  // arrays run through this instead of a copy and `transform`. Null: none.
  FspBlockTransformInto transformInto;
  // Optional, with the work's ordered arrays: phases 1 .. P-1 multiply the
  // ramp onto the spectrum in the steps' order and transform with
  // runOrdered, so that the spectrum is put in that order once per block
  // rather than once per phase. Null: none.
  FspBlockTransformSteps transformSteps;
  FspOverlapAddWork work;
  // Called with each block's spectrum after the tables; null for none.
  void (*spectrumHook)(void* context, const double* re, const double* im);
  void* spectrumContext;
  FspBlockCheck check;
  // With no outputs and no write-back: only the phases k with
  // phaseWanted[k] set are transformed back (every phase's ramp up to the
  // last wanted one is still applied, so a wanted phase's frame is the same
  // to the bit); null: all.
  const bool* phaseWanted;
  // Optional, with no outputs and no write-back: phase k's whole frame of G
  // values (its index 0 at record time s - M for the block starting at s)
  // is transformed back straight into frameRe[k] and frameIm[k] (G values
  // each, apart from every other array), for the wanted phases only; null:
  // into the work arrays.
  double* const* frameRe;
  double* const* frameIm;
};

// Runs the engine over n samples of inI/inQ (inQ null: zero Q input, and
// only inI is written back). With P >= 1, outI (and outQ unless null)
// receive n P samples; they need no clearing (outI may be null: nothing is
// added up then, the frames go only to frameRe/frameIm). Result 0 (also for
// n <= 0, nothing done); -1 when the check stopped the run (outputs and write-back
// complete up to that block) or the transform failed.
int32_t fspOverlapAdd(const FspOverlapAddSetup& setup, double* inI, double* inQ, int32_t n, double* outI,
                      double* outQ);

// One frame's contribution to a strided result: adds src[0 .. addCount-1]
// onto dst[0], dst[stride], ... (the part that overlaps the previous frame)
// and stores the next copyCount values of src into the strided places after
// them. With skipLead the first addCount values of src are skipped instead
// (they lie before the record) and the copy starts at dst[0]. A count <= 0
// does nothing; src and dst must not overlap.
void fspOverlapAccumulate(const double* src, double* dst, int32_t stride, int32_t addCount, int32_t copyCount,
                          bool skipLead);

// fspOverlapAccumulate of count frames at once: frame j (src[j]) goes to
// dst + j, the values of one time next to each other written together.
// Each destination value receives the same operation as from count calls
// of fspOverlapAccumulate.
void fspOverlapAccumulateGroup(const double* const* src, int32_t count, double* dst, int32_t stride,
                               int32_t addCount, int32_t copyCount, bool skipLead);

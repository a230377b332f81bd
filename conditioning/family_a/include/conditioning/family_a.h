#pragma once

// The signal-conditioning framework, family A: filters I/Q records in the
// frequency domain, block by block, through two complex tables on one FFT
// grid of N = 256 or 1024 points (the size of the last correction table),
// or 4096 in copies built for it (see the build options below):
//   - the correction table, the measured response of the signal path to be
//     removed (amplitude in dB, phase in degrees);
//   - the measurement-filter table, a filter shape chosen by the library
//     with one parameter, evaluated at frequencies in units of the symbol
//     rate;
// and it can give the result P times interpolated (P phases a 1/P-sample
// step apart) by phase-ramp tables.
//
// Every table is held in FFT bin order: bin 0 is DC, bins 1 .. N/2 - 1 the
// positive frequencies k fs/N, bin N/2 the Nyquist bin and bin N - k the
// frequency -k fs/N.
//
// Each library or module that carries the framework links its own copy
// (fsp_add_family_a() in cmake/FspCopies.cmake, an object library with hidden
// symbols), so each has its own state, zero at load: no grid, correction and
// filter off. The copy runs on the carrier's own single-size radix-2 FFT
// (fspFftRadix2 of conditioning/fft_radix2.h, fsp_add_sized_ffts()), whose capacity
// must be at least 1024 (at least 4096 with GRID_LARGEST 4096). Build options of a copy (fsp_add_family_a):
//   MAX_PHASES          the largest P of fspFilterBlocks (16 or 32);
//   SHORT_RECORD_FAILS  what a record shorter than one block gives: -1
//                       (ALWAYS); -1 when a grid was already set, 0 when
//                       the call set up the default grid (ON); 0 (OFF).
//   GRID_LARGEST        1024 or 4096: the size of the tables and work area,
//                       and the grid of a filter built before any grid;
//   DEFAULT_SETUP       what a block filtering with no grid sets up:
//                       FLAT_CORRECTION (the flat 1024-point correction
//                       table) or LARGEST_GRID (that grid, correction off).
// It also holds the blocked FFT (fspFftBlocked), which makes sizes above
// 1024 points from the carrier's 1024-point transforms.
//
// Use:
//   fspBuildCorrectionTable(gainDb, phaseDeg, 1024);     // optional
//   fspBuildFilterTable(&shapeRow, 0.35, ts, period);     // optional
//   fspFilterBlocks(i, q, kFspACorrection | kFspAFilter | kFspAWriteBack, 1, n, nullptr, nullptr);
// The state is not locked: whoever carries a copy serialises every call
// into it, as for the family-B framework (conditioning/conditioning.h). The
// interface is C++ (namespace fsp): a library exports its own names, each
// through its guarded entry, never the framework's. Tests read a copy's
// tables through conditioning/testing.h (copies built with TESTING only).

#include <cstdint>

#include "conditioning/filter_shapes.h"  // FspFilterShapeEntry, the shape rows both families use

// Flags of fspFilterBlocks (other bits are ignored).
enum : int32_t {
  kFspACorrection = 1,  // multiply by the correction table, when it is valid
  kFspAFilter = 2,      // multiply by the measurement-filter table, when it is valid
  kFspAWriteBack = 4,   // the phase-0 result replaces the input
};

// The grid sizes: a correction table has 256 or 1024 points; copies built
// with GRID_LARGEST 4096 also take the 4096-point grid (their filter grid
// before any correction table, and their default set-up with LARGEST_GRID).
constexpr int32_t kFspAGridSmall = 256;
constexpr int32_t kFspAGridLarge = 1024;
constexpr int32_t kFspAGridHuge = 4096;

namespace fsp {

// --- Correction table ---

// Builds the correction table from n gain values (dB, a loss the table makes
// up for) and n phase values (degrees, removed), given in FFT bin order of
// the grid: table[k] = 10^(-gain[k]/20) e^(-j phase[k] pi/180). An absent
// array counts as 0 dB or 0 degrees. n must be 256 or 1024, else -1 with
// nothing changed. When n differs from the grid size the grid becomes n and
// a valid filter table is rebuilt on it from its stored settings. The
// correction is then valid; 0.
int32_t fspBuildCorrectionTable(const double* gainDb, const double* phaseDeg, int32_t n);

// --- Measurement-filter table ---

// Fills the filter table from a shape row and its parameter for the sampling
// interval and symbol period given (seconds), on the current grid (the
// copy's GRID_LARGEST when none is set yet): with step = (symbolPeriod / samplingInterval) / N,
// H[0] = shape(0), H[k] = shape(k step) and H[N - k] = shape(-k step) for
// k = 1 .. N/2 - 1, H[N/2] = shape(-(N/2) step). The settings are kept for a
// rebuild on another grid, and the filter is valid.
// 1 built; 0 nothing to do (the same row, parameter, interval and period as
// the valid table); -1 with the table unchanged for a null row, an interval
// or period that is not greater than 0 (or NaN), or a parameter the row
// refuses (its acceptsParameter).
int32_t fspBuildFilterTable(const FspFilterShapeEntry* shape, double parameter, double samplingInterval,
                            double symbolPeriod);

// Switches the filter off and forgets its settings.
void fspDisableFilter();

// Installs a filter table built outside the framework (for instance the
// product of several responses): n bins in FFT bin order, copied. n must be
// 256 or 1024 and equal the grid size; with no grid yet the grid becomes n
// (no correction table is built). The table is valid until the next filter
// build, fspDisableFilter or a change of the grid size, which drops it (the
// framework cannot rebuild it; its builder installs it again). 0; -1 with
// nothing changed for another n or absent arrays.
int32_t fspInstallFilterTable(const double* re, const double* im, int32_t n);

// --- Block filter ---

// Filters n samples of re/im, in blocks of N (the grid size) that overlap by
// N/2 (the last block moved back to end at sample n - 1): each block is
// transformed forward, multiplied by the tables the flags select, and
// transformed back; interior blocks give their middle half, the first block
// from its start and the last one up to its end, so the first and last N/4
// samples carry the circular wrap of a single block.
//   phases P = 1: outRe/outIm receive the n filtered samples;
//   P = 2 .. MAX_PHASES: they receive n P samples, out[t P + j] being the
//     signal at time t + j/P samples;
//   P <= 0: the outputs are not touched (may be null).
// With kFspAWriteBack the phase-0 result also replaces re/im; the samples a
// later block still needs are saved before they are overwritten, so the
// result equals the separate output.
// With no grid yet the copy's default is set up first: the flat correction
// table of 1024 points (gain 1, phase 0; DEFAULT_SETUP FLAT_CORRECTION), or
// the GRID_LARGEST grid with the correction off (LARGEST_GRID). Result 0; -1 for P above MAX_PHASES, for absent
// arrays, or when the transform refuses the grid size. A record shorter than
// one block is left as it is, outputs untouched, with the build's
// short-record result: -1 with SHORT_RECORD_FAILS ALWAYS; with ON -1, but 0
// when the grid was set up by this call; 0 with OFF.
// re/im must not overlap the outputs.
int32_t fspFilterBlocks(double* re, double* im, int32_t flags, int32_t phases, int32_t n, double* outRe,
                        double* outIm);

// out = in * table over the G bins of the current grid (n is not read: every
// caller passes G); nothing when no grid is set. The input is not modified;
// in and out may be the same arrays.
void fspMultiplyTable(const double* re, const double* im, int32_t n, double* outRe, double* outIm,
                      const double* tableRe, const double* tableIm);

// --- Shapes of this family (rows of a library's shape table) ---

// "rect": 1 when 2 |x| < width, else 0 (x in units of the symbol rate).
void fspShapeRect(double x, double width, double* outRe, double* outIm);

// "RCwin": with s the samples per symbol (T / sampling interval), 1 for
// |x| <= 1.5 s, 0 from 3.75 s, between them (1 + cos(pi (|x| - 1.5 s) / (2.25 s))) / 2.
// A library passes s as the parameter of the table build (the row has no
// parameter of its own). On a grid |x| never exceeds s/2, so every bin is 1.
void fspShapeRCWindow(double x, double samplesPerSymbol, double* outRe, double* outIm);

// --- Blocked FFT ---

// In-place complex FFT of M = |n| points (n > 0 forward, scaled by 1/M;
// n < 0 inverse, unscaled: the conventions of fspFftRadix2), M a power of two.
// Up to 2047 points it is the carrier's fspFftRadix2 and returns its result;
// larger sizes are 1024-point fspFftRadix2 transforms joined by the remaining
// radix-2 stages (0 forward, 1 inverse). -1 with the arrays untouched for
// a size that is not a power of two (or 0), for more than 2^24 points, for
// null arrays, or when fspFftRadix2 refuses a size up to 2047. The carrier's
// fspFftRadix2 must take 1024 points (fsp_add_sized_ffts RADIX2_CAPACITY).
int32_t fspFftBlocked(int32_t n, double* re, double* im);

// The reordering fspFftBlocked needs before its B-point transforms: the
// bit-reverse permutation over all M points, then inside every block of B
// points the bit-reverse permutation over B points (which each B-point
// transform undoes). Nothing when B >= M. M and B are powers of two.
void fspBitRevBlocks(int32_t M, int32_t B, double* re, double* im);

// --- State ---

// Returns the copy's state to what it is at load: no grid, correction and
// filter off, their settings forgotten.
void fspResetFamilyA();

}  // namespace fsp

#pragma once

// The RFID library's filter front over its copy of the family-B framework
// (conditioning/conditioning.h): the stored rates, the correction table and the
// measurement filter live in the framework; this adds the reference filter,
// built at N >= 16 samples per symbol and scaled by N, and the oversampling
// of symbol-spaced values through it.

#include <cstdint>

#include "conditioning/conditioning.h"

namespace fsp::rfid {

// The smallest reference-filter resolution in samples per symbol.
inline constexpr int32_t kReferenceMinimumSamples = 16;

// The reference filter's state (no shape at load).
const FspFilterState& rfidReferenceFilter();

// N for s samples per symbol: s rounded up to a whole number, at least 16.
int32_t rfidReferenceSamples(double samplesPerSymbol);

// Builds the reference filter for the stored rates at N samples per symbol
// (rfidReferenceSamples of symbol period / sampling interval) and scales its
// response by N. A null name is the empty name, which selects no shape.
// -1 when a rate is missing (filter unchanged), for an unknown name (filter
// cleared) or a parameter the shape refuses; 0 otherwise (also when nothing
// had to be rebuilt).
int32_t rfidSelectReferenceFilter(const char* name, double parameter);

// This library's overlap filtering: correction (flag bit 0, when a table is
// active) and measurement filter (bit 1, when a shape is selected) applied
// to count I/Q samples at P phases into outI/outQ, as fspOverlapProcessCore.
// Bit 2 asks for a new run, which every call is (nothing carries from one
// call to the next); the input is never written. 0, or -1 as the core.
int32_t rfidOverlapFilter(const double* inI, const double* inQ, int32_t flags, int32_t phases, int32_t count,
                          double* outI, double* outQ);

// Oversamples count symbol-spaced values (one complex value per symbol) to R
// samples per symbol (R < 1 counts as 1) into outI/outQ (room for R * count
// each; inQ and outQ may be null for a real signal). With a reference shape
// the values, placed N points apart, are filtered through the reference
// filter rebuilt for the current rates at R interpolation phases and every
// N-th point is kept; without one, R = 1 copies and a larger R holds each
// value centred on its instant (for even R the sample midway between two
// values is their mean; zeros after the last value). Returns R * count, or
// -1 when a rate is missing, count is negative or an argument is null.
int32_t rfidOversampleReference(const double* inI, const double* inQ, int32_t ratio, int32_t count, double* outI,
                                double* outQ);

}  // namespace fsp::rfid

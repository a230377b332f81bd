#pragma once

// Symbol measures and hard decisions of PSK and QAM constellations, shared
// by the demodulation engine and the general demodulation library: the
// symbol amplitude, the origin offset of a constellation without a
// reference, and the nearest ideal points.

#include <cstdint>

namespace fsp {

// A cross-QAM constellation as a square grid of (I index, Q index) points
// with missing corner points; both lists are grouped by corner: (0,0),
// (0,last), (last,0), (last,last).
struct FspGridPoint {
  int i;
  int q;
};
struct FspCrossQam {
  int gridSize;
  int missingPerCorner;
  int candidatesPerCorner;
  const FspGridPoint* missing;     // 4 x missingPerCorner points
  const FspGridPoint* candidates;  // 4 x candidatesPerCorner replacements
};
// 32QAM (6 x 6) then 128QAM (12 x 12), ended by a grid size of 0.
extern const FspCrossQam kFspCrossQam[];

// The RMS magnitude of n symbols (0 for none).
double fspRmsAmplitude(const double* i, const double* q, int32_t n);
// The amplitude of the corner point of a QAM constellation of L levels per
// axis half: sqrt(2) x the mean of the |I| and |Q| values in the outer level
// (at or above (2L - 2)/(2L - 1) of the largest).
double fspQamOuterAmplitude(const double* i, const double* q, int32_t n, int32_t levelsPerAxis);

// The offset of one coordinate of a QAM constellation (level spacing d):
// for each level with values of both signs, half the difference of the
// mean positive and mean negative magnitude, averaged; 0 when none.
double fspQamOriginOffset(const double* v, int32_t n, int32_t levelsPerAxis, double spacing);
// The offset of coordinate x of a PSK constellation from the means of x in
// K angular sectors of x / |y| (mirrored pairs averaged); K < 2 the mean.
double fspPskOriginOffset(const double* x, const double* y, int32_t n, int32_t sectors);

// The origin offsets (I, Q) of n PSK symbols of M states: I against Q with
// K = 2 sectors (M <= 4) or M/2 + 1, Q against I with M/2 (M >= 5: M/2 + 1).
void fspPskOriginOffsets(const double* i, const double* q, int32_t n, int32_t states, double* offsetI,
                         double* offsetQ);
// The origin offsets of n QAM symbols of L levels per axis half, the level
// spacing taken from their outer amplitude.
void fspQamOriginOffsets(const double* i, const double* q, int32_t n, int32_t levelsPerAxis, double* offsetI,
                         double* offsetQ);

// Hard PSK decisions of amplitude A for M states: M = 2 on the I axis, M = 4
// on the diagonals (axesRotated: on the axes, the nearest one), M = 8 the
// eight points. Outputs may be the inputs.
void fspDecidePsk(const double* i, const double* q, int32_t n, int32_t states, bool axesRotated, double amplitude,
                  double* outI, double* outQ);
// Hard QAM decisions on the grid of 2L levels per axis whose corner point
// has the amplitude A (all (0, 0) when A <= 0); a missing corner point of a
// cross constellation becomes its corner's candidate nearest to the
// symbol. Outputs may be the inputs.
void fspDecideQam(const double* i, const double* q, int32_t n, int32_t levelsPerAxis, double amplitude,
                  double* outI, double* outQ);

}  // namespace fsp

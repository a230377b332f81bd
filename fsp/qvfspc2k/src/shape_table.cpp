// How qvfspc2k configures its conditioning layer: its shape table
// ("nyquist" in place of "root nyquist", and the two IS-95 tap responses)
// and the kept measurement filter, which the analysis can set again after
// switching to another.

#include "fsp/shared/cdma/conditioning.h"
#include "is95_responses.h"

namespace fsp::cdma {

namespace {

const ShapeRow kC2kShapeRows[] = {
    {"nyquist", fspShapeNyquist, nullptr, false},
    {"cdma2k1x", nullptr, FillCdma2k1x, false},
    {"equalizer", EqualizerShape, nullptr, true},
    {"IS-95+EQ", nullptr, qvfspc2k::FillIs95Equalized, false},
    {"IS-95", nullptr, qvfspc2k::FillIs95, false},
    {nullptr, nullptr, nullptr, false},
};

}  // namespace

const LibraryConfig kLibraryConfig{kC2kShapeRows, true};

}  // namespace fsp::cdma

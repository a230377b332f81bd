// The shape tables of the CDMA libraries.

#include "fsp/shared/cdma/conditioning.h"

namespace fsp::cdma {

const ShapeRow kEvDoShapeRows[] = {
    {"root nyquist", fspShapeRootNyquist, nullptr, false},
    {"cdma2k1x", nullptr, FillCdma2k1x, false},
    {"equalizer", EqualizerShape, nullptr, true},
    {nullptr, nullptr, nullptr, false},
};

}  // namespace fsp::cdma

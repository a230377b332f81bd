// How the library configures its copy of the CDMA conditioning layer, whose
// correction-table builder fspSetCorrectionTable runs: a shape table of its
// own with the framework's three shapes, and no kept measurement filter.

#include "fsp/shared/cdma/conditioning.h"

namespace fsp::cdma {

namespace {

const ShapeRow kIfCorrShapeRows[] = {
    {"root nyquist", fspShapeRootNyquist, nullptr, false},
    {"nyquist", fspShapeNyquist, nullptr, false},
    {"gauss", fspShapeGauss, nullptr, false},
    {nullptr, nullptr, nullptr, false},
};

}  // namespace

const LibraryConfig kLibraryConfig{kIfCorrShapeRows, false};

}  // namespace fsp::cdma

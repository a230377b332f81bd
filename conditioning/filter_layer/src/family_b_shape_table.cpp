// The shape table of a filter-layer copy that offers the framework's three
// shapes only, with the framework's parameter checks.

#include "conditioning/filter_layer.h"

namespace fsp {

const FspShapeRow kFspLibraryShapes[] = {
    {{"root nyquist", fspShapeRootNyquist, fspParameterIsNumber}, 0},
    {{"nyquist", fspShapeNyquist, fspParameterIsNumber}, 0},
    {{"gauss", fspShapeGauss, fspParameterIsPositive}, 0},
    {{nullptr, nullptr, nullptr}, 0},
};

}  // namespace fsp

#include "sorrel/MatReal64.h"

#include "RealMatrixImpl.h"

namespace Sorrel {

template class RealMatrix<double, MatReal64>;

}  // namespace Sorrel

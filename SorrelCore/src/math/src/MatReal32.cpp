#include "sorrel/MatReal32.h"

#include "RealMatrixImpl.h"

namespace Sorrel {

template class RealMatrix<float, MatReal32>;

}  // namespace Sorrel

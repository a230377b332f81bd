#include "sorrel/BaseMatrix.h"

namespace Sorrel {

template class BaseMatrix<float>;
template class BaseMatrix<double>;
template class BaseMatrix<unsigned char>;

}  // namespace Sorrel

#include "sorrel/BaseVector.h"

namespace Sorrel {

template class BaseVector<float>;
template class BaseVector<double>;
template class BaseVector<Cplx32>;
template class BaseVector<Cplx64>;
template class BaseVector<unsigned char>;
template class BaseVector<short>;
template class BaseVector<int>;
template class BaseVector<unsigned int>;

}  // namespace Sorrel

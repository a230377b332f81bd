// How the conditioning tests and the benchmark configure their copies: the
// 1xEV-DO shape table, and a kept measurement filter in the builds with
// CDMA_PROBE_KEEPS_FILTER set.

#include "fsp/shared/cdma/conditioning.h"

#ifndef CDMA_PROBE_KEEPS_FILTER
#define CDMA_PROBE_KEEPS_FILTER 0
#endif

namespace fsp::cdma {

const LibraryConfig kLibraryConfig{kEvDoShapeRows, CDMA_PROBE_KEEPS_FILTER != 0};

}  // namespace fsp::cdma

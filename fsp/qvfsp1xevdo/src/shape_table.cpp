// How qvfsp1xevdo configures its conditioning layer: the 1xEV-DO shape
// table, in which "IS-95" and "IS-95+EQ" are no rows (they act as unknown
// names: the measurement filter is refused and switched off), and no kept
// measurement filter (the analysis never switches filters).

#include "fsp/shared/cdma/conditioning.h"

namespace fsp::cdma {

const LibraryConfig kLibraryConfig{kEvDoShapeRows, false};

}  // namespace fsp::cdma

// The offset-QPSK analyzer until it is built: it reports a failure.

#include "GPDemodEngine.h"

namespace Sorrel {

int GPDemodEngine::AnalyzeOqpsk(double*, double*, double*, double*, int) { return -1; }

}  // namespace Sorrel

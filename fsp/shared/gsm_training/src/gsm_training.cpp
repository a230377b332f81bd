// The GSM normal-burst training sequences 0..7.

#include "fsp/shared/gsm_training.h"

namespace fsp {

const uint32_t kGsmTrainingSequences[kGsmTrainingSequenceCount] = {0x0970897, 0x0B778B7, 0x10EE90E, 0x11ED11E,
                                                                   0x06B906B, 0x13AC13A, 0x29F629F, 0x3BC4BBC};

}  // namespace fsp

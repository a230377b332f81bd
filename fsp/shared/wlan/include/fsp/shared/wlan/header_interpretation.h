#pragma once

// The interpretation of a DSSS PLCP header (SIGNAL, SERVICE and LENGTH of
// the packet state, decoded beforehand) into the payload's modulation (the
// expected signal type) and its symbol count.

#include <cstdint>

#include "fsp/shared/wlan/segment.h"

namespace fsp::wlan {

// With a DSSS header segment: expected type and symbol count (into the
// LENGTH field and the remaining symbols) by the header's rate row; an
// unknown rate gives the fallback type and -1. Without a segment: the
// fallback type and LENGTH -1. With another segment: the fallback type.
void InterpretHeader(const WlanSegment* header, WlanPacketState& state, int32_t standardType);

}  // namespace fsp::wlan

#pragma once

#include <cstdint>

namespace tavik {

// The channels of qvShared: their number and the names (as given to
// OpenSharedBlock) of the two tables every process shares, each of
// kSharedChannelCount signed 32-bit entries.
inline constexpr int kSharedChannelCount = 16;
inline constexpr const char* kSharedCapacityTableName = "Tavik_SizeSharedMem";
inline constexpr const char* kSharedStoredTableName = "Tavik_SizeSharedData";

// The buffer size the capacity table now gives channel bid: 0 for a channel
// outside 0 to 15, a channel without a buffer, or when no process has the
// table open.
int32_t SharedChannelCapacity(int bid);

}  // namespace tavik

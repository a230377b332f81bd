/*
 * Reads one channel's capacity straight from the shared table, which it opens for this call
 * instead of creating it.
 */
#include "tavik/shared_channel_table.h"

#include <atomic>
#include <string>

#include "win/file_mapping.h"

namespace tavik {

int32_t SharedChannelCapacity(int bid) {
  if (bid < 0 || bid >= kSharedChannelCount) return 0;
  // OpenSharedBlock puts "Tavik_" before the name.
  auto table = win::FileMapping::Open(std::string("Tavik_") + kSharedCapacityTableName);
  // Sixteen 4-byte entries need 64 bytes.
  if (!table || table->Size() < kSharedChannelCount * sizeof(int32_t)) return 0;
  return std::atomic_ref<int32_t>(static_cast<int32_t*>(table->Data())[bid]).load();
}

}  // namespace tavik

#include "headercache.h"

#include <cstring>

namespace vond {

HeaderCache::HeaderCache() : entries_(std::make_unique<Entry[]>(kSlots)) {}

unsigned HeaderCache::SlotOf(const char* text, int length) {
  // FNV-1a over the text.
  uint32_t hash = 2166136261u;
  for (int i = 0; i < length; ++i) hash = (hash ^ static_cast<uint8_t>(text[i])) * 16777619u;
  return (hash ^ (hash >> 16)) % kSlots;
}

HeaderCache::Entry* HeaderCache::Find(const char* text, int length, uint64_t generation) {
  if (length <= 0 || length > kMaxText) return nullptr;
  Entry& entry = entries_[SlotOf(text, length)];
  if (entry.length != length || entry.generation != generation || entry.node == nullptr) return nullptr;
  if (std::memcmp(entry.text, text, static_cast<std::size_t>(length)) != 0) return nullptr;
  return &entry;
}

HeaderCache::Entry* HeaderCache::Claim(const char* text, int length, uint64_t generation) {
  if (length <= 0 || length > kMaxText) return nullptr;
  Entry& entry = entries_[SlotOf(text, length)];
  std::memcpy(entry.text, text, static_cast<std::size_t>(length));
  entry.length = length;
  entry.generation = generation;
  entry.node = nullptr;
  entry.branch = nullptr;
  entry.canonicalKept = false;
  return &entry;
}

}  // namespace vond

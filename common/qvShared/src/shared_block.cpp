/*
 * Creates, opens and releases named blocks; the view is borrowed from the mapping, so it is usable
 * only while the handle keeps that mapping.
 */
#include "tavik/shared_block.h"

namespace tavik {

void* OpenSharedBlock(bool& created, SharedBlockHandle& mapping, size_t size, const std::string& name) {
  created = false;
  mapping.reset();
  bool existed = false;
  mapping = win::FileMapping::Create("Tavik_" + name, size, &existed);
  if (!mapping) return nullptr;
  created = !existed;
  return mapping->Data();
}

void CloseSharedBlock(SharedBlockHandle& mapping, void*& view) {
  view = nullptr;
  mapping.reset();
}

}  // namespace tavik

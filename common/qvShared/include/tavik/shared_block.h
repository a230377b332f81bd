#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "win/file_mapping.h"

namespace tavik {

// The one mapping handle of a shared block; empty when none.
using SharedBlockHandle = std::unique_ptr<win::FileMapping>;

// Creates or opens the named file mapping "Tavik_" + name of that many bytes
// (an existing one keeps the size its creator gave) and returns its view, or
// nullptr when that fails. created tells whether this call made it. Any
// mapping the handle held before is released first.
void* OpenSharedBlock(bool& created, SharedBlockHandle& mapping, size_t size, const std::string& name);

// Releases the view and the handle, whichever there is; both end up empty.
void CloseSharedBlock(SharedBlockHandle& mapping, void*& view);

}  // namespace tavik

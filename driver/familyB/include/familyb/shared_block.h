#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "tavik/shared_block.h"

namespace driver::familyb {

// A block of the shared driver state that this process cannot use: it cannot
// be mapped, or it exists already with another size than its owner needs.
class BlockRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One named block of the shared driver state, mapped into this process. The
// first process that opens a name creates the block zero-filled; later ones
// attach to it. The owners' prefix "Tavik_" goes before the block name and the
// shared-block layer adds its own, so the object is named "Tavik_Tavik_" +
// block name.
class SharedBlock {
 public:
  // Throws BlockRefused when the block cannot be mapped or an existing block
  // does not have exactly size bytes.
  SharedBlock(const std::string& blockName, size_t size);
  ~SharedBlock();
  SharedBlock(const SharedBlock&) = delete;
  SharedBlock& operator=(const SharedBlock&) = delete;

  // The name of the system object behind a block.
  static std::string ObjectName(const std::string& blockName) { return "Tavik_Tavik_" + blockName; }

  bool Created() const { return created_; }
  void* Data() const { return view_; }
  size_t Size() const { return size_; }

 private:
  tavik::SharedBlockHandle handle_;
  void* view_ = nullptr;
  size_t size_ = 0;
  bool created_ = false;
};

// A block that holds one record.
template <typename Record>
class SharedRecord {
  static_assert(std::is_trivially_copyable_v<Record> && std::is_standard_layout_v<Record>);

 public:
  explicit SharedRecord(const std::string& blockName) : block_(blockName, sizeof(Record)) {}

  bool Created() const { return block_.Created(); }
  Record& operator*() const { return *static_cast<Record*>(block_.Data()); }
  Record* operator->() const { return static_cast<Record*>(block_.Data()); }

 private:
  SharedBlock block_;
};

}  // namespace driver::familyb

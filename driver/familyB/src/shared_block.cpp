#include "familyb/shared_block.h"

#include "win/named_objects.h"

namespace driver::familyb {

SharedBlock::SharedBlock(const std::string& blockName, size_t size) : size_(size) {
  view_ = tavik::OpenSharedBlock(created_, handle_, size, "Tavik_" + blockName);
  std::string object = "\"";
  object.append(ObjectName(blockName)).append("\"");
  if (!view_) throw BlockRefused("block " + object + " cannot be mapped: " + win::LastObjectError());
  if (handle_->Size() != size) {
    const std::string found = std::to_string(handle_->Size());
    tavik::CloseSharedBlock(handle_, view_);
    throw BlockRefused("block " + object + " has " + found + " bytes, " + std::to_string(size) + " needed");
  }
}

SharedBlock::~SharedBlock() { tavik::CloseSharedBlock(handle_, view_); }

}  // namespace driver::familyb

/*
 * Offers a named block of shared memory as a thin owner of one shared segment, whose payload is
 * the data callers see.
 */
#include "win/file_mapping.h"

#include "shared_segment.h"

namespace win {

using detail::SegmentKind;
using detail::SharedSegment;

FileMapping::FileMapping(std::unique_ptr<SharedSegment> segment) : segment_(std::move(segment)) {}

FileMapping::~FileMapping() = default;

std::unique_ptr<FileMapping> FileMapping::Create(const std::string& name, size_t size, bool* existed) {
  // Set here because the size check below can return before the segment code sees the pointer.
  if (existed) *existed = false;
  if (size == 0) {
    detail::SetObjectError("cannot create \"" + name + "\" with no size");
    return nullptr;
  }
  auto segment = SharedSegment::Open({name, SegmentKind::FileMapping, size, true, {}, {}}, existed);
  if (!segment) return nullptr;
  return std::unique_ptr<FileMapping>(new FileMapping(std::move(segment)));
}

std::unique_ptr<FileMapping> FileMapping::Open(const std::string& name) {
  // The opener names no size of its own and passes 0; Size() tells the length afterwards.
  auto segment = detail::OpenExistingSegment(name, SegmentKind::FileMapping, 0);
  if (!segment) return nullptr;
  return std::unique_ptr<FileMapping>(new FileMapping(std::move(segment)));
}

// The pointer belongs to the segment, so it must not be used after this object is gone.
void* FileMapping::Data() const { return segment_->Payload(); }

size_t FileMapping::Size() const { return segment_->PayloadSize(); }

}  // namespace win

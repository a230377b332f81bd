#pragma once

// For tests only: makes every following ippsMalloc_* fail (true) or succeed
// again (false), so that callers' handling of exhausted memory can be checked.
namespace ipp_testing {
void FailAllocations(bool fail);
}

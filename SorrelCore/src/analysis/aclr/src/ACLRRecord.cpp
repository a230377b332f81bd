#include "ACLRRecord.h"

#include "sorrel/IQTReader.h"
#include "sorrel/SorrelException.h"
#include "sorrel/Utilities.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace Sorrel {

bool ReadACLRRecord(VecCplx32& samples) {
  constexpr int kFrames = 65;
  try {
    std::unique_ptr<char[]> path(Utilities::GetAbsolutePath("..\\..\\src\\analysis\\ACLR\\testdata\\ACLR.iqt"));
    std::vector<FrameHeader> headers(kFrames);
    IQTReader reader(path.get());
    return reader.GetIQData(0, kFrames, headers.data(), samples);
  } catch (const SorrelException& e) {
    std::fprintf(stderr, "ACLR.iqt: %s (code %d)\n", e.message ? e.message : "", static_cast<int>(e.code));
    return false;
  }
}

}  // namespace Sorrel

#pragma once

#include <string>

namespace tavik {

// The product name with one blank after its leading run of letters (A-Z,
// a-z) when that run is not empty and something follows it ("MZR400A" gives
// "MZR 400A"); otherwise the name unchanged.
std::string SpaceProductName(const std::string& name);

}  // namespace tavik

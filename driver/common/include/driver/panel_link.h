#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace driver {

// What the caller and the front-panel receive thread share: one request word
// and the product and serial texts. The caller writes a text before the code;
// the thread clears the code when it has carried the request out.
struct PanelLink {
  std::atomic<int32_t> request{0};
  std::mutex textMutex;
  std::string product;
  std::string serial;
  // The six 10-character texts last read from the panel's memory.
  std::array<std::string, 6> memoryTexts;
};

}  // namespace driver

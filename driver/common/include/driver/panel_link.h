#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace driver {

// What the caller and the front-panel receive thread share: one request word
// and the texts. The caller writes a text before the code; the thread clears
// the code when it has carried the request out.
struct PanelLink {
  // 0 none, 1 write the product name, 2 write the serial number, 3 read the
  // identity.
  std::atomic<int32_t> request{0};
  std::mutex textMutex;
  // What requests 1 and 2 write into the panel's memory.
  std::string productToWrite;
  std::string serialToWrite;
  // The identity last read from the panel.
  std::string product;
  std::string serial;
  // The six 10-character texts last read from the panel's memory.
  std::array<std::string, 6> memoryTexts;
  // The caption of the window that receives the panel's keys and knob.
  std::string mainWindowCaption;
};

}  // namespace driver

#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "card_test_host.h"
#include "familyb/block_geometry.h"
#include "familyb/frame_data.h"
#include "familyb/mem_control.h"
#include "familyb/start.h"
#include "object_prefix.h"

namespace driver::familyb {

// The units that work the acquisition memory of a family-B card of a layout
// (its access, the memory control, the block start and the frame data) over
// the simulated card and local tables of `slots` frame slots. Bind() ties
// them to the setup once the test has derived it.
struct CardUnits : driver::testing::CardTestHost {
  CardUnits(const char* objectPrefix, const AcquisitionLayout& cardLayout, int32_t slots)
      : layout(cardLayout),
        blocks(size_t(slots)),
        frames(size_t(slots)),
        minMax(size_t(slots), kNotScanned),
        zoomFrames(size_t(slots)) {
    driver::testing::UseOwnObjectPrefix(objectPrefix);
    WithOptionCal();
    if (layout.framesInWindow) card->SetWindowMemory(uint32_t(slots));
    cal.MaxFrameSlots = cal.MaxBlockSize = slots;
    access = std::make_unique<TAccess>(Host({"prog"}), layout);
  }

  void Bind() {
    memory.Bind(MemHost{access.get(), &run, &setup, blocks, frames, minMax, scratch, nullptr, nullptr, nullptr,
                        &layout});
    start = std::make_unique<TStart>(
        StartHost{access.get(), &clock, &setup, &control, cal.MaxFrameSlots, &log, &layout});
    data = std::make_unique<TData66>(DataHost{access.get(), &run, &setup, &setup, &cal, blocks, frames, minMax,
                                              zoomFrames, nullptr, [] { return 46000.5; }, nullptr, &layout});
  }

  const AcquisitionLayout& layout;
  std::unique_ptr<TAccess> access;
  CalRecord cal{};
  TSetupRecord setup{};
  RunRecord run{};
  std::vector<BlockEntry> blocks;
  std::vector<FrameAttr> frames;
  std::vector<FrameMinMax> minMax;
  std::vector<FrameAttr> zoomFrames;
  std::vector<uint32_t> scratch = std::vector<uint32_t>(kFftPoints);  // DrvIQFrame1024T
  TMemControl memory;
  uint16_t control = 0;  // the board word that carries the trigger bits
  std::unique_ptr<TStart> start;
  std::unique_ptr<TData66> data;
};

}  // namespace driver::familyb

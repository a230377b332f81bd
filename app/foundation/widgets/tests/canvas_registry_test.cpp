#include <gtest/gtest.h>

#include <thread>

#include "widgets/canvas.h"
#include "widgets/canvas_registry.h"

namespace tavik::ui {
namespace {

TEST(CanvasRegistry, HandleLivesForOneScopeAndIsNeverReused) {
  TCanvas first, second;
  int32_t kept = 0;
  {
    CanvasHandle handle(first);
    kept = handle.Value();
    EXPECT_GT(kept, 0);
    EXPECT_EQ(CanvasRegistry::Instance().Find(kept), &first);
  }
  EXPECT_EQ(CanvasRegistry::Instance().Find(kept), nullptr);
  CanvasHandle again(second);
  EXPECT_NE(again.Value(), kept);
  EXPECT_EQ(CanvasRegistry::Instance().Find(kept), nullptr);
  EXPECT_EQ(CanvasRegistry::Instance().Find(again.Value()), &second);
}

TEST(CanvasRegistry, UnknownNumbersAreRefused) {
  for (int32_t number : {0, -1, 123456789, INT32_MAX}) EXPECT_EQ(CanvasRegistry::Instance().Find(number), nullptr);
}

TEST(CanvasRegistry, ALookupFromAnotherThreadIsRefused) {
  TCanvas canvas;
  CanvasHandle handle(canvas);
  TCanvas* seenElsewhere = &canvas;
  std::thread([&] { seenElsewhere = CanvasRegistry::Instance().Find(handle.Value()); }).join();
  EXPECT_EQ(seenElsewhere, nullptr);
  EXPECT_EQ(CanvasRegistry::Instance().Find(handle.Value()), &canvas);
}

}  // namespace
}  // namespace tavik::ui

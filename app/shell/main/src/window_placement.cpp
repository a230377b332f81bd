#include "shell/window_placement.h"

namespace tavik {

namespace {
constexpr int kDesignWidth = 800;
constexpr int kDesignHeight = 600;
}  // namespace

MainWindowPlace PlaceMainWindow(int screenWidth, int screenHeight, int captionHeight) {
  MainWindowPlace place;
  place.borderless = screenHeight <= kDesignHeight;
  const int caption = place.borderless ? 0 : captionHeight;
  place.left = screenWidth - kDesignWidth;
  place.top = screenHeight - kDesignHeight - caption;
  return place;
}

}  // namespace tavik

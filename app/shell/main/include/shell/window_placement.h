#pragma once

// Where the main window goes on the screen.

namespace tavik {

struct MainWindowPlace {
  bool borderless = false;
  int left = 0;  // of the window's frame
  int top = 0;   // of the window's frame
};

// A screen up to 600 pixels high shows the window without border; the window
// goes to left = screen width − 800 and so high that its client area starts
// at the top of the screen's bottom 600 pixels. captionHeight is the distance
// from the frame's top to the client area's top with a border.
MainWindowPlace PlaceMainWindow(int screenWidth, int screenHeight, int captionHeight);

}  // namespace tavik

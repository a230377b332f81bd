#pragma once

#include <functional>
#include <optional>
#include <string>

#include "driver/drive_map.h"

namespace front {

// What the model selection looks at.
struct SelectionHost {
  std::function<bool()> probe;   // the front-panel probe
  driver::DriveMap drives;       // drive paths of the calibration folder
  std::string frontFolder;       // host folder of the front's own file, ending in '/'
};

// The outcome of the model selection.
struct Selection {
  std::string model;
  std::string ecrOption;
  std::string luxOption;
  std::string calFolder;    // drive path with a trailing backslash
  std::string productCode;
};

// Which model it runs on: the front panel answers for "KTV5210"; else
// "Option.cal" in the calibration folder; else the product-version file
// "../meassys/defaultpk7.ver" beside the front; else "MZR460".
Selection SelectModel(const SelectionHost& host);

// The model driver of a selection: its file name and, relative to the
// front's folder, the folder of its fallback copy.
struct ModelDriverFile {
  std::string file;
  std::string fallbackFolder;
};

// None for a model name that no driver serves.
std::optional<ModelDriverFile> ModelDriverFor(const Selection& selection);

}  // namespace front

/*
 * Decides which model the front serves and which driver file belongs to it. SelectModel asks its
 * sources in a fixed order: an answering front panel settles the matter, then Option.cal in the
 * calibration folder, then the version file near the front's own folder, else the default model.
 * ModelDriverFor turns the resulting model name and option texts into a file name and a fallback
 * folder, without touching the disk.
 */
#include "model_selection.h"

#include <filesystem>
#include <string_view>

#include "driver/calibration_folder.h"
#include "tavik/string_list.h"
#include "tavik/text_helpers.h"

namespace front {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDefaultModel = "MZR460";
constexpr const char* kOptionFile = "Option.cal";
// Joined to the front folder without a separator, so that folder must end with one.
constexpr const char* kVersionFile = "../meassys/defaultpk7.ver";
constexpr const char* kLuxOn = "On";

// Product codes of the Lux models, by their leading characters.
constexpr std::string_view kLuxProducts[] = {"KTV5210B", "KTV5110B", "KTV5120B", "Trevi"};

// Model by the leading characters of the product code; the first match wins.
struct ProductModel {
  std::string_view prefix;
  const char* model;
};
// A code such as KTV5110B counts in both tables: it turns the Lux option on and yields MZR410,
// which leads to qvDrvCMzr460New. Plain KTV5110 also yields MZR410 but gets qvDrvCMzr460.
constexpr ProductModel kProductModels[] = {
    {"KTV5210", "KTV5210"},
    {"MZR410", "MZR410"},
    {"KTV5110", "MZR410"},
    {"Trevi", "KTV5210"},
};

// Model drivers by whole model name; a row with needsNewA40 applies only when
// the ECR or the Lux option is "on" (any case). The first fitting row wins.
struct DriverRow {
  std::string_view models[2];
  bool needsNewA40;
  const char* base;  // the file without ".DLL", also its fallback folder's name
};
// The row with needsNewA40 must stay above the plain row for the same models, or it would never be
// reached.
constexpr DriverRow kDriverRows[] = {
    {{"KTV5200", "KTV5210"}, false, "qvDrvCKtv5210"},
    {{"MZR410", "MZR460"}, true, "qvDrvCMzr460New"},
    {{"MZR410", "MZR460"}, false, "qvDrvCMzr460"},
    {{"KTV410", "KTV460"}, false, "qvDrvCKtv460"},
};

// The error_code overload makes an unreadable path count as "no file" instead of throwing.
bool IsFile(const std::string& path) {
  std::error_code error;
  return !path.empty() && fs::is_regular_file(path, error);
}

// Starting rfind at 0 allows a match at the first character only, so the rest of the text is not
// searched.
bool StartsWith(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

// Empty or absent entries leave the selection as it was. ECR30645 counts only when ECR30645_NEWA40
// gives nothing.
void ReadOptionFile(const std::string& path, Selection& selection) {
  tavik::TMyStringList list;
  list.LoadFromFile(path);
  if (std::string hardware = list.Value("Hardware"); !hardware.empty()) selection.model = hardware;
  std::string ecr = list.Value("ECR30645_NEWA40");
  if (ecr.empty()) ecr = list.Value("ECR30645");
  if (!ecr.empty()) selection.ecrOption = ecr;
  if (std::string lux = list.Value("Option:LUX"); !lux.empty()) selection.luxOption = lux;
}

void ReadVersionFile(const std::string& path, Selection& selection) {
  tavik::TMyStringList list;
  list.LoadFromFile(path);
  selection.productCode = list.Value("Product");
  const std::string& code = selection.productCode;
  for (std::string_view prefix : kLuxProducts) {
    if (StartsWith(code, prefix)) {
      selection.luxOption = kLuxOn;
      break;
    }
  }
  // An unknown or empty product code ends up with this default.
  selection.model = kDefaultModel;
  for (const ProductModel& row : kProductModels) {
    if (StartsWith(code, row.prefix)) {
      selection.model = row.model;
      break;
    }
  }
}

}  // namespace

Selection SelectModel(const SelectionHost& host) {
  Selection selection;
  if (host.probe && host.probe()) {
    selection.model = "KTV5210";
    return selection;
  }
  selection.calFolder = driver::FindCalFolderOnFixedDrives(host.drives);
  selection.model = kDefaultModel;
  const std::string optionPath = host.drives.Resolve(selection.calFolder + kOptionFile);
  // An existing option file ends the search even when it names no hardware; the default model set
  // above then stands and the version file is not read.
  if (IsFile(optionPath)) {
    ReadOptionFile(optionPath, selection);
    return selection;
  }
  const std::string versionPath = host.frontFolder + kVersionFile;
  if (IsFile(versionPath)) ReadVersionFile(versionPath, selection);
  return selection;
}

// Model names must match exactly, including case; one outside the table, possible through the
// "Hardware" entry, gives nullopt.
std::optional<ModelDriverFile> ModelDriverFor(const Selection& selection) {
  const bool newA40 = tavik::SameText(selection.ecrOption, "on") || tavik::SameText(selection.luxOption, "on");
  for (const DriverRow& row : kDriverRows) {
    if (selection.model != row.models[0] && selection.model != row.models[1]) continue;
    if (row.needsNewA40 && !newA40) continue;
    const std::string base = row.base;
    return ModelDriverFile{base + ".DLL", "../../../devtree/" + base};
  }
  return std::nullopt;
}

}  // namespace front

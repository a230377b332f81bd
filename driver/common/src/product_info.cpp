/*
 * Finds out which product is installed and which options it has, and maps product names to
 * hardware keys and titles. ReadProductInfo prefers the option file and falls back to the version
 * file of the installation; the startup state records which one was used. If neither exists, the
 * result keeps its defaults. The remaining functions are plain text rules that share no state.
 */
#include "driver/product_info.h"

#include <filesystem>

#include "driver/cal_files.h"
#include "tavik/text_helpers.h"

namespace driver {
namespace {

bool StartsWith(std::string_view text, std::string_view head) { return text.substr(0, head.size()) == head; }

bool IsOn(const KeyedCalFile& file, std::string_view key) { return tavik::SameText(file.Text(key), "On"); }

// The product-version file of the installation: one folder above the host
// program when "python" sits there, else two.
std::string VersionFilePath(const std::string& programFolder) {
  if (programFolder.empty()) return {};
  std::error_code error;
  // The path is built by joining text, so programFolder must end with a separator. The error code
  // keeps a failed check from throwing; it then counts as no folder.
  const std::string up = std::filesystem::is_directory(programFolder + "../python", error) ? "../" : "../../";
  std::string file = kProductVersionFile;
  for (char& c : file)
    if (c == '\\') c = '/';
  return programFolder + up + file;
}

std::string OptionLines(const KeyedCalFile& info, OptionList rule) {
  std::string lines;
  std::string names = info.Text("Option");
  while (!names.empty()) {
    std::string name;
    tavik::SplitFirst(names, ",", name);
    name = std::string(tavik::Trim(name));
    // For "A,,B" this rule stops after A, while otherwise the gap is skipped and B is read too.
    if (name.empty() && rule == OptionList::EndsAtEmptyName) break;
    // A listed name without a text of its own gives no line.
    if (name.empty() || info.Text(name).empty()) continue;
    if (!lines.empty()) lines += "\n";
    lines += name + "," + info.Text(name);
  }
  return lines;
}

}  // namespace

ProductInfo ReadProductInfo(const std::string& optionFileHostPath, const std::string& programFolder,
                            int32_t hardwareState, OptionList optionList) {
  ProductInfo result;
  std::string source = optionFileHostPath;
  if (CalFileExists(source)) {
    // Only the 16 bits of the hardware word count.
    result.startupState = (hardwareState & 0xFFFF) == 0 ? kProductFromOptionFileNoCard : kProductFromOptionFile;
  } else {
    source = VersionFilePath(programFolder);
    if (!CalFileExists(source)) return result;
    result.startupState = kProductFromVersionFile;
  }
  KeyedCalFile info;
  info.Load(source);
  // The has flags tell a missing key from one with an empty text; the option list is different and
  // counts as present only if its text is not empty.
  result.hasHardware = info.Has("Hardware");
  result.hardware = info.Text("Hardware");
  result.hasProduct = info.Has("Product");
  result.product = info.Text("Product");
  result.hasCopyright = info.Has("Copyright");
  result.copyright = info.Text("Copyright");
  result.hasOptionList = !info.Text("Option").empty();
  result.options = OptionLines(info, optionList);
  result.lux = IsOn(info, "Option:LUX");
  result.luxFrontPanel = IsOn(info, "Option:LUXFrontPanel");
  result.ifAttPositive = IsOn(info, "Option:IfAttPositive");
  result.fpgaVp30 = IsOn(info, "Option:FpgaVp30");
  return result;
}

const char* FamilyTitle(std::string_view hardwareKey) {
  return StartsWith(hardwareKey, "MZR") ? kSignalAnalyzerFamily : kSpectrumAnalyzerFamily;
}

std::string ProductWithTitle(std::string_view product, std::string_view familyTitle) {
  std::string text(product);
  // A product text that already has a comma keeps its own title.
  if (text.find(',') == std::string::npos) text.append(",").append(familyTitle);
  return text;
}

std::string HardwareOfProduct(std::string_view product) {
  if (StartsWith(product, "KTV5210")) return "KTV5210";
  if (StartsWith(product, "MZR410")) return "MZR410";
  // This product shares the hardware key of another family, so the result is not always the
  // matched prefix.
  if (StartsWith(product, "KTV5110")) return "MZR410";
  if (StartsWith(product, "Trevi")) return "KTV5210";
  return "MZR460";
}

std::string ProductTitle(std::string_view product) { return std::string(product.substr(0, product.find(','))); }

}  // namespace driver

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace driver {

// Family titles appended to the product text, and the notice reported when
// the product information names none.
inline constexpr const char* kSpectrumAnalyzerFamily = "Real-Time Spectrum Analyzer";
inline constexpr const char* kSignalAnalyzerFamily = "Real-Time Signal Analyzer";
inline constexpr const char* kDefaultCopyright = "Copyright (C) Tavik instrument software";

// Below the installation root found from the host program's folder.
inline constexpr const char* kProductVersionFile = "python\\mzr400a\\meassys\\defaultpk7.ver";

// Where the product information came from.
inline constexpr int32_t kProductFromOptionFile = 0;  // "Option.cal" with a card opened
inline constexpr int32_t kProductFromOptionFileNoCard = 1;
inline constexpr int32_t kProductFromVersionFile = 2;
inline constexpr int32_t kNoProductSource = -1;

// How a list of option names ends: at its first empty name, or only at its end
// with empty names skipped.
enum class OptionList { EndsAtEmptyName, SkipsEmptyNames };

// The product identification as its source file gives it, before a driver
// copies it into its own record.
struct ProductInfo {
  int32_t startupState = kNoProductSource;
  bool hasHardware = false, hasProduct = false, hasCopyright = false;
  std::string hardware;   // "Hardware" key
  std::string product;    // "Product" key
  std::string copyright;  // "Copyright" key
  // "Option" names the option keys; each listed key with a value gives a
  // line "<name>,<value>", lines joined by a line feed.
  bool hasOptionList = false;
  std::string options;
  // Option switches whose value is "On" in any letter case.
  bool lux = false, luxFrontPanel = false, ifAttPositive = false, fpgaVp30 = false;
};

// Reads the product information from "Option.cal" (host path given) when it
// exists, else from the product-version file of the installation that holds
// programFolder (a host folder ending in '/'). hardwareState is the card's
// hardware-present word: 0 when no card was opened.
ProductInfo ReadProductInfo(const std::string& optionFileHostPath, const std::string& programFolder,
                            int32_t hardwareState, OptionList optionList);

// The family title for a "Hardware" key: the signal analyzers' for "MZR..."
// models, the spectrum analyzers' for every other.
const char* FamilyTitle(std::string_view hardwareKey);

// A product key completed by a comma and the family title when it holds no
// comma.
std::string ProductWithTitle(std::string_view product, std::string_view familyTitle);

// The model name behind a product text from the product-version file, first
// match of its beginning winning.
std::string HardwareOfProduct(std::string_view product);

// The product text up to its first comma: the main window's title.
std::string ProductTitle(std::string_view product);

}  // namespace driver

#include "tavik/eng_format.h"

#include <cmath>
#include <string>

#include "tavik/number_format.h"
#include "tavik/rounding.h"
#include "tavik/text_helpers.h"

namespace tavik {
namespace {

struct Prefix {
  long double scale;
  char letter;  // 0: none; 'u' becomes the micro sign in the ISO form
};

// Tried from the top; the last row is taken when no other holds.
constexpr Prefix kPrefixes[] = {
    {1e9L, 'G'}, {1e6L, 'M'}, {1e3L, 'k'}, {1.0L, 0}, {1e-3L, 'm'}, {1e-6L, 'u'}, {1e-9L, 'n'},
    {1e-12L, 'p'},
};

std::string FormatWithPrefix(std::string_view picture, long double x, bool iso) {
  const long double t = EngThreshold();
  const Prefix* chosen = &kPrefixes[std::size(kPrefixes) - 1];
  if (std::isnan(x)) {
    chosen = &kPrefixes[0];
  } else {
    for (const Prefix& p : kPrefixes) {
      if (std::fabs(x / p.scale) >= t) {
        chosen = &p;
        break;
      }
    }
  }
  std::string text(TrimRight(FormatFloat(picture, x / chosen->scale)));
  if (chosen->letter) text += (iso && chosen->letter == 'u') ? kMicroSign : chosen->letter;
  if (text == "0p") text = "0";
  return text;
}

// The three pictures IsoFormatEngAuto picks from, by the size of |x|.
std::string AutoPicture(std::string_view picture, long double x) {
  const long double t = EngThreshold();
  long double a = std::fabs(x);
  if (!SameText(picture, "0.##########") || !(a < t)) return std::string(picture);
  if (a / 0.001L >= t) return "0.#########";
  if (a / 0.000001L >= t) return "0.######";
  return "0.###";
}

std::string FormatSpec(std::string_view spec, long double x, bool autoPicture) {
  size_t semicolon = spec.find(';');
  std::string_view type = spec.substr(0, semicolon);
  std::string_view picture =
      semicolon == std::string_view::npos ? std::string_view() : spec.substr(semicolon + 1);
  if (SameText(type, "INT")) return std::to_string(RoundHalfAway(x));
  if (SameText(type, "FLT")) return FormatFloat(picture, x);
  return autoPicture ? IsoFormatEngAuto(picture, x) : IsoFormatEng(picture, x);
}

}  // namespace

long double EngThreshold() {
  // Mantissa FFFFFFFFFFFFDBF9, biased exponent 3FFE: just below 1.
  static const long double t = std::ldexp(static_cast<long double>(0xFFFFFFFFFFFFDBF9ULL), -64);
  return t;
}

std::string FormatEng(std::string_view picture, long double x) {
  return FormatWithPrefix(picture, x, false);
}

std::string IsoFormatEng(std::string_view picture, long double x) {
  return FormatWithPrefix(picture, x, true);
}

std::string IsoFormatEngAuto(std::string_view picture, long double x) {
  return IsoFormatEng(AutoPicture(picture, x), x);
}

std::string FloatToEng(long double x) { return FormatEng("", x); }

std::string IsoFloatToEng(long double x) { return IsoFormatEng("", x); }

std::string FormatBySpec(std::string_view spec, long double x) {
  return FormatSpec(spec, x, false);
}

std::string FormatBySpecAuto(std::string_view spec, long double x) {
  return FormatSpec(spec, x, true);
}

long double EngToFloatDef(std::string_view text, long double defaultValue) {
  if (text.empty()) return defaultValue;
  std::string number;
  long double multiplier = 1;
  for (char c : text) {
    switch (c) {
      case '+': case '-': case '.': case 'E': case 'e':
      case '0': case '1': case '2': case '3': case '4':
      case '5': case '6': case '7': case '8': case '9':
        number += c;
        break;
      case 'G': case 'g': multiplier = 1e9L; break;
      case 'M': multiplier = 1e6L; break;
      case 'K': case 'k': multiplier = 1e3L; break;
      case 'm': multiplier = 1e-3L; break;
      case 'U': case 'u': case kMicroSign: multiplier = 1e-6L; break;
      case 'N': case 'n': multiplier = 1e-9L; break;
      case 'P': case 'p': multiplier = 1e-12L; break;
      default: break;
    }
  }
  if (number.empty()) return defaultValue;
  std::optional<long double> value = TextToFloat(number);
  if (!value) return defaultValue;
  return *value * multiplier;
}

long double Trunc1_2_5(long double x) {
  if (!std::isfinite(x)) return x;
  std::string text = FormatFloat("0.###E-", x);
  size_t e = text.find('E');
  std::optional<long double> mantissa = TextToFloat(text.substr(0, e));
  std::optional<int32_t> exponent = TextToInt(text.substr(e + 1));
  if (e == std::string::npos || !mantissa || !exponent) return x;
  double m = static_cast<double>(*mantissa);
  int64_t exp = *exponent;
  char digit = '1';
  if (m == 1) {
    digit = '1';
  } else if (m <= 2) {
    digit = '2';
  } else if (m <= 5) {
    digit = '5';
  } else {
    ++exp;
  }
  return TextToFloat(std::string(1, digit) + "E" + std::to_string(exp)).value_or(x);
}

}  // namespace tavik

#include "tavik/number_format.h"

#include <charconv>
#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

namespace tavik {
namespace {

// Most significant digits a picture prints before falling back to the
// general form; enough to give back every double.
constexpr int kMaxPictureDigits = 17;
constexpr int kGeneralDigits = 15;
constexpr int kNoDecimalLimit = INT_MAX / 2;

// |x| = 0.digits * 10^exponent; digits without trailing zeros, empty for zero.
struct DecimalDigits {
  std::string digits;
  int exponent = 0;
  bool zero() const { return digits.empty(); }
};

// |x| rounded half away from zero to maxSignificant digits and to `decimals`
// digits after the point, whichever keeps fewer. Works on the exact decimal
// expansion of the binary value (to_chars prints it correctly rounded far
// beyond the digits kept).
DecimalDigits RoundedDigits(long double x, int maxSignificant, int decimals) {
  DecimalDigits r;
  x = std::fabs(x);
  if (x == 0) return r;
  char buffer[128];
  auto res = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::scientific, 40);
  std::string text(buffer, res.ptr);
  size_t e = text.find('e');
  std::string all;
  for (size_t i = 0; i < e; ++i)
    if (text[i] != '.') all += text[i];
  int exponent = std::stoi(text.substr(e + 1)) + 1;
  long long keep = maxSignificant;
  if (decimals < kNoDecimalLimit) keep = std::min<long long>(keep, (long long)exponent + decimals);
  if (keep < 0) return r;
  bool roundUp = size_t(keep) < all.size() && all[size_t(keep)] >= '5';
  all.resize(std::min(all.size(), size_t(keep)));
  if (roundUp) {
    long long i = (long long)all.size() - 1;
    while (i >= 0 && all[size_t(i)] == '9') all[size_t(i--)] = '0';
    if (i < 0) {  // all nines: carries into a new leading digit
      all.assign(1, '1');
      ++exponent;
    } else {
      ++all[size_t(i)];
    }
  }
  while (!all.empty() && all.back() == '0') all.pop_back();
  if (all.empty()) return r;
  r.digits = all;
  r.exponent = exponent;
  return r;
}

std::string NonFiniteText(long double x) {
  if (std::isnan(x)) return "Nan";
  return x > 0 ? "+Inf" : "-Inf";
}

// One section of a picture, scanned.
struct Token {
  enum Kind { kDigitZero, kDigitHash, kPoint, kExponent, kLiteral } kind;
  std::string text;   // literal text
  char sign = '-';    // exponent: '+' always signs, '-' only negatives
  int expDigits = 0;  // exponent: minimum digits
};

struct Section {
  std::vector<Token> tokens;
  bool thousands = false;
  bool scientific = false;
  int intPlaces = 0;   // placeholders before the point (the mantissa's)
  int fracPlaces = 0;  // placeholders after it
  int minInt = 0;      // integer digits always printed (from the first "0")
  int minFrac = 0;     // decimals always printed (up to the last "0")
};

Section ScanSection(std::string_view s) {
  Section sec;
  bool point = false;
  int firstZeroInt = -1, lastZeroFrac = -1;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '\'' || c == '"') {
      size_t close = s.find(c, i + 1);
      if (close == std::string_view::npos) close = s.size();
      sec.tokens.push_back({Token::kLiteral, std::string(s.substr(i + 1, close - i - 1))});
      i = close;
    } else if ((c == '0' || c == '#') && !sec.scientific) {
      if (point) {
        if (c == '0') lastZeroFrac = sec.fracPlaces;
        ++sec.fracPlaces;
      } else {
        if (c == '0' && firstZeroInt < 0) firstZeroInt = sec.intPlaces;
        ++sec.intPlaces;
      }
      sec.tokens.push_back({c == '0' ? Token::kDigitZero : Token::kDigitHash, {}});
    } else if (c == '.' && !sec.scientific) {
      if (!point) sec.tokens.push_back({Token::kPoint, {}});
      point = true;
    } else if (c == ',') {
      sec.thousands = true;
    } else if ((c == 'E' || c == 'e') && !sec.scientific && i + 1 < s.size() &&
               (s[i + 1] == '+' || s[i + 1] == '-')) {
      Token t{Token::kExponent, std::string(1, c)};
      t.sign = s[i + 1];
      i += 2;
      while (i < s.size() && s[i] == '0') {
        ++t.expDigits;
        ++i;
      }
      --i;
      sec.scientific = true;
      sec.tokens.push_back(t);
    } else {
      sec.tokens.push_back({Token::kLiteral, std::string(1, c)});
    }
  }
  sec.minInt = firstZeroInt < 0 ? 0 : sec.intPlaces - firstZeroInt;
  sec.minFrac = lastZeroFrac + 1;
  return sec;
}

std::vector<std::string_view> SplitSections(std::string_view picture) {
  std::vector<std::string_view> sections;
  size_t begin = 0;
  char quote = 0;
  for (size_t i = 0; i < picture.size(); ++i) {
    char c = picture[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == ';') {
      sections.push_back(picture.substr(begin, i - begin));
      begin = i + 1;
    }
  }
  sections.push_back(picture.substr(begin));
  return sections;
}

// Decimals kept: trailing zeros dropped down to the minimum, padded up to it.
std::string TrimDecimals(std::string frac, size_t minFrac) {
  while (frac.size() > minFrac && frac.back() == '0') frac.pop_back();
  if (frac.size() < minFrac) frac.append(minFrac - frac.size(), '0');
  return frac;
}

// Writes the scanned section with the given integer digits, decimals and
// exponent value.
std::string Render(const Section& sec, std::string intDigits, const std::string& fracDigits,
                   int exponent, bool minus) {
  if (intDigits.size() < size_t(sec.minInt))
    intDigits.insert(0, size_t(sec.minInt) - intDigits.size(), '0');
  std::string out = minus ? "-" : "";
  const long long len = (long long)intDigits.size();
  int intSeen = 0, fracSeen = 0;
  bool inFraction = false;
  auto putIntDigit = [&](long long i) {
    out += intDigits[size_t(i)];
    long long remaining = len - 1 - i;
    if (sec.thousands && !sec.scientific && remaining > 0 && remaining % 3 == 0) out += ',';
  };
  for (const Token& t : sec.tokens) {
    switch (t.kind) {
      case Token::kDigitZero:
      case Token::kDigitHash:
        if (inFraction) {
          if (size_t(fracSeen) < fracDigits.size()) out += fracDigits[size_t(fracSeen)];
          ++fracSeen;
        } else {
          // Right-aligned: the first placeholder takes every extra digit.
          long long first = len - (sec.intPlaces - intSeen);
          if (intSeen == 0)
            for (long long i = 0; i < first; ++i) putIntDigit(i);
          if (first >= 0 && first < len) putIntDigit(first);
          ++intSeen;
        }
        break;
      case Token::kPoint:
        // Without integer placeholders the integer digits stand before the point.
        if (sec.intPlaces == 0)
          for (long long i = 0; i < len; ++i) putIntDigit(i);
        inFraction = true;
        if (!fracDigits.empty()) out += '.';
        break;
      case Token::kExponent:
        out += t.text;
        if (exponent < 0)
          out += '-';
        else if (t.sign == '+')
          out += '+';
        {
          std::string e = std::to_string(std::abs(exponent));
          if (e.size() < size_t(t.expDigits)) e.insert(0, size_t(t.expDigits) - e.size(), '0');
          out += e;
        }
        break;
      case Token::kLiteral:
        out += t.text;
        break;
    }
  }
  return out;
}

std::string FormatPlain(const Section& sec, long double x, bool minus) {
  DecimalDigits r = RoundedDigits(x, kMaxPictureDigits, sec.fracPlaces);
  if (!r.zero() && r.exponent > kMaxPictureDigits) return FloatToStr(x);
  std::string intDigits, frac;
  if (!r.zero()) {
    if (r.exponent > 0) {
      intDigits = r.digits.substr(0, size_t(r.exponent));
      intDigits.resize(size_t(r.exponent), '0');
      if (r.digits.size() > size_t(r.exponent)) frac = r.digits.substr(size_t(r.exponent));
    } else {
      frac = std::string(size_t(-r.exponent), '0') + r.digits;
    }
  }
  return Render(sec, intDigits, TrimDecimals(frac, size_t(sec.minFrac)), 0, minus);
}

std::string FormatScientific(const Section& sec, long double x, bool minus) {
  int places = std::clamp(sec.intPlaces + sec.fracPlaces, 1, kMaxPictureDigits);
  DecimalDigits r = RoundedDigits(x, places, kNoDecimalLimit);
  std::string intDigits, frac;
  int exponent = 0;
  if (r.zero()) {
    intDigits = "0";
  } else {
    intDigits = r.digits.substr(0, std::min(r.digits.size(), size_t(sec.intPlaces)));
    intDigits.resize(size_t(sec.intPlaces), '0');
    if (r.digits.size() > size_t(sec.intPlaces)) frac = r.digits.substr(size_t(sec.intPlaces));
    exponent = r.exponent - sec.intPlaces;
  }
  return Render(sec, intDigits, TrimDecimals(frac, size_t(sec.minFrac)), exponent, minus);
}

}  // namespace

std::string FloatToStr(long double x) {
  if (!std::isfinite(x)) return NonFiniteText(x);
  DecimalDigits r = RoundedDigits(x, kGeneralDigits, kNoDecimalLimit);
  if (r.zero()) return "0";
  std::string out = std::signbit(x) ? "-" : "";
  const std::string& d = r.digits;
  if (r.exponent > kGeneralDigits || r.exponent < -4) {
    out += d[0];
    if (d.size() > 1) out.append(".").append(d, 1);
    out.append("E").append(std::to_string(r.exponent - 1));
  } else if (r.exponent <= 0) {
    out.append("0.").append(size_t(-r.exponent), '0').append(d);
  } else if (d.size() <= size_t(r.exponent)) {
    out.append(d).append(size_t(r.exponent) - d.size(), '0');
  } else {
    out.append(d, 0, size_t(r.exponent)).append(".").append(d, size_t(r.exponent));
  }
  return out;
}

std::string FormatFloat(std::string_view picture, long double x) {
  if (picture.empty() || !std::isfinite(x)) return FloatToStr(x);
  std::vector<std::string_view> sections = SplitSections(picture);
  auto usable = [&](size_t i) { return i < sections.size() && !sections[i].empty(); };
  size_t chosen = 0;
  if (x == 0 && usable(2))
    chosen = 2;
  else if (x < 0 && usable(1))
    chosen = 1;
  if (sections[chosen].empty()) return FloatToStr(x);
  bool minus = x < 0 && chosen == 0;
  Section sec = ScanSection(sections[chosen]);
  return sec.scientific ? FormatScientific(sec, x, minus) : FormatPlain(sec, x, minus);
}

std::optional<long double> TextToFloat(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  std::string clean;
  size_t i = 0;
  auto digits = [&] {
    size_t n = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      clean += text[i++];
      ++n;
    }
    return n;
  };
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') clean += '-';
    ++i;
  }
  size_t mantissaDigits = digits();
  if (i < text.size() && text[i] == '.') {
    clean += text[i++];
    mantissaDigits += digits();
  }
  if (mantissaDigits == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    clean += 'e';
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) clean += text[i++];
    if (digits() == 0) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  long double value = 0;
  auto res = std::from_chars(clean.data(), clean.data() + clean.size(), value);
  if (res.ec != std::errc() || res.ptr != clean.data() + clean.size()) return std::nullopt;
  return value;
}

}  // namespace tavik

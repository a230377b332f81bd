#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "tavik/eng_format.h"

namespace {

using Formatter = std::string (*)(std::string_view, long double);

struct FormatCase {
  Formatter format;
  const char* picture;
  double x;
  const char* expected;
};

std::string Plain(std::string_view, long double x) { return tavik::FloatToEng(x); }
std::string Iso(std::string_view, long double x) { return tavik::IsoFloatToEng(x); }

TEST(FormatEng, PrefixesAndPictures) {
  const FormatCase cases[] = {
      {tavik::FormatEng, "0.###", 1234.5678, "1.235k"},
      {tavik::FormatEng, "0.###", 0.5, "500m"},
      {tavik::FormatEng, "0.###", 0, "0"},
      {tavik::FormatEng, "0.00", 0, "0.00p"},
      {tavik::FormatEng, "0.###", 999.9999999999999, "1k"},
      {tavik::FormatEng, "0.###", 2e12, "2000G"},
      {tavik::FormatEng, "0.###", 1e-20, "0"},
      {tavik::FormatEng, "0.###", -4.7e-9, "-4.7n"},
      {tavik::FormatEng, "0.###", 3.3e-12, "3.3p"},
      {tavik::FormatEng, "0.###", 2.5e6, "2.5M"},
      // Threshold 1 - 5e-16: the doubles 1 - 4 ulp and 1 - 5 ulp fall on either side.
      {tavik::FormatEng, "0.###", 1 - 4 * 0x1p-53, "1"},
      {tavik::FormatEng, "0.###", -(1 - 4 * 0x1p-53), "-1"},
      {tavik::FormatEng, "0.###", 1 - 5 * 0x1p-53, "1000m"},
      {tavik::FormatEng, "0.###", 1000 - 5 * 0x1p-43, "1000"},
      {tavik::FormatEng, "0.###", 1000 - 4 * 0x1p-43, "1k"},
      {tavik::FormatEng, "0.###", 2e-6, "2u"},
      {tavik::IsoFormatEng, "0.###", -2e-6, "-2\xB5"},
      {tavik::IsoFormatEng, "0.###", 1.5e3, "1.5k"},
      {tavik::IsoFormatEng, "0.00 ", 1.5e3, "1.50k"},
      {Plain, "", 1e6, "1M"},
      {Plain, "", 100, "100"},
      {Plain, "", 1e8, "100M"},
      {Plain, "", 1.5e9, "1.5G"},
      {Plain, "", 4e-5, "40u"},
      {Plain, "", -1e6, "-1M"},
      {Plain, "", 0, "0"},
      {Plain, "", 1.501e9, "1.501G"},
      {Plain, "", 1e-3, "1m"},
      {Iso, "", 4e-5, "40\xB5"},
      {Plain, "", NAN, "NanG"},
      {tavik::IsoFormatEngAuto, "0.##########", 0.0123456789012345, "12.345678901m"},
      {tavik::IsoFormatEngAuto, "0.##########", 1.23456789012345e-5, "12.345679\xB5"},
      {tavik::IsoFormatEngAuto, "0.##########", 1.23456789012345e-8, "12.346n"},
      {tavik::IsoFormatEngAuto, "0.##########", 12.3456789012345, "12.3456789012"},
      {tavik::IsoFormatEngAuto, "0.###", 0.0123456789012345, "12.346m"},
      {tavik::IsoFormatEngAuto, "0.##########", 0.9999999999999999, "1"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.format(c.picture, c.x), c.expected) << "picture '" << c.picture << "' x " << c.x;
}

TEST(FormatEng, ThresholdIsTheEightyBitConstant) {
  long double t = tavik::EngThreshold();
  unsigned char bytes[10];
  std::memcpy(bytes, &t, 10);
  const unsigned char expected[10] = {0xF9, 0xDB, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0x3F};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(bytes[i], expected[i]) << "byte " << i;
}

TEST(FormatBySpec, TypeWordSelectsTheForm) {
  const struct {
    const char* spec;
    double x;
    const char* plain;
    const char* automatic;
  } cases[] = {
      {"INT;", 2.5, "3", "3"},
      {"int;0.00", -2.5, "-3", "-3"},
      {"INT", 1234.4, "1234", "1234"},
      {"FLT;0.###", 1.23456, "1.235", "1.235"},
      {"flt;0.00", 2, "2.00", "2.00"},
      {"FLT", 0.1, "0.1", "0.1"},
      {"ENG", 1500, "1.5k", "1.5k"},
      {"ENG;0.###", 2e-6, "2\xB5", "2\xB5"},
      {"ENG;0.##########", 0.0123456789012345, "12.3456789012m", "12.345678901m"},
      {"XYZ;0.#", 0.25, "250m", "250m"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tavik::FormatBySpec(c.spec, c.x), c.plain) << c.spec;
    EXPECT_EQ(tavik::FormatBySpecAuto(c.spec, c.x), c.automatic) << c.spec;
  }
}

TEST(EngToFloatDef, ReadsNumbersWithPrefixLetters) {
  const struct {
    const char* text;
    double expected;
  } cases[] = {
      {"", 7},         {"abc", 7},          {"2.5G", 2.5e9},    {"2.5g", 2.5e9},
      {"1M", 1e6},     {"1m", 0.001},       {"10 kHz", 1e4},    {"1K", 1e3},
      {"-3.5e-2", -0.035}, {"10 dBm", 0.01}, {"10 sec", 7},     {"5\xB5", 5e-6},
      {"3u", 3e-6},    {"3U", 3e-6},        {"2n", 2e-9},       {"2N", 2e-9},
      {"4p", 4e-12},   {"4P", 4e-12},       {"1.5 V", 1.5},     {"1T", 1},
      {"--1", 7},      {"1.2.3", 7},        {"k", 7},           {"+5", 5},
      {"1G2", 12e9},   {"m5k", 5e3},        {" 42 ", 42},       {"1e3", 1e3},
  };
  for (const auto& c : cases) {
    long double v = tavik::EngToFloatDef(c.text, 7);
    EXPECT_NEAR(static_cast<double>(v), c.expected, std::fabs(c.expected) * 1e-15)
        << "'" << c.text << "'";
  }
  EXPECT_EQ(tavik::EngToFloat("abc"), 0);
  EXPECT_EQ(static_cast<double>(tavik::EngToFloat("1m")), 0.001);
}

TEST(Trunc1_2_5, SnapsUpToTheSequence) {
  const struct {
    double x;
    double expected;
  } cases[] = {
      {1, 1},      {1.0004, 1},   {1.2, 2},    {2, 2},     {3, 5},      {5, 5},
      {5.0004, 5}, {7, 10},       {0.03, 0.05}, {0, 2},    {-7, 2},     {350, 500},
      {9.9996, 10}, {1.5e9, 2e9}, {2.2e-6, 5e-6}, {1e-300, 1e-300},
  };
  for (const auto& c : cases)
    EXPECT_EQ(static_cast<double>(tavik::Trunc1_2_5(c.x)), c.expected) << c.x;
}

}  // namespace

#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <numbers>
#include <string>
#include <vector>

#include "GPDemodEngine.h"

namespace Sorrel {

// Raised-cosine pulse (roll-off 0.35) at t symbols.
inline double RaisedCosine(double t) {
  constexpr double kPi = std::numbers::pi, kAlpha = 0.35;
  const double sinc = t == 0.0 ? 1.0 : std::sin(kPi * t) / (kPi * t);
  return sinc * std::cos(kPi * kAlpha * t) / (1.0 - 4.0 * kAlpha * kAlpha * t * t);
}

// Unit-amplitude QPSK symbols (on the diagonals) in a scrambled order that
// the seed repeats.
inline std::vector<std::complex<double>> RandomQpskSymbols(int n, unsigned seed) {
  std::vector<std::complex<double>> symbols(n);
  for (auto& a : symbols) {
    seed = seed * 1103515245u + 12345u;
    a = std::polar(1.0, std::numbers::pi / 4.0 + std::numbers::pi / 2.0 * ((seed >> 16) % 4));
  }
  return symbols;
}

// Points the drive roots at a fresh temporary folder with a drive C: and a
// folder TEMP, so the engine's error log lands where the test can read it.
class DemodLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/demod_drives_XXXXXX";
    drives_ = mkdtemp(pattern);
    std::filesystem::create_directories(drives_ + "/C/TEMP");
    setenv("TAVIK_DRIVES", drives_.c_str(), 1);
  }
  void TearDown() override { std::filesystem::remove_all(drives_); }

  std::string LogText() const {
    std::ifstream in(drives_ + "/C/TEMP/FSP.TXT");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::string drives_;
};

}  // namespace Sorrel

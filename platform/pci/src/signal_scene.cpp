// The simulated card's signal scene: sources at radio frequencies, read from
// a small text format, mixed to the baseband the driver tuned.
#include "pci/signal_scene.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <sstream>

namespace pci {
namespace {

using Complex = std::complex<double>;
constexpr double kTwoPi = 2 * std::numbers::pi;

// The first screen's scene: around the default centre (1.5 GHz, 36 MHz
// span) three carriers of different levels, an AM and a QPSK carrier, a
// pulsed carrier, and one carrier at 1.2 GHz for a second tuning.
constexpr const char* kDefaultScene = R"(# The simulated card's default scene.
noise    -145
carrier  1.490e9   -20
carrier  1.506e9   -40
carrier  1.512e9   -60
carrier  1.203e9   -30
am       1.495e9   -35  500e3  0.8
pulse    1.484e9   -25  20e-6  100e-6
psk      1.500e9   -30  2e6    0.35  4
)";

// Symbols either side of a root-raised-cosine pulse, and table points per
// symbol.
constexpr int kPulseHalfSymbols = 6;
constexpr int kPulseSteps = 256;

uint64_t SplitMix64(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// The root-raised-cosine pulse of unit energy per symbol at time u (symbols).
double RootRaisedCosine(double u, double beta) {
  const double pi = std::numbers::pi;
  if (std::fabs(u) < 1e-9) return 1 - beta + 4 * beta / pi;
  if (beta > 0 && std::fabs(std::fabs(u) - 1 / (4 * beta)) < 1e-9)
    return beta / std::sqrt(2.0) * ((1 + 2 / pi) * std::sin(pi / (4 * beta)) + (1 - 2 / pi) * std::cos(pi / (4 * beta)));
  const double x = 4 * beta * u;
  return (std::sin(pi * u * (1 - beta)) + x * std::cos(pi * u * (1 + beta))) / (pi * u * (1 - x * x));
}

// The pulse at (i / kPulseSteps - kPulseHalfSymbols) symbols, i from 0 to
// 2 × kPulseHalfSymbols × kPulseSteps.
std::vector<double> PulseTable(double beta) {
  std::vector<double> table(2 * kPulseHalfSymbols * kPulseSteps + 1);
  for (size_t i = 0; i < table.size(); ++i)
    table[i] = RootRaisedCosine(double(i) / kPulseSteps - kPulseHalfSymbols, beta);
  return table;
}

// Symbol k of a constellation of unit mean power.
Complex Symbol(int points, uint64_t seed, int64_t k) {
  const uint64_t h = SplitMix64(seed ^ (static_cast<uint64_t>(k) * 0xD1B54A32D192ED03ull));
  if (points == 2) return (h & 1) ? 1.0 : -1.0;
  if (points == 4) {
    const double a = std::sqrt(0.5);
    return {(h & 1) ? a : -a, (h & 2) ? a : -a};
  }
  const double scale = 1 / std::sqrt(10.0);  // 16-QAM: levels ±1, ±3
  const auto level = [&](uint64_t bits) { return (2.0 * double(bits & 3) - 3.0) * scale; };
  return {level(h), level(h >> 2)};
}

// A frame's complex samples, real and imaginary parts apart (the plain
// arithmetic below vectorises; std::complex products would not).
struct Samples {
  std::vector<double> re, im;
  void Reset(size_t n) {
    re.assign(n, 0.0);
    im.assign(n, 0.0);
  }
  size_t size() const { return re.size(); }
};

// The complex oscillator at `cycles` per sample, started at sample n0 with
// amplitude a: one sin/cos per frame, a recurrence per sample.
struct Oscillator {
  double re, im, stepRe, stepIm;
  Oscillator(double a, double cycles, double n0) {
    const double phase = cycles * n0;
    const double angle = kTwoPi * (phase - std::floor(phase));
    re = a * std::cos(angle);
    im = a * std::sin(angle);
    stepRe = std::cos(kTwoPi * cycles);
    stepIm = std::sin(kTwoPi * cycles);
  }
  void Advance() {
    const double r = re * stepRe - im * stepIm;
    im = re * stepIm + im * stepRe;
    re = r;
  }
};

void AddCarrier(double a, double cycles, double n0, Samples& acc) {
  Oscillator osc(a, cycles, n0);
  for (size_t n = 0; n < acc.size(); ++n) {
    acc.re[n] += osc.re;
    acc.im[n] += osc.im;
    osc.Advance();
  }
}

// On while the time within the period (in samples) is below the width.
void AddPulse(const SceneSource& s, double a, double cycles, double n0, double fs, Samples& acc) {
  Oscillator osc(a, cycles, n0);
  const double period = s.periodS * fs, width = s.widthS * fs;
  double position = std::fmod(n0, period);
  for (size_t n = 0; n < acc.size(); ++n) {
    if (position < width) {
      acc.re[n] += osc.re;
      acc.im[n] += osc.im;
    }
    osc.Advance();
    position += 1;
    if (position >= period) position -= period;
  }
}

void AddAm(const SceneSource& s, double a, double cycles, double n0, double fs, Samples& acc) {
  Oscillator osc(a, cycles, n0);
  Oscillator tone(s.depth, s.rateHz / fs, n0);
  for (size_t n = 0; n < acc.size(); ++n) {
    const double envelope = 1 + tone.re;
    acc.re[n] += osc.re * envelope;
    acc.im[n] += osc.im * envelope;
    osc.Advance();
    tone.Advance();
  }
}

// Symbols shaped by the tabulated pulse (nearest of kPulseSteps points a
// symbol), each sample the sum of the 2 × kPulseHalfSymbols nearest symbols.
void AddPsk(const SceneSource& s, size_t index, double a, double cycles, double n0, double fs, uint64_t seed,
            Samples& acc) {
  thread_local std::vector<double> table;
  thread_local double tableBeta = -1;
  if (tableBeta != s.rollOff) {
    table = PulseTable(s.rollOff);
    tableBeta = s.rollOff;
  }
  const double perSample = s.symbolRateHz / fs;  // symbols a sample
  const uint64_t symbolSeed = SplitMix64(seed ^ (0xA5A5000000000000ull + index));
  const auto k0First = static_cast<int64_t>(std::floor(n0 * perSample));
  const int64_t first = k0First - kPulseHalfSymbols;
  const int64_t last = static_cast<int64_t>(std::floor((n0 + double(acc.size())) * perSample)) + kPulseHalfSymbols + 1;
  thread_local std::vector<double> symRe, symIm;
  symRe.resize(static_cast<size_t>(last - first + 1));
  symIm.resize(symRe.size());
  for (size_t i = 0; i < symRe.size(); ++i) {
    const Complex c = Symbol(s.points, symbolSeed, first + int64_t(i));
    symRe[i] = c.real();
    symIm[i] = c.imag();
  }
  Oscillator osc(a, cycles, n0);
  for (size_t n = 0; n < acc.size(); ++n) {
    const double u = (n0 + double(static_cast<int64_t>(n))) * perSample;
    const double whole = std::floor(u);
    const auto i0 = static_cast<size_t>((u - whole) * kPulseSteps + 0.5);
    // Tap j weighs symbol k0 + L - j at the pulse's point (u - k0 + j) symbols.
    const size_t top = static_cast<size_t>(static_cast<int64_t>(whole) + kPulseHalfSymbols - first);
    double bRe = 0, bIm = 0;
    for (int j = 0; j < 2 * kPulseHalfSymbols; ++j) {
      const double g = table[i0 + size_t(j) * kPulseSteps];
      bRe += symRe[top - size_t(j)] * g;
      bIm += symIm[top - size_t(j)] * g;
    }
    acc.re[n] += bRe * osc.re - bIm * osc.im;
    acc.im[n] += bRe * osc.im + bIm * osc.re;
    osc.Advance();
  }
}

// Zero-mean noise of unit variance per part from one hash: each part the sum
// of two 16-bit uniforms (a triangular density of variance 2/12), scaled.
void AddNoise(double sigma, uint64_t seed, uint32_t frame, Samples& acc) {
  const double scale = sigma * std::sqrt(6.0) / 65536.0;
  for (size_t n = 0; n < acc.size(); ++n) {
    const uint64_t h = SplitMix64(seed ^ ((uint64_t{frame} << 20) | n));
    const auto u = [&](int i) { return double(static_cast<int32_t>((h >> (16 * i)) & 0xFFFF)); };
    acc.re[n] += (u(0) + u(1) - 65535.0) * scale;
    acc.im[n] += (u(2) + u(3) - 65535.0) * scale;
  }
}

// Rounded half away from zero, clipped to 16 bits.
uint16_t Word16(double v) {
  v = std::clamp(v, -32768.0, 32767.0);
  return static_cast<uint16_t>(static_cast<int32_t>(v + (v >= 0 ? 0.5 : -0.5)));
}

// Parsing.
bool ParseNumber(const std::string& text, double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size() && std::isfinite(value);
}

struct Keyword {
  const char* name;
  SceneSource::Kind kind;
  size_t numbers;
  const char* usage;
};

constexpr Keyword kKeywords[] = {
    {"noise", SceneSource::Kind::Noise, 1, "noise <dBm/Hz>"},
    {"carrier", SceneSource::Kind::Carrier, 2, "carrier <Hz> <dBm>"},
    {"pulse", SceneSource::Kind::Pulse, 4, "pulse <Hz> <dBm> <width s> <period s>"},
    {"am", SceneSource::Kind::Am, 4, "am <Hz> <dBm> <modulating Hz> <depth>"},
    {"psk", SceneSource::Kind::Psk, 5, "psk <Hz> <dBm> <symbol rate Hz> <roll-off> <points>"},
};

SceneSource SourceOf(const Keyword& key, const std::vector<double>& v, int line) {
  SceneSource s;
  s.kind = key.kind;
  if (key.kind == SceneSource::Kind::Noise) {
    s.levelDbm = v[0];
    return s;
  }
  s.frequencyHz = v[0];
  s.levelDbm = v[1];
  if (s.frequencyHz < 0) throw SceneError(line, "a frequency below 0 Hz");
  switch (key.kind) {
    case SceneSource::Kind::Pulse:
      s.widthS = v[2];
      s.periodS = v[3];
      if (!(s.widthS > 0 && s.widthS <= s.periodS)) throw SceneError(line, "pulse width must lie in (0, period]");
      break;
    case SceneSource::Kind::Am:
      s.rateHz = v[2];
      s.depth = v[3];
      if (s.rateHz < 0 || s.depth < 0 || s.depth > 1)
        throw SceneError(line, "AM needs a modulating frequency >= 0 and a depth in [0, 1]");
      break;
    case SceneSource::Kind::Psk:
      s.symbolRateHz = v[2];
      s.rollOff = v[3];
      s.points = static_cast<int>(v[4]);
      if (!(s.symbolRateHz > 0) || s.rollOff < 0 || s.rollOff > 1)
        throw SceneError(line, "PSK needs a symbol rate > 0 and a roll-off in [0, 1]");
      if (v[4] != 2 && v[4] != 4 && v[4] != 16) throw SceneError(line, "PSK points must be 2, 4 or 16");
      break;
    default:
      break;
  }
  return s;
}

}  // namespace

SignalScene SignalScene::Default() { return Parse(kDefaultScene); }

SignalScene SignalScene::TestPattern() {
  SignalScene scene;
  scene.testPattern_ = true;
  return scene;
}

SignalScene SignalScene::Parse(const std::string& text) {
  SignalScene scene;
  std::istringstream lines(text);
  std::string lineText;
  int line = 0;
  while (std::getline(lines, lineText)) {
    ++line;
    lineText = lineText.substr(0, lineText.find('#'));
    std::istringstream words(lineText);
    std::vector<std::string> tokens;
    for (std::string w; words >> w;) tokens.push_back(w);
    if (tokens.empty()) continue;
    if (tokens[0] == "test-pattern") {
      if (tokens.size() != 1) throw SceneError(line, "test-pattern takes no numbers");
      scene.testPattern_ = true;
      continue;
    }
    const Keyword* key = nullptr;
    for (const Keyword& k : kKeywords)
      if (tokens[0] == k.name) key = &k;
    if (!key) throw SceneError(line, "unknown source \"" + tokens[0] + "\"");
    if (tokens.size() - 1 != key->numbers)
      throw SceneError(line, std::string("expected ") + key->usage + ", found " + std::to_string(tokens.size() - 1) +
                                 " numbers");
    std::vector<double> values(key->numbers);
    for (size_t i = 0; i < key->numbers; ++i)
      if (!ParseNumber(tokens[i + 1], values[i])) throw SceneError(line, "not a number: \"" + tokens[i + 1] + "\"");
    scene.sources_.push_back(SourceOf(*key, values, line));
  }
  if (scene.testPattern_ && !scene.sources_.empty())
    throw SceneError(line, "test-pattern cannot be mixed with sources");
  return scene;
}

SignalScene SignalScene::Load(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw SceneError(0, "cannot read " + path);
  std::ostringstream text;
  text << file.rdbuf();
  return Parse(text.str());
}

SignalScene SignalScene::FromEnvironment() {
  const char* path = std::getenv("TAVIK_SIM_SCENE");
  if (!path || !*path) return Default();
  try {
    return Load(path);
  } catch (const SceneError& e) {
    std::fprintf(stderr, "pci: scene file %s: %s; the simulated card shows the default scene\n", path, e.what());
    return Default();
  }
}

void SignalScene::Frame(const SceneTuning& tuning, uint64_t seed, uint32_t frame, std::span<uint32_t> out) const {
  const double fs = tuning.sampleRateHz;
  const double n0 = double(frame) * double(out.size());
  Samples acc;
  acc.Reset(out.size());
  double noisePower = 0;  // counts² a sample
  if (!testPattern_ && fs > 0) {
    for (size_t index = 0; index < sources_.size(); ++index) {
      const SceneSource& s = sources_[index];
      if (s.kind == SceneSource::Kind::Noise) {
        noisePower += std::pow(10.0, (s.levelDbm + 10 * std::log10(fs) - tuning.countsDb) / 10);
        continue;
      }
      const double offset = s.frequencyHz - tuning.centerHz;
      if (std::fabs(offset) > tuning.bandwidthHz / 2) continue;
      const double a = std::pow(10.0, (s.levelDbm - tuning.countsDb) / 20);
      const double cycles = offset / fs;
      switch (s.kind) {
        case SceneSource::Kind::Carrier: AddCarrier(a, cycles, n0, acc); break;
        case SceneSource::Kind::Pulse: AddPulse(s, a, cycles, n0, fs, acc); break;
        case SceneSource::Kind::Am: AddAm(s, a, cycles, n0, fs, acc); break;
        case SceneSource::Kind::Psk: AddPsk(s, index, a, cycles, n0, fs, seed, acc); break;
        case SceneSource::Kind::Noise: break;
      }
    }
  }
  if (noisePower > 0) AddNoise(std::sqrt(noisePower / 2), seed, frame, acc);
  for (size_t n = 0; n < out.size(); ++n) out[n] = (uint32_t{Word16(acc.re[n])} << 16) | Word16(acc.im[n]);
}

}  // namespace pci

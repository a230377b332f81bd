// The forward-link analysis (device modes 1 and 3): pilot PN search, fine
// timing, frequency and phase, symbol-boundary alignment, the whole
// record's channel structure, and per PCG the channel detection on every
// quasi-orthogonal function branch, reference reconstruction and timing
// refinement.

#include "links.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "channel_results.h"
#include "chip_reading.h"
#include "pilot_to_code.h"
#include "code_statistics.h"
#include "fsp/shared/cdma/conditioning.h"
#include "fsp/iq_routines.h"
#include "spreading_tables.h"

namespace qvfspc2k {

namespace {

// PN search: 192 chips per sub-chip offset, 65 chip offsets x 512 PN
// offsets of two 64-chip correlations; the pilot is found at 16 times the
// mean of the other metrics.
constexpr int32_t kSearchChips = 192;
constexpr int32_t kSearchShifts = 65;
constexpr int32_t kPnOffsets = 512;
constexpr double kSearchMetricCount = 33280.0;
constexpr double kPilotRatio = 16.0;
constexpr int32_t kSearchStartSample = 256;
constexpr int32_t kSearchAdvanceChips = 512;
constexpr int32_t kEndMargin = 256;  // samples kept free at the end of the record

constexpr int32_t kAlignmentChips = 512;
constexpr double kAlignmentPower = 0.0002;
constexpr double kAlignmentBalance = 0.8;

constexpr double kIs95Imbalance = 0.316;
constexpr double kSixDb = 3.9810717055;
constexpr double kChildFloor = 0.0015848932;  // -28 dB
constexpr double kSpreadGain = 0.667;
constexpr double kNoPower = 1e-8;
constexpr int32_t kPilotExponent = 6;

constexpr double kRefineStep = 0.025;  // timing refinement step, chips
constexpr double kRefineTolerance = 0.0005;
constexpr int32_t kRefineEvaluations = 50;

// Reads, derotates by phi + k omega and PN-despreads from PN index p.
void ReadDespread(const Context& ctx, double x, double phi, double omega, int32_t p, Chips& chips) {
  const int32_t n = chips.size();
  ReadChips(ctx, x, n, chips.i.data(), chips.q.data());
  if (phi != 0.0 || omega != 0.0) fsp::derotateIQ(chips.i.data(), chips.q.data(), phi, omega, n, chips.i.data(), chips.q.data());
  PnDespread(chips.i.data(), chips.q.data(), p, n, chips.i.data(), chips.q.data());
}

// Least-squares line y = a + b x over x = 0 .. n - 1 (or the given x).
void FitLine(const double* x, const double* y, int32_t n, double* a, double* b) {
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (int32_t k = 0; k < n; ++k) {
    sx += x[k];
    sy += y[k];
    sxx += x[k] * x[k];
    sxy += x[k] * y[k];
  }
  const double den = n * sxx - sx * sx;
  *b = den != 0 ? (n * sxy - sx * sy) / den : 0.0;
  *a = n > 0 ? (sy - *b * sx) / n : 0.0;
}

void Unwrap(std::vector<double>& phase) {
  double shift = 0;
  for (size_t k = 1; k < phase.size(); ++k) {
    const double jump = phase[k] + shift - phase[k - 1];
    if (jump > M_PI) shift -= 2 * M_PI;
    if (jump < -M_PI) shift += 2 * M_PI;
    phase[k] += shift;
  }
}

struct SearchResult {
  bool found;
  double position;
  int32_t pnIndex;
};

SearchResult PnSearch(const Context& ctx, double x, double omega) {
  const uint8_t* pn = ShortPnTable();
  std::vector<double> ci(kPnOffsets * 128), cq(kPnOffsets * 128);
  for (int32_t k = 0; k < kPnOffsets * 128; ++k) {
    const uint8_t v = pn[(k / 128) * 64 + k % 128];
    ci[k] = (v & 2) ? -1.0 : 1.0;
    cq[k] = (v & 1) ? -1.0 : 1.0;
  }
  double best = -1, bestSum = 0, bestPosition = 0;
  int32_t bestQ = 0;
  Chips chips(kSearchChips);
  for (int32_t o = 0; o < 4; ++o) {
    const double offset = o * ctx.d / 4;
    if (offset >= 0.9 * ctx.d) break;
    ReadChips(ctx, x + offset, kSearchChips, chips.i.data(), chips.q.data());
    if (omega != 0.0) fsp::derotateIQ(chips.i.data(), chips.q.data(), 0.0, omega, kSearchChips, chips.i.data(), chips.q.data());
    double sum = 0, localBest = -1, localPosition = 0;
    int32_t localQ = 0;
    for (int32_t qo = 0; qo < kPnOffsets; ++qo) {
      const double* si = &ci[qo * 128];
      const double* sq = &cq[qo * 128];
      for (int32_t s = 0; s < kSearchShifts; ++s) {
        const double* I = &chips.i[s];
        const double* Q = &chips.q[s];
        double re1 = 0, im1 = 0, re2 = 0, im2 = 0;
        for (int32_t k = 0; k < 64; ++k) {
          re1 += I[k] * si[k] + Q[k] * sq[k];
          im1 += Q[k] * si[k] - I[k] * sq[k];
        }
        for (int32_t k = 64; k < 128; ++k) {
          re2 += I[k] * si[k] + Q[k] * sq[k];
          im2 += Q[k] * si[k] - I[k] * sq[k];
        }
        const double e1 = re1 * re1 + im1 * im1, e2 = re2 * re2 + im2 * im2;
        const double high = std::max(e1, e2), low = std::min(e1, e2);
        const double metric = high > 0 ? low * low / high : 0.0;
        sum += metric;
        if (metric > localBest) {
          localBest = metric;
          localPosition = x + offset + s * ctx.d;
          localQ = qo;
        }
      }
    }
    if (localBest > best) {
      best = localBest;
      bestSum = sum;
      bestPosition = localPosition;
      bestQ = localQ;
    }
  }
  const double mean = (bestSum - best) / kSearchMetricCount;
  const bool found = best > 0 && best >= kPilotRatio * mean;
  return {found, bestPosition, 64 * bestQ};
}

// The spread of the residuals of a line through the unwrapped phases of
// 64-chip segment sums.
double TimingMetric(const Context& ctx, double x, int32_t chipsUsed, int32_t p, Chips& chips) {
  ReadDespread(ctx, x, 0.0, 0.0, p, chips);
  const int32_t segments = chipsUsed / 64;
  std::vector<double> phase(segments), index(segments);
  for (int32_t s = 0; s < segments; ++s) {
    double si = 0, sq = 0;
    for (int32_t k = 64 * s; k < 64 * s + 64; ++k) {
      si += chips.i[k];
      sq += chips.q[k];
    }
    phase[s] = std::atan2(sq, si);
    index[s] = s;
  }
  Unwrap(phase);
  double a, b;
  FitLine(index.data(), phase.data(), segments, &a, &b);
  double sum2 = 0, sumAbs = 0;
  for (int32_t s = 0; s < segments; ++s) {
    const double e = phase[s] - (a + b * s);
    sum2 += e * e;
    sumAbs += std::fabs(e);
  }
  return segments * sum2 - sumAbs * sumAbs;
}

double FineTiming(const Context& ctx, double c, int32_t G, int32_t p) {
  const int32_t used = G / 64 * 64;
  if (used < 128) return c;
  Chips chips(used);
  double best = c, s = ctx.d / 4;
  std::vector<double> metrics(9);
  for (int32_t pass = 0; pass < 4; ++pass) {
    const double step = s / 4;
    const double first = best - s;
    for (int32_t m = 0; m < 9; ++m) metrics[m] = TimingMetric(ctx, first + m * step, used, p, chips);
    best = first + BestOfRun(metrics) * step;
    s = step;
  }
  return best;
}

// Frequency (radians per chip) and phase at the first chip from the pilot
// phases of 64-chip windows advancing by 16 chips.
void EstimateFrequencyPhase(const Context& ctx, double x, int32_t G, int32_t p, double* omega, double* phi) {
  const int32_t blocks = G / 16;
  const int32_t n = blocks - 3;
  *omega = 0;
  *phi = 0;
  if (n < 2) return;
  Chips chips(blocks * 16);
  ReadDespread(ctx, x, 0.0, 0.0, p, chips);
  std::vector<double> bi(blocks), bq(blocks);
  for (int32_t b = 0; b < blocks; ++b) {
    for (int32_t k = 16 * b; k < 16 * b + 16; ++k) {
      bi[b] += chips.i[k];
      bq[b] += chips.q[k];
    }
  }
  std::vector<double> phase(n), index(n);
  for (int32_t w = 0; w < n; ++w) {
    phase[w] = std::atan2(bq[w] + bq[w + 1] + bq[w + 2] + bq[w + 3], bi[w] + bi[w + 1] + bi[w + 2] + bi[w + 3]);
    index[w] = w;
  }
  if (n >= 5) Unwrap(phase);
  std::vector<double> sparseX, sparseY;
  for (int32_t w = 0; w < n; w += 4) {
    sparseX.push_back(w);
    sparseY.push_back(phase[w]);
  }
  if (sparseX.size() >= 2) {
    double a, b;
    FitLine(sparseX.data(), sparseY.data(), int32_t(sparseX.size()), &a, &b);
    for (int32_t w = 0; w < n; ++w) {
      const double line = a + b * w;
      if (std::fabs(phase[w] - line) > M_PI / 6) phase[w] = line;
    }
  }
  double v, w0;
  FitLine(index.data(), phase.data(), n, &w0, &v);
  *omega = v / 16;
  *phi = w0 - 32 * *omega;
}

// The shift in chips to the next symbol boundary of the longest codes.
int32_t SymbolAlignment(const Context& ctx, const Chips& chips, int32_t p) {
  const C2kSettings& s = ctx.settings;
  if (s.deviceMode == int32_t(DeviceMode::ForwardFixed)) return 0;
  if (s.pnOffset >= 0) {
    const int32_t e = p / 64 + s.pnOffset;
    return e % 8 != 0 ? (8 - e % 8) * 64 - p % 64 : 0;
  }
  std::unique_ptr<CodeTable> tables[2] = {std::make_unique<CodeTable>(), std::make_unique<CodeTable>()};
  for (int32_t t = 0; t < 2; ++t) {
    const double* i = chips.i.data() + 64 * t;
    const double* q = chips.q.data() + 64 * t;
    double mcp = 0;
    for (int32_t k = 0; k < kAlignmentChips; ++k) mcp += i[k] * i[k] + q[k] * q[k];
    mcp /= kAlignmentChips;
    SymbolSet symbols;
    FormSymbols(i, q, kAlignmentChips, kMaxExponent, &symbols);
    ComputeCodeTable(symbols, mcp, tables[t].get());
  }
  int32_t m = 0;
  for (int32_t c = 1; c < 64; ++c) {
    if (c == 32) continue;
    const CodeStats* now = tables[0]->code[kMaxExponent];
    const CodeStats* later = tables[1]->code[kMaxExponent];
    const double f = now[c].Power() + now[c + 64].Power();
    const double g = later[c].Power() + later[c + 64].Power();
    if (!(f > kAlignmentPower && g > kAlignmentPower && std::min(f, g) / std::max(f, g) > kAlignmentBalance)) continue;
    const double h = (now[c].spreadI + now[c + 64].spreadI) / (later[c].spreadI + later[c + 64].spreadI + 1e-20);
    if (h < 0.25) break;
    if (h > 4) {
      m = 64;
      break;
    }
  }
  return m;
}

// Branch b's chips: branch 0 as they are; the others with the I mean
// removed and multiplied by the conjugate of the branch's mask.
void BranchChips(const Chips& chips, int32_t n, int32_t branch, int32_t maskStart, Chips& out) {
  std::copy(chips.i.begin(), chips.i.begin() + n, out.i.begin());
  std::copy(chips.q.begin(), chips.q.begin() + n, out.q.begin());
  if (branch == 0) return;
  double mean = 0;
  for (int32_t k = 0; k < n; ++k) mean += out.i[k];
  mean /= n;
  for (int32_t k = 0; k < n; ++k) out.i[k] -= mean;
  ApplyMask(out.i.data(), out.q.data(), branch, maskStart, n, true);
}

struct Detection {
  ChannelTable tables[kBranches];
  double codePower[kBranches][kMaxCodes];
};

int32_t Log2(int32_t v) {
  int32_t e = 0;
  while ((1 << e) < v) ++e;
  return e;
}

// The code tree of one branch from its code statistics.
void CodeTree(const CodeTable& stats, int32_t branch, const C2kSettings& s, ChannelTable& table) {
  const int32_t N = 1 << s.emax, lMin = 1 << s.emin;
  for (int32_t c = 0; c < N; ++c) {
    table.length[c] = N;
    table.flags[c] = 0;
  }
  for (int32_t i = 0; i < N / 2; ++i) {
    if (table.length[i] <= 0) continue;
    if (branch == 0) {
      const CodeStats& c64 = stats.code[kPilotExponent][i];
      if (c64.Power() > s.activeChannelThreshold && c64.meanAbsQ < kIs95Imbalance * c64.meanAbsI) {
        table.length[i] = 64;
        table.length[i + 64] = -64;
        continue;
      }
    }
    int32_t shortest = 0;  // exponent of the shortest accepted length, 0 none
    for (int32_t L = N / 2; L >= lMin && i < L; L /= 2) {
      double high = 0, low = 1e300, total = 0;
      for (int32_t k = i; k < N; k += L) {
        const double p = stats.code[s.emax][k].Power();
        high = std::max(high, p);
        low = std::min(low, p);
        total += p;
      }
      if (high >= kSixDb * low || !(total > (N / L) * kChildFloor)) break;
      shortest = Log2(L);
    }
    if (shortest == 0) continue;
    int32_t choice = s.emax;
    double S = stats.code[s.emax][i].Power(), V = stats.code[s.emax][i].spreadI;
    for (int32_t e = s.emax - 1; e >= shortest; --e) {
      const CodeStats& c = stats.code[e][i];
      if (c.Power() > S && c.spreadI < kSpreadGain * std::ldexp(1.0, choice - e) * V) {
        choice = e;
        S = c.Power();
        V = c.spreadI;
      }
    }
    if (choice >= s.emax) continue;
    const int32_t L = 1 << choice;
    double children = 0;
    for (int32_t k = i; k < N; k += L) children += stats.code[s.emax][k].Power();
    if (!(children > kChildFloor)) continue;
    table.length[i] = L;
    for (int32_t k = i + L; k < N; k += L) table.length[k] = -L;
  }
}

// The channel detection on n despread chips (n a multiple of 2^emax):
// symbols and code statistics of every branch, the code tree (mode 3; the
// whole record's structure imposed when given) or the fixed length 64
// (mode 1), powers and activity. Each branch's symbols go to `symbols`
// when given.
void DetectChannels(const Context& ctx, const Chips& chips, int32_t n, int32_t pnIndex, double mcp,
                    const Detection* whole, Detection& out, SymbolSet* symbols) {
  const C2kSettings& s = ctx.settings;
  const int32_t N = 1 << s.emax;
  const int32_t maskStart = MaskStart(pnIndex, s.pnOffset);
  Chips branchChips(n);
  auto stats = std::make_unique<CodeTable>();
  for (int32_t b = 0; b < BranchCount(s.deviceMode); ++b) {
    BranchChips(chips, n, b, maskStart, branchChips);
    SymbolSet local;
    SymbolSet& set = symbols ? symbols[b] : local;
    FormSymbols(branchChips.i.data(), branchChips.q.data(), n, s.emax, &set);
    ComputeCodeTable(set, mcp, stats.get());
    ChannelTable& table = out.tables[b];
    if (s.deviceMode == int32_t(DeviceMode::ForwardFixed)) {
      for (int32_t c = 0; c < N; ++c) table.length[c] = N;
    } else {
      CodeTree(*stats, b, s, table);
      if (whole != nullptr) {
        const ChannelTable& w = whole->tables[b];
        for (int32_t c = 0; c < N; ++c) {
          if (w.length[c] == table.length[c] || w.flags[c] == 0) continue;
          const int32_t L = w.length[c];
          table.length[c] = L;
          for (int32_t k = c + L; k < N; k += L) {
            table.flags[k] = 0;
            table.length[k] = -L;
          }
        }
      }
    }
    for (int32_t c = 0; c < N; ++c) {
      const int32_t L = table.length[c];
      const double power = L > 0 ? stats->code[Log2(L)][c].Power() : kNoPower;
      out.codePower[b][c] = power;
      table.flags[c] = L >= 1 && power >= s.activeChannelThreshold * 128.0 / L ? 3 : 0;
    }
  }
}

void StoreSymbols(const SymbolSet& set, int32_t branch, PcgRecord& r) {
  for (int32_t e = 1; e <= set.emax; ++e) {
    std::copy(set.i[e].begin(), set.i[e].end(), r.symbols[branch][e].i);
    std::copy(set.q[e].begin(), set.q[e].end(), r.symbols[branch][e].q);
  }
}

// The ideal chips from the decisions on every detected channel of every
// branch, spread again with the short PN, into the record's reference.
void Reconstruct(const C2kSettings& s, PcgRecord& r) {
  std::vector<double> sumI(kChipsPerPcg, 0.0), sumQ(kChipsPerPcg, 0.0);
  Chips branch(kChipsPerPcg);
  const int32_t maskStart = MaskStart(r.pnIndex, s.pnOffset);
  for (int32_t b = 0; b < BranchCount(s.deviceMode); ++b) {
    std::fill(branch.i.begin(), branch.i.end(), 0.0);
    std::fill(branch.q.begin(), branch.q.end(), 0.0);
    const ChannelTable& table = r.channels[b];
    for (int32_t e = s.emax; e >= std::max(1, s.emin); --e) {
      const int32_t L = 1 << e, n = SymbolsPerCode(e);
      for (int32_t c = 0; c < L; ++c) {
        if (!IsDetected(table, c) || table.length[c] != L) continue;
        const double* si = r.symbols[b][e].i + c * n;
        const double* sq = r.symbols[b][e].q + c * n;
        double i2 = 0, q2 = 0;
        for (int32_t j = 0; j < n; ++j) {
          i2 += si[j] * si[j];
          q2 += sq[j] * sq[j];
        }
        const double aI = std::sqrt(i2 / n), aQ = std::sqrt(q2 / n), a = std::sqrt((i2 + q2) / n);
        for (int32_t j = 0; j < n; ++j) {
          double di, dq;
          if (4 * aQ < aI) {
            di = si[j] < 0 ? -a : a;
            dq = 0;
          } else if (aQ <= 4 * aI) {
            di = (si[j] < 0 ? -a : a) * M_SQRT1_2;
            dq = (sq[j] < 0 ? -a : a) * M_SQRT1_2;
          } else {
            di = 0;
            dq = sq[j] < 0 ? -a : a;
          }
          for (int32_t k = 0; k < L; ++k) {
            const double w = WalshSign(c, k);
            branch.i[j * L + k] += di * w;
            branch.q[j * L + k] += dq * w;
          }
        }
      }
    }
    if (b > 0) ApplyMask(branch.i.data(), branch.q.data(), b, maskStart, kChipsPerPcg, false);
    for (int32_t k = 0; k < kChipsPerPcg; ++k) {
      sumI[k] += branch.i[k];
      sumQ[k] += branch.q[k];
    }
  }
  PnSpread(sumI.data(), sumQ.data(), r.pnIndex, kChipsPerPcg, r.reference.i, r.reference.q);
}

void ReadMeasured(const Context& ctx, double x, PcgRecord& r) {
  ReadChips(ctx, x, kChipsPerPcg, r.measured.i, r.measured.q);
  fsp::derotateIQ(r.measured.i, r.measured.q, r.phase, r.residualFrequency, kChipsPerPcg, r.measured.i,
                  r.measured.q);
}

double ChipError(const Context& ctx, double x, const PcgRecord& r, Chips& chips) {
  ReadChips(ctx, x, kChipsPerPcg, chips.i.data(), chips.q.data());
  fsp::derotateIQ(chips.i.data(), chips.q.data(), r.phase, r.residualFrequency, kChipsPerPcg, chips.i.data(),
                  chips.q.data());
  double err = 0, ref = 0;
  for (int32_t k = 0; k < kChipsPerPcg; ++k) {
    const double di = chips.i[k] - r.reference.i[k], dq = chips.q[k] - r.reference.q[k];
    err += di * di + dq * dq;
    ref += r.reference.i[k] * r.reference.i[k] + r.reference.q[k] * r.reference.q[k];
  }
  return ref > 0 ? std::sqrt(err / ref) : 0.0;
}

// Moves the record's position to the smallest chip error against its
// reference (a bracket search from steps of 0.025 chips) and reads its
// measured chips there.
void RefineTiming(const Context& ctx, PcgRecord& r) {
  Chips chips(kChipsPerPcg);
  const double h = kRefineStep * ctx.d;
  double l = -h, m = 0, u = h;
  double el = ChipError(ctx, r.position + l, r, chips);
  double em = ChipError(ctx, r.position + m, r, chips);
  double eu = ChipError(ctx, r.position + u, r, chips);
  int32_t evaluations = 3;
  bool settled = true;
  while (!(em <= el && em <= eu && std::fabs(el - eu) <= kRefineTolerance)) {
    if (evaluations > kRefineEvaluations) {
      settled = false;
      break;
    }
    if (el < em || eu < em) {
      if (el < eu) {
        const double width = m - l;
        u = m;
        eu = em;
        m = l;
        em = el;
        l = m - width;
        el = ChipError(ctx, r.position + l, r, chips);
      } else {
        const double width = u - m;
        l = m;
        el = em;
        m = u;
        em = eu;
        u = m + width;
        eu = ChipError(ctx, r.position + u, r, chips);
      }
    } else if (el > eu) {
      l = (l + m) / 2;
      el = ChipError(ctx, r.position + l, r, chips);
    } else {
      u = (u + m) / 2;
      eu = ChipError(ctx, r.position + u, r, chips);
    }
    ++evaluations;
  }
  if (settled) r.position += m;
  ReadMeasured(ctx, r.position, r);
}

void DespreadMeasured(const PcgRecord& r, Chips& chips) {
  PnDespread(r.measured.i, r.measured.q, r.pnIndex, kChipsPerPcg, chips.i.data(), chips.q.data());
}

bool AnalyzePcg(const Context& ctx, const Detection& whole, PcgRecord& r) {
  const C2kSettings& s = ctx.settings;
  Chips chips(kChipsPerPcg);
  ReadDespread(ctx, r.position, r.phase, r.residualFrequency, r.pnIndex, chips);
  double mcp = 0;
  for (int32_t k = 0; k < kChipsPerPcg; ++k) mcp += chips.i[k] * chips.i[k] + chips.q[k] * chips.q[k];
  mcp /= kChipsPerPcg;
  r.meanChipPower = mcp;
  auto detection = std::make_unique<Detection>();
  SymbolSet symbols[kBranches];
  DetectChannels(ctx, chips, kChipsPerPcg, r.pnIndex, mcp, s.deviceMode == 3 ? &whole : nullptr, *detection,
                 symbols);
  for (int32_t b = 0; b < BranchCount(s.deviceMode); ++b) {
    r.channels[b] = detection->tables[b];
    std::copy(detection->codePower[b], detection->codePower[b] + kMaxCodes, r.codePower[b]);
    StoreSymbols(symbols[b], b, r);
  }

  // First pass on branch 0.
  EstimateFrequencyPhase(ctx, r.position, kChipsPerPcg, r.pnIndex, &r.residualFrequency, &r.phase);
  ReadMeasured(ctx, r.position, r);
  DespreadMeasured(r, chips);
  FormSymbols(chips.i.data(), chips.q.data(), kChipsPerPcg, s.emax, &symbols[0]);
  StoreSymbols(symbols[0], 0, r);
  Reconstruct(s, r);
  RefineTiming(ctx, r);

  // Second pass on every branch.
  r.peakChipAmplitude = 0;
  mcp = 0;
  for (int32_t k = 0; k < kChipsPerPcg; ++k) {
    r.peakChipAmplitude = std::max({r.peakChipAmplitude, std::fabs(r.measured.i[k]), std::fabs(r.measured.q[k])});
    mcp += r.measured.i[k] * r.measured.i[k] + r.measured.q[k] * r.measured.q[k];
  }
  r.meanChipPower = mcp / kChipsPerPcg;
  DespreadMeasured(r, chips);
  const int32_t maskStart = MaskStart(r.pnIndex, s.pnOffset);
  Chips branchChips(kChipsPerPcg);
  for (int32_t b = 0; b < BranchCount(s.deviceMode); ++b) {
    BranchChips(chips, kChipsPerPcg, b, maskStart, branchChips);
    FormSymbols(branchChips.i.data(), branchChips.q.data(), kChipsPerPcg, s.emax, &symbols[b]);
    StoreSymbols(symbols[b], b, r);
  }
  const int32_t pilotSymbols = SymbolsPerCode(kPilotExponent);
  double pi = 0, pq = 0;
  for (int32_t j = 0; j < pilotSymbols; ++j) {
    pi += r.symbols[0][kPilotExponent].i[j];
    pq += r.symbols[0][kPilotExponent].q[j];
  }
  r.pilotAmplitude = std::hypot(pi, pq) / pilotSymbols;
  Reconstruct(s, r);
  RefineTiming(ctx, r);
  return true;
}

}  // namespace

int32_t AnalyzeForwardLink(const LinkInput& input, PcgRecord* records) {
  BuildMaskTable();
  ForgetPilotReference();
  const Context ctx{input.interpolated, input.values.samplesPerChip, input.settings};
  const double d = ctx.d;
  const double E = input.samples - kEndMargin;
  const double omega0 = PresetFrequencyError() * input.values.chipPeriod * 2 * M_PI;
  if (kChipsPerPcg * d >= E - kEndMargin) return 0;

  double x = kSearchStartSample;
  SearchResult found = PnSearch(ctx, x, omega0);
  while (!found.found) {
    x += kSearchAdvanceChips * d;
    if (!(kChipsPerPcg * d < E - x)) return 0;
    found = PnSearch(ctx, x, omega0);
  }
  double c = found.position;
  int32_t p = found.pnIndex;
  const int32_t f = int32_t(std::floor((c - x) / d));
  if (f >= 64) {
    const int32_t g = 64 * (f / 64);
    p = ((p - g) % kPnPeriod + kPnPeriod) % kPnPeriod;
    c -= g * d;
  }
  const int32_t G = int32_t(std::floor((E - c) / d));
  double position = FineTiming(ctx, c, G, p);
  double omega, phi;
  EstimateFrequencyPhase(ctx, position, G, p, &omega, &phi);

  Chips aligned(kAlignmentChips + 64);
  ReadDespread(ctx, position, phi, omega, p, aligned);
  const int32_t m = SymbolAlignment(ctx, aligned, p);
  if (m > 0) {
    p = (p + m) % kPnPeriod;
    position += m * d;
    phi += m * omega;
  }

  const int32_t N = 1 << input.settings.emax;
  const int32_t wholeChips = int32_t(std::floor((E - position) / d)) / N * N;
  if (wholeChips < N) return 0;
  auto whole = std::make_unique<Detection>();
  {
    Chips chips(wholeChips);
    ReadDespread(ctx, position, phi, omega, p, chips);
    double mcp = 0;
    for (int32_t k = 0; k < wholeChips; ++k) mcp += chips.i[k] * chips.i[k] + chips.q[k] * chips.q[k];
    DetectChannels(ctx, chips, wholeChips, p, mcp / wholeChips, nullptr, *whole, nullptr);
  }

  const double lastStart = E - kChipsPerPcg * d;
  int32_t count = 0;
  for (int32_t k = 0; k < kMaxPcgs && position < lastStart; ++k) {
    PcgRecord& r = records[k];
    r.position = position;
    r.phase = phi;
    r.residualFrequency = omega;
    r.pnIndex = p;
    r.originOffsetDb = 0;
    r.valid = AnalyzePcg(ctx, *whole, r);
    count = k + 1;
    position = r.position + kChipsPerPcg * d;
    phi = r.phase + kChipsPerPcg * r.residualFrequency;
    omega = r.residualFrequency;
    p = (r.pnIndex + kChipsPerPcg) % kPnPeriod;
  }
  return count;
}

}  // namespace qvfspc2k

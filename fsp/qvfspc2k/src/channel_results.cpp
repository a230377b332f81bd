// The channel getters' computations on one PCG record.

#include "channel_results.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "fsp/shared/cdma/spreading_codes.h"
#include "fsp/iq_routines.h"
#include "spreading_tables.h"

namespace qvfspc2k {

namespace {

// The classification of a code's symbols and its decisions.
enum class Constellation { BpskI, BpskQ, Qpsk };

constexpr double kTan22_5 = 0.41421356;
constexpr double kTan67_5 = 2.41421356;
constexpr double kInvalidDb = -999.0;
constexpr double kInvalidPercent = 999.0;
constexpr int32_t kReferenceRounds = 3;

bool ChipLevelMode(const C2kSettings& settings) { return settings.deviceMode == int32_t(DeviceMode::ChipLevel); }

double MeanSquare(const double* x, int32_t n) {
  double sum = 0;
  for (int32_t k = 0; k < n; ++k) sum += x[k] * x[k];
  return sum / n;
}

// Mean squared I and Q of a code's symbols over the mean chip power.
void CodePowerParts(const PcgRecord& record, int32_t branch, int32_t exponent, int32_t code, double* pi,
                    double* pq) {
  const double* i;
  const double* q;
  int32_t n;
  CodeValues(record, branch, exponent, code, &i, &q, &n);
  *pi = MeanSquare(i, n) / record.meanChipPower;
  *pq = MeanSquare(q, n) / record.meanChipPower;
}

// Whether code c of the largest length belongs to a detected channel.
bool OwnedByDetected(const ChannelTable& table, int32_t c) {
  const int32_t length = table.length[c];
  if (length > 0) return table.flags[c] != 0;
  if (length < 0) return IsDetected(table, c % -length);
  return false;
}

int32_t Log2(int32_t length) {
  int32_t e = 0;
  while ((1 << e) < length) ++e;
  return e;
}

// Adds a code's I and Q parts to the active summary by its flags.
struct ActiveSummary {
  double total = 0;
  double maximum = 0;
  int32_t count = 0;
  void Add(double pi, double pq, int32_t flags) {
    double sum = 0;
    if (flags & 2) sum += pi;
    if (flags & 1) sum += pq;
    total += sum;
    maximum = std::max(maximum, sum);
    ++count;
  }
};

void WriteSummary(const ActiveSummary& active, double maxInactive, const CodePowerOutputs& out) {
  *out.totalActivePower = active.total;
  *out.maxActivePower = active.maximum;
  *out.avgActivePower = active.count > 0 ? active.total / active.count : 0.0;
  *out.maxInactivePower = maxInactive;
}

Constellation Classify(const double* i, const double* q, int32_t n) {
  int32_t nearI = 0, nearQ = 0, diagonal = 0;
  for (int32_t k = 0; k < n; ++k) {
    const double a = std::fabs(i[k]), b = std::fabs(q[k]);
    if (b < kTan22_5 * a) {
      ++nearI;
    } else if (b > kTan67_5 * a) {
      ++nearQ;
    } else {
      ++diagonal;
    }
  }
  if (diagonal > nearI + nearQ) return Constellation::Qpsk;
  return nearI > 0 ? Constellation::BpskI : Constellation::BpskQ;
}

double Sign(double x) { return x < 0 ? -1.0 : 1.0; }

void Decide(Constellation kind, const double* i, const double* q, int32_t n, double* refI, double* refQ) {
  double amplitude = 0;
  for (int32_t k = 0; k < n; ++k) amplitude += std::hypot(i[k], q[k]);
  amplitude /= n;
  for (int32_t k = 0; k < n; ++k) {
    switch (kind) {
      case Constellation::BpskI: refI[k] = Sign(i[k]) * amplitude; refQ[k] = 0; break;
      case Constellation::BpskQ: refI[k] = 0; refQ[k] = Sign(q[k]) * amplitude; break;
      case Constellation::Qpsk:
        refI[k] = Sign(i[k]) * amplitude * M_SQRT1_2;
        refQ[k] = Sign(q[k]) * amplitude * M_SQRT1_2;
        break;
    }
  }
}

}  // namespace

bool DecodeType(int32_t type, const C2kSettings& settings, bool chipLevel, ChannelType* decoded) {
  const int32_t exponent = type & 0xF;
  decoded->branch = settings.deviceMode == int32_t(DeviceMode::ForwardVariable) ? (type >> 8) & 3 : 0;
  decoded->exponent = exponent;
  if (ChipLevelMode(settings)) {
    // Everything is chip level.
    decoded->exponent = 0;
    return chipLevel && (exponent == 0 || exponent == kDetectedType);
  }
  if (exponent == kDetectedType) return true;
  if (exponent == 0) return chipLevel;
  return exponent >= settings.emin && exponent <= settings.emax;
}

bool IsDetected(const ChannelTable& table, int32_t code) {
  return table.length[code] > 0 && table.flags[code] != 0;
}

void ResolveDetected(const ChannelTable& table, const C2kSettings& settings, int32_t ch, int32_t* exponent,
                     int32_t* code) {
  if (IsDetected(table, ch)) {
    *exponent = Log2(table.length[ch]);
    *code = ch;
    return;
  }
  for (int32_t e = settings.emax - 1; e >= settings.emin; --e) {
    const int32_t c = ch % (1 << e);
    if (IsDetected(table, c) && table.length[c] == (1 << e)) {
      *exponent = e;
      *code = c;
      return;
    }
  }
  *exponent = settings.emax;
  *code = ch;
}

bool SelectCode(const PcgRecord& record, const C2kSettings& settings, const ChannelType& type, int32_t ch,
                int32_t* exponent, int32_t* code) {
  if (type.exponent == 0) {
    *exponent = 0;
    *code = 0;
    return true;
  }
  if (type.exponent == kDetectedType) {
    if (ch < 0 || ch >= (1 << settings.emax)) return false;
    ResolveDetected(record.channels[type.branch], settings, ch, exponent, code);
    return true;
  }
  if (ch < 0 || ch >= (1 << type.exponent)) return false;
  *exponent = type.exponent;
  *code = ch;
  return true;
}

void CodeValues(const PcgRecord& record, int32_t branch, int32_t exponent, int32_t code, const double** i,
                const double** q, int32_t* n) {
  if (exponent == 0) {
    *i = record.measured.i;
    *q = record.measured.q;
    *n = kChipsPerPcg;
    return;
  }
  *n = SymbolsPerCode(exponent);
  *i = record.symbols[branch][exponent].i + code * *n;
  *q = record.symbols[branch][exponent].q + code * *n;
}

int32_t ActiveChannels(const PcgRecord& record, const C2kSettings& settings, int32_t type, int32_t* length,
                       int32_t* code, int32_t* flags) {
  if (length == nullptr || code == nullptr || flags == nullptr) return -1;
  if (ChipLevelMode(settings)) {
    length[0] = 0;
    code[0] = 0;
    flags[0] = 3;
    return 1;
  }
  ChannelType t;
  if (!DecodeType(type, settings, false, &t)) return -1;
  int32_t count = 0;
  if (t.exponent == kDetectedType) {
    const ChannelTable& table = record.channels[t.branch];
    for (int32_t c = 0; c < (1 << settings.emax); ++c) {
      if (!IsDetected(table, c)) continue;
      length[count] = table.length[c];
      code[count] = c;
      flags[count] = table.flags[c];
      ++count;
    }
    return count;
  }
  const double level = double(1 << (settings.emax - t.exponent)) * settings.activeChannelThreshold;
  for (int32_t c = 0; c < (1 << t.exponent); ++c) {
    double pi, pq;
    CodePowerParts(record, t.branch, t.exponent, c, &pi, &pq);
    int32_t f = 0;
    if (pi > level) {
      f = pq > level ? 3 : 2;
    } else if (pq > level) {
      f = 1;
    }
    if (f == 0) continue;
    length[count] = 1 << t.exponent;
    code[count] = c;
    flags[count] = f;
    ++count;
  }
  return count;
}

int32_t CodePowers(const PcgRecord& record, const C2kSettings& settings, int32_t type, const CodePowerOutputs& out) {
  if (!IsForward(settings.deviceMode) && settings.deviceMode != int32_t(DeviceMode::Reverse)) return -1;
  if (!out.totalPower || !out.iCdp || !out.qCdp || !out.totalActivePower || !out.maxActivePower ||
      !out.avgActivePower || !out.maxInactivePower) {
    return -1;
  }
  if (!(record.meanChipPower > 0)) return -1;
  ChannelType t;
  if (!DecodeType(type, settings, false, &t)) return -1;
  *out.totalPower = record.meanChipPower * 0.01;
  ActiveSummary active;
  double maxInactive = 0;
  if (t.exponent != kDetectedType) {
    const double level = double(1 << (settings.emax - t.exponent)) * settings.activeChannelThreshold;
    for (int32_t c = 0; c < (1 << t.exponent); ++c) {
      double pi, pq;
      CodePowerParts(record, t.branch, t.exponent, c, &pi, &pq);
      out.iCdp[c] = pi;
      out.qCdp[c] = pq;
      const int32_t flags = (pi > level ? 2 : 0) | (pq > level ? 1 : 0);
      if (flags != 0) active.Add(pi, pq, flags);
      if (!(flags & 2)) maxInactive = std::max(maxInactive, pi);
      if (!(flags & 1)) maxInactive = std::max(maxInactive, pq);
    }
    WriteSummary(active, maxInactive, out);
    return 1 << t.exponent;
  }
  const ChannelTable& table = record.channels[t.branch];
  const int32_t codes = 1 << settings.emax;
  for (int32_t c = 0; c < codes; ++c) {
    double pi, pq;
    CodePowerParts(record, t.branch, settings.emax, c, &pi, &pq);
    out.iCdp[c] = pi;
    out.qCdp[c] = pq;
    if (IsDetected(table, c) && table.length[c] == codes) {
      active.Add(pi, pq, table.flags[c]);
    } else if (!OwnedByDetected(table, c)) {
      maxInactive = std::max({maxInactive, pi, pq});
    }
  }
  for (int32_t f = settings.emin; f < settings.emax; ++f) {
    const int32_t length = 1 << f;
    for (int32_t c = 0; c < length; ++c) {
      if (!IsDetected(table, c) || table.length[c] != length) continue;
      double pi, pq;
      CodePowerParts(record, t.branch, f, c, &pi, &pq);
      active.Add(pi, pq, table.flags[c]);
      for (int32_t k = c; k < codes; k += length) {
        if (table.flags[c] & 2) out.iCdp[k] = pi;
        if (table.flags[c] & 1) out.qCdp[k] = pq;
      }
    }
  }
  WriteSummary(active, maxInactive, out);
  return codes;
}

int32_t ChipPowers(const PcgRecord& record, double* totalPower, double* iPower, double* qPower) {
  if (totalPower == nullptr || iPower == nullptr || qPower == nullptr) return -1;
  if (!(record.meanChipPower > 0)) return -1;
  *totalPower = record.meanChipPower * 0.01;
  for (int32_t k = 0; k < kChipsPerPcg; ++k) {
    iPower[k] = record.measured.i[k] * record.measured.i[k] / record.meanChipPower;
    qPower[k] = record.measured.q[k] * record.measured.q[k] / record.meanChipPower;
  }
  return kChipsPerPcg;
}

int32_t SymbolPowers(const PcgRecord& record, const C2kSettings& settings, int32_t type, int32_t ch,
                     double* totalPower, double* iPower, double* qPower) {
  if (ChipLevelMode(settings) || totalPower == nullptr || iPower == nullptr || qPower == nullptr) return -1;
  if (!(record.meanChipPower > 0)) return -1;
  ChannelType t;
  int32_t e, c;
  if (!DecodeType(type, settings, false, &t) || !SelectCode(record, settings, t, ch, &e, &c)) return -1;
  const double* i;
  const double* q;
  int32_t n;
  CodeValues(record, t.branch, e, c, &i, &q, &n);
  *totalPower = record.meanChipPower * 0.01;
  for (int32_t k = 0; k < n; ++k) {
    iPower[k] = i[k] * i[k] / record.meanChipPower;
    qPower[k] = q[k] * q[k] / record.meanChipPower;
  }
  return n;
}

int32_t ChannelCode(const PcgRecord& record, const C2kSettings& settings, int32_t type, int32_t ch, char* buf) {
  if (buf == nullptr) return -1;
  if (ChipLevelMode(settings)) {
    const uint8_t* pn = ShortPnTable();
    for (int32_t k = 0; k < kChipsPerPcg; ++k) {
      const int32_t pnI = (pn[(record.pnIndex + k) % kPnPeriod] >> 1) & 1;
      buf[k] = char((record.measured.i[k] < 0 ? 1 : 0) ^ pnI);
    }
    return kChipsPerPcg;
  }
  ChannelType t;
  int32_t e, c;
  if (!DecodeType(type, settings, true, &t) || !SelectCode(record, settings, t, ch, &e, &c)) return -1;
  const double* i;
  const double* q;
  int32_t n;
  CodeValues(record, t.branch, e, c, &i, &q, &n);
  double sumI = 0, sumQ = 0;
  for (int32_t k = 0; k < n; ++k) {
    sumI += std::fabs(i[k]);
    sumQ += std::fabs(q[k]);
  }
  for (int32_t k = 0; k < n; ++k) {
    if (sumI > 4 * sumQ) {
      buf[k] = char(i[k] < 0 ? 1 : 0);
    } else if (sumQ > 4 * sumI) {
      buf[k] = char(q[k] < 0 ? 1 : 0);
    } else {
      buf[k] = char(2 * (i[k] < 0 ? 1 : 0) + (q[k] < 0 ? 1 : 0));
    }
  }
  return n;
}

bool BuildSymbolReference(const PcgRecord& record, const C2kSettings& settings, int32_t type, int32_t ch,
                          SymbolReference* ref) {
  ChannelType t;
  int32_t e, c;
  if (!DecodeType(type, settings, true, &t) || !SelectCode(record, settings, t, ch, &e, &c)) return false;
  ref->originI = ref->originQ = 0;
  if (e == 0) {
    ref->chipLevel = true;
    ref->n = kChipsPerPcg;
    std::memcpy(ref->measI, record.measured.i, sizeof ref->measI);
    std::memcpy(ref->measQ, record.measured.q, sizeof ref->measQ);
    std::memcpy(ref->refI, record.reference.i, sizeof ref->refI);
    std::memcpy(ref->refQ, record.reference.q, sizeof ref->refQ);
    return true;
  }
  ref->chipLevel = false;
  const double* i;
  const double* q;
  int32_t n;
  CodeValues(record, t.branch, e, c, &i, &q, &n);
  ref->n = n;
  std::memcpy(ref->measI, i, n * sizeof(double));
  std::memcpy(ref->measQ, q, n * sizeof(double));
  const Constellation kind = Classify(i, q, n);
  Decide(kind, ref->measI, ref->measQ, n, ref->refI, ref->refQ);
  for (int32_t round = 0; round < kReferenceRounds; ++round) {
    double angle = 0;
    for (int32_t k = 0; k < n; ++k) {
      const double x = ref->measI[k], y = ref->measQ[k], a = ref->refI[k], b = ref->refQ[k];
      angle += fsp::safeAtan2(y * a - x * b, x * a + y * b);
    }
    angle /= n;
    fsp::derotateIQ(ref->measI, ref->measQ, angle, 0.0, n, ref->measI, ref->measQ);
    Decide(kind, ref->measI, ref->measQ, n, ref->refI, ref->refQ);
    double offsetI, offsetQ;
    fsp::meanOffsetIQ(ref->measI, ref->measQ, ref->refI, ref->refQ, n, &offsetI, &offsetQ);
    fsp::subtractOffsetIQ(ref->measI, ref->measQ, offsetI, offsetQ, n);
    ref->originI += offsetI;
    ref->originQ += offsetQ;
  }
  return true;
}

int32_t SymbolIQ(const PcgRecord& record, const C2kSettings& settings, int32_t type, int32_t ch, double* iMeas,
                 double* qMeas, double* iRef, double* qRef) {
  if (iMeas == nullptr || qMeas == nullptr || iRef == nullptr || qRef == nullptr) return -1;
  SymbolReference ref;
  if (!BuildSymbolReference(record, settings, type, ch, &ref)) return -1;
  std::memcpy(iMeas, ref.measI, ref.n * sizeof(double));
  std::memcpy(qMeas, ref.measQ, ref.n * sizeof(double));
  std::memcpy(iRef, ref.refI, ref.n * sizeof(double));
  std::memcpy(qRef, ref.refQ, ref.n * sizeof(double));
  return ref.n;
}

int32_t ModAccuracy(const PcgRecord& record, const C2kSettings& settings, int32_t type, int32_t ch, double* rho,
                    double* originOffset, double* evm, double* magError, double* phaseError) {
  if (!rho || !originOffset || !evm || !magError || !phaseError) return -1;
  SymbolReference ref;
  if (!BuildSymbolReference(record, settings, type, ch, &ref)) return -1;
  const int32_t n = ref.n;
  double crossRe = 0, crossIm = 0, refPower = 0, measPower = 0;
  for (int32_t k = 0; k < n; ++k) {
    const double x = ref.measI[k], y = ref.measQ[k], a = ref.refI[k], b = ref.refQ[k];
    crossRe += x * a + y * b;
    crossIm += y * a - x * b;
    refPower += a * a + b * b;
    measPower += x * x + y * y;
  }
  const double denominator = refPower * measPower;
  *rho = denominator > 0 ? (crossRe * crossRe + crossIm * crossIm) / denominator : 0.0;
  if (ChipLevelMode(settings)) {
    *originOffset = record.originOffsetDb;
  } else {
    const double o2 = ref.originI * ref.originI + ref.originQ * ref.originQ;
    *originOffset = o2 > 0 && measPower > 0 ? 10.0 * std::log10(n * o2 / measPower) : kInvalidDb;
  }
  if (refPower > 0) {
    const double w = 100.0 / std::sqrt(refPower / n);
    double evmSquares = 0, evmMax = 0, magSquares = 0, magMax = 0;
    for (int32_t k = 0; k < n; ++k) {
      const double di = ref.measI[k] - ref.refI[k], dq = ref.measQ[k] - ref.refQ[k];
      const double err = std::hypot(di, dq);
      evm[2 + k] = w * err;
      evmSquares += err * err;
      evmMax = std::max(evmMax, err);
      const double mag = w * (std::hypot(ref.measI[k], ref.measQ[k]) - std::hypot(ref.refI[k], ref.refQ[k]));
      magError[2 + k] = mag;
      magSquares += mag * mag;
      magMax = std::max(magMax, mag);
    }
    evm[0] = w * std::sqrt(evmSquares / n);
    evm[1] = w * evmMax;
    magError[0] = std::sqrt(magSquares / n);
    magError[1] = magMax;
  } else {
    std::fill(evm, evm + n + 2, kInvalidPercent);
    std::fill(magError, magError + n + 2, kInvalidPercent);
  }
  const double pilotLimit = 0.1 * record.pilotAmplitude;
  double phaseSquares = 0, phaseLargest = 0;
  for (int32_t k = 0; k < n; ++k) {
    double diff = fsp::safeAtan2(ref.measQ[k], ref.measI[k]) - fsp::safeAtan2(ref.refQ[k], ref.refI[k]);
    while (diff > M_PI) diff -= 2 * M_PI;
    while (diff <= -M_PI) diff += 2 * M_PI;
    const double r2 = ref.refI[k] * ref.refI[k] + ref.refQ[k] * ref.refQ[k];
    if (!ChipLevelMode(settings) && std::fabs(diff) > M_PI / 2 && r2 < pilotLimit * pilotLimit) {
      diff += diff > 0 ? -M_PI : M_PI;
    }
    const double degrees = diff * 180.0 / M_PI;
    phaseError[2 + k] = degrees;
    phaseSquares += degrees * degrees;
    if (std::fabs(degrees) > std::fabs(phaseLargest)) phaseLargest = degrees;
  }
  phaseError[0] = std::sqrt(phaseSquares / n);
  phaseError[1] = phaseLargest;
  return n;
}

int32_t CodeDomainError(const PcgRecord& record, const C2kSettings& settings, int32_t type, double* iCde,
                        double* qCde, double* pcde, int32_t* pch, int32_t* pbranch) {
  if (ChipLevelMode(settings) || !iCde || !qCde || !pcde || !pch || !pbranch) return -1;
  const int32_t e = type & 0xF;
  if (e < settings.emin || e > settings.emax || e < 1) return -1;
  double errI[kChipsPerPcg], errQ[kChipsPerPcg];
  double refPower = 0;
  for (int32_t k = 0; k < kChipsPerPcg; ++k) {
    errI[k] = record.measured.i[k] - record.reference.i[k];
    errQ[k] = record.measured.q[k] - record.reference.q[k];
    refPower += record.reference.i[k] * record.reference.i[k] + record.reference.q[k] * record.reference.q[k];
  }
  const double m = refPower / kChipsPerPcg;
  // The error is despread like the measured chips before the Walsh codes.
  PnDespread(errI, errQ, record.pnIndex, kChipsPerPcg, errI, errQ);
  const int32_t length = 1 << e;
  const int32_t symbols = kChipsPerPcg / length;
  fsp::cdma::WalshTransform(errI, errQ, length, symbols, e);
  const double scale = m * double(length) * double(length) * symbols;
  const ChannelTable& table = record.channels[0];
  *pcde = kInvalidDb;
  *pch = -1;
  *pbranch = 0;
  for (int32_t c = 0; c < length; ++c) {
    double sumI = 0, sumQ = 0;
    for (int32_t j = 0; j < symbols; ++j) {
      sumI += errI[j * length + c] * errI[j * length + c];
      sumQ += errQ[j * length + c] * errQ[j * length + c];
    }
    iCde[c] = sumI > 0 && scale > 0 ? 10.0 * std::log10(sumI / scale) : kInvalidDb;
    qCde[c] = sumQ > 0 && scale > 0 ? 10.0 * std::log10(sumQ / scale) : kInvalidDb;
    // The parts used by a detected channel of branch 0 that owns or lies in
    // this code.
    int32_t used = 0;
    for (int32_t k = 0; k < (1 << settings.emax); ++k) {
      const int32_t l = table.length[k];
      if (l <= 0 || table.flags[k] == 0) continue;
      const bool related = l <= length ? c % l == k : k % length == c;
      if (related) used |= table.flags[k];
    }
    if (!(used & 2) && iCde[c] > *pcde) {
      *pcde = iCde[c];
      *pch = c;
      *pbranch = 2;
    }
    if (!(used & 1) && qCde[c] > *pcde) {
      *pcde = qCde[c];
      *pch = c;
      *pbranch = 1;
    }
  }
  return length;
}

}  // namespace qvfspc2k

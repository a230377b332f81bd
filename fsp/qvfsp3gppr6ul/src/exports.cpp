// The exports of the uplink library builds. Every entry is written once
// below (namespace entry); a build exports the entries its interface list
// names (the uplink analysis rows and FSP_WCDMA_UPLINK_BUILD_ROWS), each
// through the guarded entry, and its row of the build table (uplink_build.h)
// decides how the shared code behaves. The fsp rows come from the shared
// W-CDMA fsp exports.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "channel_form.h"
#include "channel_results.h"
#include "code_domain.h"
#include "dpch_search.h"
#include "pattern_search.h"
#include "random_access.h"
#include "tavik/c_export.h"
#include "timeslot_quality.h"
#include "uplink_build.h"
#include "uplink_codes.h"
#include "uplink_conditioning.h"
#include "uplink_state.h"
#include FSP_WCDMA_UPLINK_INTERFACE_HEADER

namespace fsp::uplink {
namespace {

UplinkSettings& Settings() { return uplinkState().settings; }
Fsp3gppUlState& Record() { return uplinkState().record; }

// Runs a slot getter's body on the record of slot t (0 .. 11); -1 outside.
template <typename Body>
int32_t OnSlot(int32_t t, Body&& body) {
  const Fsp3gppUlSlot* slot = slotRecord(t);
  return slot != nullptr ? body(*slot) : -1;
}

// Runs a quality getter's body on the record of slot t, which the lazy
// quality computation may update; -1 outside 0 .. 11.
template <typename Body>
int32_t OnQualitySlot(int32_t t, Body&& body) {
  Fsp3gppUlSlot* slot = slotRecord(t);
  return slot != nullptr ? body(*slot) : -1;
}

bool IsCodeClass(int32_t codeClass) { return codeClass >= 1 && codeClass <= kCodeClasses; }
bool IsChannel(int32_t channel) { return channel >= 0 && channel < kChannels; }
bool IsCode(int32_t codeClass, int32_t code) { return IsCodeClass(codeClass) && code >= 0 && code < (1 << codeClass); }

// The code's origin offset becomes the pair fspGetOriginOffset delivers.
void StoreOriginOffset(const Fsp3gppUlSlot& slot, int32_t node) {
  fsp::wcdma::FspSettings& fsp = uplinkState().fsp;
  fsp.originOffsetI = slot.originOffsetI[node];
  fsp.originOffsetQ = slot.originOffsetQ[node];
}
bool IsPreamble(const Fsp3gppUlSlot& slot) { return (slot.kind & kKindPreamble) != 0; }

int32_t SetMode(int32_t bit, int32_t on) {
  if (on != 0)
    Record().modeFlags |= bit;
  else
    Record().modeFlags &= ~bit;
  resetQualityBlocks();
  return 0;
}

// --- The channel getters of the builds that read a fixed channel list:
// channel chan (channel 1 at class cls) of channel_form.h ---

int32_t FormCodePower(const Fsp3gppUlSlot& s, int32_t channel, int32_t codeClass, double* power) {
  if (power == nullptr) return -1;
  if (IsPreamble(s) && channel == kChannelDpcch) {
    *power = std::hypot(s.codeRmsI[0], s.codeRmsQ[0]);
    return 0;
  }
  ChannelForm at;
  if (!channelForm(s, channel, codeClass, at)) {
    *power = 0.0;
    return -1;
  }
  const double i = (at.branch & kBranchI) != 0 ? s.codeRmsI[at.node] : 0.0;
  const double q = (at.branch & kBranchQ) != 0 ? s.codeRmsQ[at.node] : 0.0;
  *power = std::hypot(i, q);
  return 0;
}

// The magnitudes of the channel's symbols: the I branch for odd channels,
// the Q branch for even ones; the HS-DPCCH on I only at code 1.
int32_t FormSymbolPower(const Fsp3gppUlSlot& s, int32_t channel, int32_t codeClass, double* power) {
  ChannelForm at;
  if (power == nullptr || !channelForm(s, channel, codeClass, at)) return -1;
  const bool fromI = channel == kChannelHsDpcch ? s.hsDpcchCode == 1 : channel % 2 == 1;
  const int32_t n = symbolsPerCode(at.codeClass);
  const double* x = (fromI ? s.symbolI : s.symbolQ)[at.codeClass - 1] + at.code * n;
  for (int32_t k = 0; k < n; ++k) power[k] = std::fabs(x[k]);
  return 0;
}

int32_t FormSymbolIQ(const Fsp3gppUlSlot& s, int32_t channel, int32_t codeClass, double* i, double* q,
                     double* referenceI, double* referenceQ) {
  ChannelForm at;
  if (i == nullptr || q == nullptr || !channelForm(s, channel, codeClass, at)) return -1;
  const int32_t n = symbolsPerCode(at.codeClass);
  const int32_t first = at.code * n;
  const auto deliver = [&](const double (*table)[kSlotChips], int32_t branch, double* out) {
    if ((at.branch & branch) != 0)
      std::copy_n(table[at.codeClass - 1] + first, n, out);
    else
      std::fill_n(out, n, 0.0);
  };
  deliver(s.symbolI, kBranchI, i);
  deliver(s.symbolQ, kBranchQ, q);
  if (referenceI != nullptr && referenceQ != nullptr) {
    deliver(s.idealI, kBranchI, referenceI);
    deliver(s.idealQ, kBranchQ, referenceQ);
  }
  StoreOriginOffset(s, at.node);
  return 0;
}

int32_t FormHsDpcchCodeNumber(const Fsp3gppUlSlot& s) { return (s.kind & kKindDpch) != 0 ? s.hsDpcchCode : -1; }

// --- The channel getters of the build that detects configurations ---

int32_t ClassCodePower(const Fsp3gppUlSlot& s, int32_t channel, int32_t codeClass, double* power) {
  if (!IsChannel(channel) || !IsCodeClass(codeClass) || power == nullptr) return -1;
  if (IsPreamble(s)) {
    *power = std::hypot(s.codeRmsI[0], s.codeRmsQ[0]);
    return 0;
  }
  ChannelAtClass at;
  if (!channelAtClass(s, channel, codeClass, at)) return -1;
  *power = std::hypot(s.codeRmsI[at.node], s.codeRmsQ[at.node]);
  return 0;
}

int32_t ClassSymbolPower(const Fsp3gppUlSlot& s, int32_t channel, int32_t codeClass, double* power) {
  if (!IsChannel(channel) || !IsCodeClass(codeClass) || power == nullptr) return -1;
  if (IsPreamble(s)) {
    *power = std::hypot(s.codeRmsI[0], s.codeRmsQ[0]);
    return 1;
  }
  ChannelAtClass at;
  if (!channelAtClass(s, channel, codeClass, at)) return -1;
  const int32_t n = symbolsPerCode(codeClass);
  const double* x = (at.entryBranch == kBranchI ? s.symbolI : s.symbolQ)[codeClass - 1] + at.code * n;
  for (int32_t k = 0; k < n; ++k) power[k] = std::fabs(x[k]);
  return 0;
}

int32_t ClassSymbolIQ(const Fsp3gppUlSlot& s, int32_t channel, int32_t codeClass, double* i, double* q,
                      double* referenceI, double* referenceQ) {
  if (!IsChannel(channel) || !IsCodeClass(codeClass) || i == nullptr || q == nullptr || IsPreamble(s)) return -1;
  ChannelAtClass at;
  if (!channelAtClass(s, channel, codeClass, at)) return -1;
  const int32_t n = symbolsPerCode(codeClass);
  const int32_t first = at.code * n;
  const auto deliver = [&](const double (*table)[kSlotChips], int32_t branch, double* out) {
    if (out == nullptr) return;
    if ((at.branch & branch) != 0)
      std::copy_n(table[codeClass - 1] + first, n, out);
    else
      std::fill_n(out, n, 0.0);
  };
  deliver(s.symbolI, kBranchI, i);
  deliver(s.symbolQ, kBranchQ, q);
  deliver(s.idealI, kBranchI, referenceI);
  deliver(s.idealQ, kBranchQ, referenceQ);
  StoreOriginOffset(s, at.node);
  return 0;
}

int32_t ClassHsDpcchCodeNumber(const Fsp3gppUlSlot& s) {
  constexpr int32_t kHsDpcch = 7;
  for (int32_t c = 0; c < kConfigurations; ++c) {
    if ((s.configurations & (1 << c)) == 0) continue;
    const Fsp3gppUlChannel& entry = s.configs[c].channels[kHsDpcch];
    if (!IsCodeClass(entry.codeClass)) return -1;
    return entry.code << (kCodeClasses - entry.codeClass);
  }
  return -1;
}

}  // namespace

// Every entry any build exports, under its export's name.
namespace entry {

// --- Uplink settings ---

int32_t fsp3gppULSetScramblingCode(int32_t num, int32_t shortCode) {
  if (num < 0 || num > kLargestCodeNumber) return -1;
  Settings().shortCodeInUse = shortCode != 0 ? 1 : 0;
  if (shortCode != 0)
    selectShortCode(num);
  else
    selectLongCode(num);
  return 0;
}

int32_t fsp3gppULSetCodeDomainThreshold(double threshold) {
  if (!(threshold >= 0.0 && threshold <= 1.0)) return -1;
  Settings().codeDomainThreshold = threshold;
  if constexpr (!kRelease99) resetQualityBlocks();
  return 0;
}

int32_t fsp3gppULSetDTXThreshold(double thresholdDb) {
  if (!(thresholdDb < 0.0)) return -1;
  Settings().dtxFactor = std::pow(10.0, thresholdDb * 0.1);
  return 0;
}

int32_t fsp3gppULSetPCDEClass(int32_t codeClass) {
  if (!IsCodeClass(codeClass)) return -1;
  if (codeClass != Settings().pcdeClass) {
    Settings().pcdeClass = codeClass;
    resetQualityBlocks();
  }
  return 0;
}

int32_t fsp3gppULSetOriginOffsetCorrection(int32_t on) { return SetMode(kModeOriginOffsetCorrection, on); }

int32_t fsp3gppULSetIgnore25usecMode(int32_t on) { return SetMode(kModeIgnore25us, on); }

int32_t fsp3gppULSetActiveClass(int32_t codeClass) {
  Settings().activeClass = codeClass;
  // The older builds' reference chips hold the data channel at this class.
  if constexpr (kChannelForm) resetQualityBlocks();
  return 0;
}

// --- Analyses ---

int32_t fsp3gppULAnalyzeDPCH(double* i, double* q, int32_t n) { return analyzeDpch(i, q, n); }

int32_t fsp3gppULAnalyzePRACH(double* i, double* q, int32_t n) { return analyzePrach(i, q, n); }

int32_t fsp3gppULAnalyzePCPCH(double* i, double* q, int32_t n) { return analyzePcpch(i, q, n); }

// --- Slot getters ---

int32_t fsp3gppULGetChipOffset(int32_t slot, double* offset) {
  return OnSlot(slot, [&](const Fsp3gppUlSlot& s) {
    if (offset == nullptr || !(Record().chipPeriod > 0.0)) return -1;
    *offset = s.start * Record().samplingInterval / Record().chipPeriod;
    return 0;
  });
}

int32_t fsp3gppULGetFrequencyError(int32_t slot, double* error) {
  return OnSlot(slot, [&](const Fsp3gppUlSlot& s) {
    if (error == nullptr || !(Record().samplingInterval > 0.0)) return -1;
    *error = s.frequencyError / Record().samplingInterval / (2.0 * std::numbers::pi);
    return 0;
  });
}

int32_t fsp3gppULGetPhaseOffset(int32_t slot, double* phase) {
  return OnSlot(slot, [&](const Fsp3gppUlSlot& s) {
    if (phase == nullptr) return -1;
    *phase = s.phaseOffset;
    return 0;
  });
}

int32_t fsp3gppULGetChipAmplitude(int32_t slot, double* amplitude) {
  return OnSlot(slot, [&](const Fsp3gppUlSlot& s) {
    if (amplitude == nullptr) return -1;
    *amplitude = s.chipAmplitude;
    return 0;
  });
}

int32_t fsp3gppULGetTimeSlotNumber(int32_t slot) {
  return OnSlot(slot, [](const Fsp3gppUlSlot& s) { return s.slotNumber; });
}

int32_t fsp3gppULGetSignature(int32_t slot) {
  return OnSlot(slot, [](const Fsp3gppUlSlot& s) { return s.signature; });
}

int32_t fsp3gppULGetPreambleLength(int32_t slot) {
  return OnSlot(slot, [](const Fsp3gppUlSlot& s) { return IsPreamble(s) ? s.length : -1; });
}

int32_t fsp3gppULGetHS_DPCCHCodeNumber(int32_t slot) {
  return OnSlot(slot, [](const Fsp3gppUlSlot& s) {
    return kChannelForm ? FormHsDpcchCodeNumber(s) : ClassHsDpcchCodeNumber(s);
  });
}

// --- Code-domain getters ---

int32_t fsp3gppULGetCodeRMS(int32_t slot, int32_t codeClass, double* i, double* q) {
  return OnSlot(slot, [&](const Fsp3gppUlSlot& s) {
    if (!IsCodeClass(codeClass) || i == nullptr || q == nullptr) return -1;
    if (IsPreamble(s)) {
      *i = s.codeRmsI[0];
      *q = s.codeRmsQ[0];
      return 1;
    }
    const int32_t codes = 1 << codeClass;
    std::copy(s.codeRmsI + codeNode(codeClass, 0), s.codeRmsI + codeNode(codeClass, codes), i);
    std::copy(s.codeRmsQ + codeNode(codeClass, 0), s.codeRmsQ + codeNode(codeClass, codes), q);
    return codes;
  });
}

int32_t fsp3gppULCheckActiveChannel(int32_t slot, int32_t codeClass, char* flags) {
  return OnSlot(slot, [&](const Fsp3gppUlSlot& s) {
    if (!IsCodeClass(codeClass) || flags == nullptr || IsPreamble(s)) return -1;
    const int32_t codes = 1 << codeClass;
    std::memcpy(flags, s.active + codeNode(codeClass, 0), static_cast<size_t>(codes));
    return codes;
  });
}

int32_t fsp3gppULGetSymbolAmplitude(int32_t slot, int32_t codeClass, int32_t symbol, double* i, double* q) {
  return OnSlot(slot, [&](const Fsp3gppUlSlot& s) {
    if (!IsCodeClass(codeClass) || symbol < 0 || i == nullptr || q == nullptr) return -1;
    if (IsPreamble(s)) {
      if (symbol >= s.length || symbol >= kLongestSlotChips) return -1;
      *i = s.chipsI[symbol];
      *q = s.chipsQ[symbol];
      return 1;
    }
    const int32_t n = symbolsPerCode(codeClass);
    if (symbol >= n) return -1;
    const int32_t codes = 1 << codeClass;
    for (int32_t k = 0; k < codes; ++k) {
      i[k] = s.symbolI[codeClass - 1][k * n + symbol];
      q[k] = s.symbolQ[codeClass - 1][k * n + symbol];
    }
    return codes;
  });
}

int32_t fsp3gppULGetSymbolIQData(int32_t slot, int32_t codeClass, int32_t code, double* i, double* q,
                                 double* referenceI, double* referenceQ) {
  return OnSlot(slot, [&](const Fsp3gppUlSlot& s) {
    if (!IsCode(codeClass, code) || i == nullptr || q == nullptr || IsPreamble(s)) return -1;
    const int32_t n = symbolsPerCode(codeClass);
    const int32_t first = code * n;
    std::copy_n(s.symbolI[codeClass - 1] + first, n, i);
    std::copy_n(s.symbolQ[codeClass - 1] + first, n, q);
    if (referenceI != nullptr && referenceQ != nullptr) {
      std::copy_n(s.idealI[codeClass - 1] + first, n, referenceI);
      std::copy_n(s.idealQ[codeClass - 1] + first, n, referenceQ);
    }
    StoreOriginOffset(s, codeNode(codeClass, code));
    return n;
  });
}

int32_t fsp3gppULGetOriginOffset(int32_t slot, int32_t codeClass, int32_t code, double* i, double* q) {
  return OnSlot(slot, [&](const Fsp3gppUlSlot& s) {
    if (!IsCode(codeClass, code) || i == nullptr || q == nullptr || IsPreamble(s)) return -1;
    *i = s.originOffsetI[codeNode(codeClass, code)];
    *q = s.originOffsetQ[codeNode(codeClass, code)];
    return 0;
  });
}

int32_t fsp3gppULGetChannelCodeNumber(int32_t slot, int32_t config, int32_t channel, int32_t* codeClass,
                                      int32_t* code, int32_t* branch) {
  return OnSlot(slot, [&](const Fsp3gppUlSlot& s) {
    if (!IsChannel(channel) || codeClass == nullptr || code == nullptr || branch == nullptr) return -1;
    return channelCodeNumber(s, config, channel, codeClass, code, branch);
  });
}

int32_t fsp3gppULGetCodePower(int32_t slot, int32_t channel, int32_t codeClass, double* power) {
  return OnSlot(slot, [&](const Fsp3gppUlSlot& s) {
    return kChannelForm ? FormCodePower(s, channel, codeClass, power) : ClassCodePower(s, channel, codeClass, power);
  });
}

int32_t fsp3gppULGetSymbolPower(int32_t slot, int32_t channel, int32_t codeClass, double* power) {
  return OnSlot(slot, [&](const Fsp3gppUlSlot& s) {
    return kChannelForm ? FormSymbolPower(s, channel, codeClass, power)
                        : ClassSymbolPower(s, channel, codeClass, power);
  });
}

int32_t fsp3gppULGetSymbolIQ(int32_t slot, int32_t channel, int32_t codeClass, double* i, double* q,
                             double* referenceI, double* referenceQ) {
  return OnSlot(slot, [&](const Fsp3gppUlSlot& s) {
    return kChannelForm ? FormSymbolIQ(s, channel, codeClass, i, q, referenceI, referenceQ)
                        : ClassSymbolIQ(s, channel, codeClass, i, q, referenceI, referenceQ);
  });
}

// --- Quality getters: the quality block is computed on first use ---

int32_t fsp3gppULGetTimeslotEVM(int32_t slot, double* rms, double* peak) {
  return OnQualitySlot(slot, [&](Fsp3gppUlSlot& s) {
    if (rms == nullptr || peak == nullptr || !ensureQuality(s)) return -1;
    *rms = s.quality.evmRms;
    *peak = s.quality.evmPeak;
    return 0;
  });
}

int32_t fsp3gppULGetTimeslotMagError(int32_t slot, double* rms, double* peak) {
  return OnQualitySlot(slot, [&](Fsp3gppUlSlot& s) {
    if (rms == nullptr || peak == nullptr || !ensureQuality(s)) return -1;
    *rms = s.quality.magnitudeErrorRms;
    *peak = s.quality.magnitudeErrorPeak;
    return 0;
  });
}

int32_t fsp3gppULGetTimeslotPhaseError(int32_t slot, double* mean, double* peak) {
  return OnQualitySlot(slot, [&](Fsp3gppUlSlot& s) {
    if (mean == nullptr || peak == nullptr || !ensureQuality(s)) return -1;
    *mean = s.quality.phaseErrorMean;
    *peak = s.quality.phaseErrorPeak;
    return 0;
  });
}

int32_t fsp3gppULGetTimeslotRho(int32_t slot, double* rho) {
  return OnQualitySlot(slot, [&](Fsp3gppUlSlot& s) {
    if (rho == nullptr || !ensureQuality(s)) return -1;
    *rho = s.quality.rho;
    return 0;
  });
}

int32_t fsp3gppULGetTimeslotOriginOffset(int32_t slot, double* i, double* q) {
  return OnQualitySlot(slot, [&](Fsp3gppUlSlot& s) {
    if (i == nullptr || q == nullptr || !ensureQuality(s)) return -1;
    *i = s.originOffsetI[0];
    *q = s.originOffsetQ[0];
    return 0;
  });
}

int32_t fsp3gppULGetTimeslotPhase(int32_t slot, double* start, double* end) {
  return OnQualitySlot(slot, [&](Fsp3gppUlSlot& s) {
    if (start == nullptr || end == nullptr || !ensureQuality(s)) return -1;
    timeslotPhase(s, *start, *end);
    return 0;
  });
}

int32_t fsp3gppULGetTimeslotIQ(int32_t slot, double* i, double* q, double* referenceI, double* referenceQ) {
  return OnQualitySlot(slot, [&](Fsp3gppUlSlot& s) {
    // A null measured or reference pair selects internal buffers.
    static double internalI[kLongestSlotChips], internalQ[kLongestSlotChips];
    static double internalReferenceI[kLongestSlotChips], internalReferenceQ[kLongestSlotChips];
    return buildTimeslotIQ(s, i != nullptr ? i : internalI, q != nullptr ? q : internalQ,
                           referenceI != nullptr ? referenceI : internalReferenceI,
                           referenceQ != nullptr ? referenceQ : internalReferenceQ);
  });
}

int32_t fsp3gppULGetPCDE(int32_t slot, int32_t active, int32_t* codeClass, int32_t* code, int32_t* branch,
                         double* error) {
  return OnQualitySlot(slot, [&](Fsp3gppUlSlot& s) {
    if (codeClass == nullptr || code == nullptr || branch == nullptr || error == nullptr) return -1;
    if (IsPreamble(s)) {
      *codeClass = *code = *branch = 0;
      *error = 0.0;
      return -1;
    }
    if (!ensureQuality(s)) return -1;
    const PcdeBlock& p = s.pcde;
    *codeClass = active != 0 ? p.activeClass : p.pcdeClass;
    *code = active != 0 ? p.activeCode : p.pcdeCode;
    *branch = active != 0 ? p.activeBranch : p.pcdeBranch;
    *error = active != 0 ? p.activePeak : p.pcde;
    return 0;
  });
}

int32_t fsp3gppULGetPeakCodeDomainError(int32_t slot, int32_t* codeClass, int32_t* code, double* error) {
  return OnQualitySlot(slot, [&](Fsp3gppUlSlot& s) {
    if (codeClass == nullptr || code == nullptr || error == nullptr) return -1;
    if (IsPreamble(s)) {
      *codeClass = *code = 0;
      *error = 0.0;
      return -1;
    }
    if (!ensureQuality(s)) return -1;
    *codeClass = s.pcde.pcdeClass;
    *code = s.pcde.pcdeCode;
    *error = s.pcde.pcde;
    return 0;
  });
}

// --- Pattern decoding ---

int32_t fsp3gppULSearchHS_DPCCH(const char* pattern, int32_t n, int32_t tolerance, int32_t* ack, int32_t* offset,
                                int32_t* cqi) {
  if (pattern == nullptr || ack == nullptr || offset == nullptr || cqi == nullptr) return -1;
  return searchHsDpcch(reinterpret_cast<const uint8_t*>(pattern), n, tolerance, ack, offset, cqi);
}

int32_t fsp3gppULSearchHS_DPCCHSubframe(const char* pattern, int32_t n, int32_t offset, int32_t* ack,
                                        int32_t* offsets, int32_t* cqi) {
  if (pattern == nullptr || ack == nullptr || offsets == nullptr || cqi == nullptr) return -1;
  return searchHsDpcchSubframe(reinterpret_cast<const uint8_t*>(pattern), n, offset, ack, offsets, cqi);
}

// The earlier Release-99 build searches the whole stream (no offset).
int32_t fsp3gppULSearchHS_DPCCHSubframe(const char* pattern, int32_t n, int32_t* ack, int32_t* offsets,
                                        int32_t* cqi) {
  return fsp3gppULSearchHS_DPCCHSubframe(pattern, n, -1, ack, offsets, cqi);
}

int32_t fsp3gppULDecodeE_DPCCH(const char* pattern, int32_t tolerance, int32_t* values) {
  if (pattern == nullptr || values == nullptr) return -1;
  return decodeEdpcch(reinterpret_cast<const uint8_t*>(pattern), tolerance, values);
}

int32_t fsp3gppULGetConstellation(double* i, double* q, double offset, double phase, double error, int32_t length,
                                  int32_t n) {
  return getConstellation(i, q, offset, phase, error, length, n);
}

}  // namespace entry
}  // namespace fsp::uplink

// The build's exports, one per row of its list: each runs its entry through
// the guarded entry. A row's pattern argument is passed as the byte pointer
// it is.
#define InBytes(bytes, n) bytes
#define FSP_WCDMA_UPLINK_EXPORT(R, Name, Params, Arguments, ...) \
  TAVIK_C_EXPORT R Name Params {                                 \
    return tavik::GuardedStatus([&] { return fsp::uplink::entry::Name Arguments; }); \
  }
WCDMA_UPLINK_ANALYSIS_ROWS(FSP_WCDMA_UPLINK_EXPORT)
FSP_WCDMA_UPLINK_BUILD_ROWS(FSP_WCDMA_UPLINK_EXPORT)
#undef FSP_WCDMA_UPLINK_EXPORT
#undef InBytes

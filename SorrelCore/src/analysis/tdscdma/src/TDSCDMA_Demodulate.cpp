// One run of the TD-SCDMA analysis: conditioning of the record, placement
// of the subframe by the DwPTS or the trigger, power profile, slot activity
// and the timeslot analyses by phase reference.

#include "sorrel/TDSCDMA_Analysis.h"

#include "sorrel/MGraph.h"
#include "sorrel/SorrelException.h"
#include "sorrel/TDSCDMA_Frame.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Sorrel {
namespace {

constexpr int kSubframeSamples = 19200;  // one subframe at three samples a chip
constexpr int kMaxSubframes = 6;
using tds::kNotMeasured;
constexpr int kProfileChips = 6400;
constexpr int kProfileAfter = 16;

// The added 1e-10 keeps the logarithm finite: a zero sample reads -100 dB.
float PowerDb(Cplx32 x) { return static_cast<float>(10.0 * std::log10(double(x.re) * x.re + double(x.im) * x.im + 1e-10)); }

}  // namespace

// The smallest, largest and the sum of a record (real and imaginary part).
void TDSCDMA_Analysis::TraceStatistics(const char* name, const VecCplx32& x) const {
  if (!traceDebug || x.GetSize() == 0) return;
  const Cplx32 lo = x.Min(), hi = x.Max(), sum = x.Sum();
  Trace("%s min = %1.6f, %1.6f", name, lo.re, lo.im);
  Trace("%s max = %1.6f, %1.6f", name, hi.re, hi.im);
  Trace("%s sum = %1.6f, %1.6f", name, sum.re, sum.im);
}

// Runs one analysis and makes sure a run that stopped early leaves no stale picture: the power
// profile is set to not measured and every slot up to the guard entry gets the status.
// demodCompleted, not the status, decides this, because a completed run may still hold failed
// slots, whose errors are in their own messages.
tdsErr TDSCDMA_Analysis::DoAnalysis() {
  try {
    CheckLoadMatlab();
    m_results.Reset();
    autoP.phaseQuadrupleType = -1000;
    autoP.phaseQuadrupleOffset = -1000;
    const tdsErr status = Demodulate();
    if (demodCompleted) return status;
    std::fill(std::begin(m_results.subframePowerDb), std::end(m_results.subframePowerDb), kNotMeasured);
    for (int slot = 0; slot <= kTdsSlotGuard; ++slot) SetErrMsg(slot, status);
    return status;
  } catch (const SorrelException& e) {
    std::fprintf(stderr, "\nEXCEPTION: %s, SorrelErrorCode: %d\nFile: %s,  Line: %d\n", e.message,
                 static_cast<int>(e.code), e.sourceFile, e.line);
    std::fflush(stderr);
    if (traceDebug) std::printf("Exception occurred TD-SCDMA analysis\n");
    return TDS_ERR_EXCEPTION;
  }
}

// The steps depend on each other: filtering needs the resampled record, placement needs the
// filtered one, and the slot measures need the subframe start. Every early return leaves
// demodCompleted false, which tells DoAnalysis to mark all slots.
tdsErr TDSCDMA_Analysis::Demodulate() {
  demodCompleted = false;
  UpdateDemodFilter();
  if (dumpInput) {
    m_origDataVector.Store("tds.bin");
    std::printf("Input data stored\n");
  }
  TraceStatistics("m_origDataVector", m_origDataVector);

  tdsErr status = ComplexMixDown(m_origDataVector, user.freqOffset);
  if (status != TDS_OK) return status;
  SendDebug("us", m_origDataVector);

  // The fixed sample counts used here rest on this value: 6400 chips a subframe times 3 gives
  // kSubframeSamples = 19200.
  misc.samplesPerChip = 3;
  const int spc = misc.samplesPerChip;
  status = resample(m_origDataVector, m_resampled);
  if (status != TDS_OK) return status;

  // Only whole subframes count: 50000 samples give 2. Records above six subframes are cut to
  // 115200 samples, which bounds the work of the later steps.
  subframeCount = m_resampled.GetSize() / kSubframeSamples;
  if (subframeCount > kMaxSubframes) {
    subframeCount = kMaxSubframes;
    m_resampled.Resize(kMaxSubframes * kSubframeSamples);
  }
  // Any phase reference other than the midamble needs at least five whole subframes; a second
  // check below counts what is left after the SYNC-DL.
  if (user.phaseReference != TDS_REF_MIDAMBLE && subframeCount < 5) return TDS_ERR_INSUFFICENT_SAMPLES;

  if (user.demodFilter == TDS_DEMOD_FILTER_RRC || user.demodFilter == TDS_DEMOD_FILTER_RC)
    m_demodFilter.Apply(m_PHY_rx, m_demodTaps, m_resampled, true);
  else
    m_PHY_rx = m_resampled;
  SendDebug("rx", m_PHY_rx);

  int syncDlStart = 0, subframeStart = 0;
  if (user.timeReference == TDS_REF_DWPTS)
    status = PlaceByDwPts(syncDlStart, subframeStart);
  else if (user.timeReference == TDS_REF_TRIGGER)
    status = PlaceByTrigger(syncDlStart, subframeStart);
  else
    status = TDS_ERR_UNSPECIFIED_TIME_REFERENCE;
  if (status != TDS_OK) return status;
  if (sendDebugVectors && mp_debugGraph.get() != nullptr) {
    mp_debugGraph.get()->Send("rx", m_PHY_rx);
    mp_debugGraph.get()->Say("figure; plot(abs(rx)); grid on; zoom on;");
  }

  // The subframe start may be negative or too close to the record start, so at least 20 chips (60
  // samples) are required before it. Both positions move by one subframe to keep their distance. A
  // SYNC-DL at 1500 puts the subframe start at -1188; they become 20700 and 18012.
  if (subframeStart < spc * 20) {
    subframeStart += kSubframeSamples;
    syncDlStart += kSubframeSamples;
  }
  autoP.subframeStart = subframeStart;
  autoP.syncDlPosition = syncDlStart;
  if (autoP.syncDlDetected) {
    autoP.detectedSyncDl = m_foundSyncDl;
    autoP.codeGroupNumber = m_foundSyncDl + 1;
    // Distance of the found SYNC-DL from its nominal place 896 chips into the subframe. With the
    // DwPTS time reference this is 0 by construction, since the start was derived from the same
    // position. With the trigger, a SYNC-DL found 3 samples late gives 1 chip.
    m_results.timingErrorChips[kTdsSlotDwPts] =
        static_cast<float>(syncDlStart - subframeStart - spc * 896) / static_cast<float>(spc);
  } else {
    autoP.detectedSyncDl = -1000;
    autoP.codeGroupNumber = -1000;
  }
  autoP.syncDlSpanStart = syncDlStart + spc * misc.syncDlTrimStart;
  // The end is inclusive, the first sample of the last chip kept after trimming;
  // AnalyzeWithDwPtsPhaseRef adds 1 to get a length.
  autoP.syncDlSpanEnd = syncDlStart + spc * (frame.syncDlChips - misc.syncDlTrimEnd - 1);

  const int length = m_PHY_rx.GetSize();
  // The factor is 1 / 19200 and 192 samples are the 64 chips of the SYNC-DL, so this counts
  // subframes after it. A record of 115200 samples with the SYNC-DL at 2700 gives 112308 / 19200 =
  // 5.85.
  const float usefulSubframes = static_cast<float>(length - syncDlStart - 192) * 0.000052083335f;
  Trace("Useful subframes for analysis: %1.2f", usefulSubframes);
  if (user.phaseReference == TDS_REF_MIDAMBLE) {
    // From the SYNC-DL to the end of its subframe there are 6400 - 896 = 5504 chips, or 16512
    // samples; 20 chips more are required as margin.
    if (syncDlStart + spc * 20 + 16512 >= length) return TDS_ERR_INSUFFICENT_SAMPLES;
  } else if (static_cast<int>(usefulSubframes) < 4) {
    return TDS_ERR_INSUFFICENT_SAMPLES_FOR_PILOT_PHASE_DETECTION;
  }

  // The profile comes first because MeasureSlotActivity takes its peaks from it, and
  // AnalyzeTimeslot in turn skips slots that are not marked active.
  MeasurePowerProfile(subframeStart);
  MeasureSlotActivity();

  DecodeUpPts(subframeStart);
  m_results.subframeStartPos = subframeStart;
  int* summary = m_results.subframeSummary;
  summary[0] = user.basicMidambleCode;
  summary[1] = autoP.syncDlDetected ? autoP.detectedSyncDl : -1000;
  summary[2] = autoP.syncUlDetected ? autoP.detectedSyncUl : -1000;
  summary[4] = -1000;
  summary[5] = user.switchingPoint;
  summary[6] = user.kTs1to6;
  summary[7] = user.kTs1to6;

  MeasurePilotPowers(syncDlStart);
  autoP.dwPtsRotation = kNotMeasured;
  autoP.phaseQuadrupleType = -1000;

  if (user.phaseReference == TDS_REF_MIDAMBLE) {
    Trace("Midamble Phase Ref");
    status = AnalyzeWithMidamblePhaseRef();
  } else if (user.phaseReference == TDS_REF_DWPTS) {
    Trace("Pilot Phase Ref");
    status = AnalyzeWithDwPtsPhaseRef();
  } else {
    return TDS_ERR_UNSUPPORTED_PHASE_REFERENCE;
  }
  // A failure here is reported through the slot messages only. The run still counts as completed,
  // so the power profile and pilot powers stay valid for display.
  if (status != TDS_OK) SetErrMsgAllTimeslots(status);

  savePilotInfo();
  demodCompleted = true;
  return TDS_OK;
}

// The SYNC-DL found through the RF detection of the DwPTS burst.
tdsErr TDSCDMA_Analysis::PlaceByDwPts(int& syncDlStart, int& subframeStart) {
  const int spc = misc.samplesPerChip;
  Trace("DwPTS time reference");
  int start = 0, end = 0;
  tdsErr status = DetectDwPtsBurst(start, end);
  // Steps back by whole subframes while more than 896 chips (2688 samples) would still lie before
  // the burst, then goes 32 chips on, past the guard part of the DwPTS to the SYNC-DL. A start of
  // 41300 becomes 22100, then 2900, and ends at 2996.
  if (status == TDS_OK) {
    while (start - spc * 6400 - 2688 > 0) start -= spc * 6400;
    start += spc * 32;
  }
  Trace("RF detection returned: %s", tdsErrName(status));
  if (status != TDS_OK) return status;
  // The search range is widened by 16 chips on both sides to absorb the error of the RF detection.
  // The limits are checked after the widening, so the search stays inside the record.
  end += spc * 16;
  start -= spc * 16;
  if (end >= m_PHY_rx.GetSize()) return TDS_ERR_BURST_ACQUIRE_POST;
  if (start < 0) return TDS_ERR_BURST_ACQUIRE_PRE;
  // With automatic detection -1 is passed in place of a code number. The same variable is read
  // after the search to learn the code found.
  int code = user.flagAutoDetect ? -1 : user.syncDl;
  const int found = FixedDNPilotSearch(start, end, code);
  const int estimatedEnd = start + spc * 64 - 1;
  if (found < 0) {
    autoP.syncDlDetected = false;
    Trace("estimatedEndSyncDL: %d,  SyncDL not found, %d", estimatedEnd, found);
    return TDS_ERR_DWPTS_NOT_FOUND;
  }
  autoP.syncDlDetected = true;
  m_foundSyncDl = code;
  Trace("estimatedEndSyncDL: %d,  EndSyncDL correlated at: %d,  diff: %d", estimatedEnd, found + spc * 64 - 1,
        start - found);
  syncDlStart = found;
  // May be negative when the SYNC-DL lies early in the record; Demodulate then moves on to the
  // next subframe.
  subframeStart = found - spc * 896;
  return TDS_OK;
}

// The SYNC-DL expected from the trigger position, then searched around it.
tdsErr TDSCDMA_Analysis::PlaceByTrigger(int& syncDlStart, int& subframeStart) {
  const int spc = misc.samplesPerChip;
  Trace("Trigger time reference");
  // Converts the sample position at the input rate into chips, the unit of the subframe arithmetic
  // below.
  long chips = static_cast<long>(static_cast<float>(user.analysisStartingSamplePosition + user.triggerPos) *
                                 frame.chipRate / samplingRate);
  Trace("-+- triggerPos: %d,  analysisStartingSamplePosition: %d,  chipOffsetSinceTrigger: %ld", user.triggerPos,
        user.analysisStartingSamplePosition, chips);
  // The remainder of a negative number would be negative in C++. The step of spc * 6400 chips is
  // three whole subframes, so the position within the subframe is unchanged: -1000 becomes 18200,
  // which is chip 5400 of a subframe.
  if (chips < 0) {
    while (chips < 0) chips += spc * 6400;
    Trace("-+- chipOffsetSinceTrigger once positive: %ld", chips);
  }
  const int withinSubframe = static_cast<int>(chips % 6400);
  Trace("-+- Position within subframe: %d", withinSubframe);
  // Samples from the record start to the next nominal SYNC-DL. At chip 5400 this is (896 - 5400) *
  // 3 = -13512, so that SYNC-DL has passed and one subframe is added: 5688.
  int expected = (896 - withinSubframe) * spc;
  Trace("estimatedSyncDLStartLocation: %d   LocationSyncDL: %d", 896, expected);
  if (expected < 0) expected += spc * 6400;
  const int length = m_PHY_rx.GetSize();
  if (length < expected) return TDS_ERR_INSUFFICENT_SAMPLES_AFTER_TRIGGER;
  // The nominal positions are set before the search, since they remain in use when no SYNC-DL is
  // found.
  subframeStart = expected - spc * 896;
  syncDlStart = expected;
  if (expected - spc * 16 < 0) return TDS_ERR_BURST_ACQUIRE_PRE;
  // 80 chips are the 64 of the SYNC-DL plus the same 16-chip margin as before it.
  if (expected + spc * 80 >= length) return TDS_ERR_BURST_ACQUIRE_POST;
  int code = user.flagAutoDetect ? -1 : user.syncDl;
  const int found = FixedDNPilotSearch(expected - spc * 16, expected + spc * 80, code);
  // Without a SYNC-DL the DwPTS cannot serve as phase reference, so that case fails. Otherwise the
  // analysis goes on at the trigger position and only the DwPTS entry shows the error.
  if (found < 0) {
    if (user.phaseReference == TDS_REF_DWPTS) return TDS_ERR_DWPTS_REQUIRED_FOR_DWPTS_PHASE_REF;
    m_foundSyncDl = -1000;
    autoP.syncDlDetected = false;
    SetErrMsg(kTdsSlotDwPts, TDS_ERR_DWPTS_NOT_FOUND);
    return TDS_OK;
  }
  Trace("computedLocationSyncDL: %d, difference from estimate: %d", found, found - expected);
  autoP.syncDlDetected = true;
  m_foundSyncDl = code;
  // Only the SYNC-DL position moves to the found place. The subframe start stays tied to the
  // trigger, so their difference gives the timing error.
  syncDlStart = found;
  return TDS_OK;
}

// One value a chip: 6400 chips from the subframe start, 16 after, then the
// 16 chips before it; -1000 outside the record.
void TDSCDMA_Analysis::MeasurePowerProfile(int subframeStart) {
  const int spc = misc.samplesPerChip;
  // The position is a long and is tested before it is narrowed to an index, as it can be negative
  // before the subframe start.
  const auto at = [this](long position) {
    return position >= 0 && position < m_PHY_rx.GetSize() ? PowerDb(m_PHY_rx[static_cast<int>(position)])
                                                           : kNotMeasured;
  };
  float* profile = m_results.subframePowerDb;
  // Index k is chip k of the subframe, which MeasureSlotActivity relies on. The chips before the
  // start follow at 6416 to 6431.
  for (int k = 0; k < kProfileChips + kProfileAfter; ++k) profile[k] = at(subframeStart + long(k) * spc);
  for (int k = 0; k < kProfileAfter; ++k)
    profile[kProfileChips + kProfileAfter + k] = at(subframeStart - long(spc) * kProfileAfter + long(k) * spc);
}

// A slot is active when its peak is within the threshold of the strongest.
void TDSCDMA_Analysis::MeasureSlotActivity() {
  float strongest = -1e10f;
  for (int slot = 0; slot < kTdsSlotCount; ++slot) {
    int start = 0, span = 0;
    GetTimeslotLocationAndLength(slot, start, span);
    // The guard chips at the end of a traffic slot are left out, so that energy there cannot make
    // the slot look active.
    if (slot < kTdsTrafficSlots) span -= frame.guardChips;
    float peak = -1e10f;
    for (int k = start; k < start + span; ++k) peak = std::max(peak, m_results.subframePowerDb[k]);
    m_slotPeakDb[slot] = peak;
    strongest = std::max(strongest, peak);
  }
  // Needs a second loop because the strongest peak must be known first. The threshold is added, so
  // it is given as a negative dB value: with a strongest peak of -10 dB and a threshold of -20,
  // slots from -30 dB up are active.
  for (int slot = 0; slot < kTdsSlotCount; ++slot)
    m_slotActive[slot] = m_slotPeakDb[slot] >= strongest + user.activeTimeslotThreshold;
}

// Mean power of the SYNC-DL, the guard period and the SYNC-UL, one sample a
// chip from the SYNC-DL start.
void TDSCDMA_Analysis::MeasurePilotPowers(int syncDlStart) {
  struct PilotSpan {
    int slot, offset, chips;
  };
  // Offsets are in samples, lengths in chips: the guard starts after 64 chips (192 samples) and
  // the SYNC-UL after 96 more (480 samples). These are nominal places, not the detected SYNC-UL
  // position.
  constexpr PilotSpan kSpans[] = {{kTdsSlotDwPts, 0, 64}, {kTdsSlotGuard, 192, 96}, {kTdsSlotUpPts, 480, 128}};
  for (const PilotSpan& span : kSpans) {
    double sum = 0;
    int used = 0;
    for (int k = 0; k < span.chips; ++k) {
      const int position = syncDlStart + span.offset + 3 * k;
      // Chips outside the record are skipped and the mean is taken over those used, so a cut-off
      // pilot is not read as weaker.
      if (position < 0 || position >= m_PHY_rx.GetSize()) continue;
      const Cplx32 x = m_PHY_rx[position];
      sum += double(x.re) * x.re + double(x.im) * x.im;
      ++used;
    }
    m_results.slotPowerDb[span.slot] = used > 0 ? static_cast<float>(10.0 * std::log10(sum / used)) : kNotMeasured;
  }
}

// The pilots come first, and a failure in either one returns before any timeslot is analysed. A
// pilot that was not detected is passed over.
tdsErr TDSCDMA_Analysis::AnalyzeWithMidamblePhaseRef() {
  if (autoP.syncDlDetected) {
    const tdsErr status = GetPilotConstellations_QPSK_Derotation(kTdsSlotDwPts, m_PHY_rx);
    if (status != TDS_OK) return status;
  }
  if (autoP.syncUlDetected) {
    const tdsErr status = GetPilotConstellations_QPSK_Derotation(kTdsSlotUpPts, m_PHY_rx);
    if (status != TDS_OK) return status;
  }
  AnalyzeTimeslots();
  return TDS_OK;
}

// Timing and then frequency and phase are estimated from the SYNC-DL and applied to the whole
// record before the slots are analysed, so the order matters. The pilot constellations follow
// last; if one fails, Demodulate puts that status on all timeslots.
tdsErr TDSCDMA_Analysis::AnalyzeWithDwPtsPhaseRef() {
  tdsErr status = TimingEstSpectralLine(m_PHY_rx, autoP.syncDlSpanStart,
                                        autoP.syncDlSpanEnd - autoP.syncDlSpanStart + 1);
  if (status != TDS_OK) return status;
  TraceStatistics("m_PHY_rx", m_PHY_rx);
  status = AdjustTiming(m_PHY_rx);
  if (status != TDS_OK) return status;
  status = estimateFreq_Phase_SYNCDL(m_PHY_rx);
  if (status != TDS_OK) return status;
  AnalyzeTimeslots();
  for (const int slot : {kTdsSlotDwPts, kTdsSlotUpPts}) {
    const bool detected = slot == kTdsSlotDwPts ? autoP.syncDlDetected : autoP.syncUlDetected;
    if (!detected) continue;
    status = GetPilotConstellations(slot, m_PHY_rx);
    if (status != TDS_OK) return status;
  }
  return TDS_OK;
}

// TS0..TS6, or only the chosen one; a failed slot shows its status.
void TDSCDMA_Analysis::AnalyzeTimeslots() {
  for (int slot = 0; slot < kTdsTrafficSlots; ++slot) {
    if (!user.flagAnalyzeAllTimeslots && slot != user.analysisTimeslot) {
      SetErrMsg(slot, TDS_ERR_TIMESLOT_SKIPPED);
      continue;
    }
    // One failed slot does not stop the others; its status becomes its message and the loop goes
    // on.
    const tdsErr status = AnalyzeTimeslot(slot);
    if (status == TDS_OK) continue;
    Trace("Timeslot %d: AnalyzeTimeslot returned %d %s", slot, static_cast<int>(status), tdsErrName(status));
    SetErrMsg(slot, status);
  }
}

tdsErr TDSCDMA_Analysis::AnalyzeTimeslot(int slot) {
  // The error measures and the result arrays are indexed by user.timeslot, so it must be set
  // before anything else runs for this slot.
  user.timeslot = slot;
  loopControl.Reset();
  ResetCodeDomainForTimeslot();
  if (!m_slotActive[slot]) return TDS_ERR_TIMESLOT_NOT_ACTIVE;
  tdsErr status;
  if (user.phaseReference == TDS_REF_MIDAMBLE) {
    Trace("Midamble Phase Ref");
    status = AnalyzeTimeslot_MidamblePhaseRef();
  } else if (user.phaseReference == TDS_REF_DWPTS) {
    Trace("Pilot Phase Ref");
    status = AnalyzeTimeslot_PilotPhaseRef();
  } else {
    return TDS_ERR_UNSUPPORTED_PHASE_REFERENCE;
  }
  // Results are stored only after a successful analysis.
  return status != TDS_OK ? status : StoreResults();
}

// The pilots carry no code channels: 16 listed, inactive SF16 entries.
void TDSCDMA_Analysis::savePilotInfo() {
  for (const int slot : {kTdsSlotDwPts, kTdsSlotUpPts}) {
    m_results.evmRms[slot] = kNotMeasured;
    m_results.midambleEvmRms[slot] = kNotMeasured;
    m_results.freqErrorHz[slot] = kNotMeasured;
    m_results.channelCount[slot] = TDSCDMA_Results::kCodes;
    m_results.activeChannelCount[slot] = 0;
    for (int c = 0; c < TDSCDMA_Results::kCodes; ++c) {
      m_results.channelPowerDb[slot][c] = kNotMeasured;
      m_results.codePowerDb[slot][c] = kNotMeasured;
      m_results.channelSpreadingFactor[slot][c] = tds::kMaxSpreadingFactor;
      m_results.channelActive[slot][c] = 0;
      m_results.channelCode[slot][c] = c;
      m_results.symbolStart[slot][c] = 0;
      // 44 symbols are the 704 data chips of a traffic slot at spreading factor 16.
      m_results.symbolCount[slot][c] = 44;
    }
  }
}

}  // namespace Sorrel

#pragma once

// The searches of the 802.11n library behind the driver's hand-over points:
// the burst masks, the segment list, the block finder, the channel
// alignment, the block search with its packet numbering, and the
// measurement list. The receivers (preamble searches and payload
// demodulators) are the hand-over points of fsp::wlan::WlanReceivers.

#include <array>
#include <cstdint>

#include "analysis_driver.h"
#include "fsp/shared/wlan/block_search.h"
#include "fsp/shared/wlan/burst_mask.h"
#include "fsp/shared/wlan/channel_resampler.h"
#include "fsp/shared/wlan/dsss_receiver.h"
#include "fsp/shared/wlan/dsss_tables.h"
#include "fsp/shared/wlan/measurement_list.h"
#include "fsp/shared/wlan/ofdm_packet_receiver.h"
#include "fsp/shared/wlan/ofdm_tables.h"
#include "fsp/shared/wlan/ofdm_transfer_efficiency.h"
#include "fsp/shared/wlan/segment_list.h"
#include "search_stages.h"
#include "wlan_state.h"

namespace fsp::s11n {

// The receivers the block search hands over to: the OFDM preamble search
// and segment chain, the 802.11b preamble searches, header and payloads.
class WlanReceiverSet : public fsp::wlan::DsssHandOver {
 public:
  WlanReceiverSet(fsp::wlan::OfdmReceiver& ofdm, fsp::wlan::DsssReceiver& dsss) : DsssHandOver(dsss), ofdm_(ofdm) {}
  int32_t SearchOfdmPreamble(fsp::wlan::WlanBlockSearch& search) override { return ofdm_.PreambleSearch(search); }
  int32_t RunOfdmChain(int32_t start, int32_t end, bool last, fsp::wlan::WlanPacketState& state) override {
    return ofdm_.Chain(start, end, state, last);
  }
  void ClearOfdmPacket() override { ofdm_.ClearPacket(); }

 private:
  fsp::wlan::OfdmReceiver& ofdm_;
};

class WlanSearches : public WlanSearchStages {
 public:
  explicit WlanSearches(WlanState& state);

  void BuildReferenceTables() override;
  bool BuildBurstMask(const AnalysisDriver& driver, int32_t channel) override;
  void StartRecord(const AnalysisDriver& driver) override;
  void FindBlock(const AnalysisDriver& driver, int32_t& position, int32_t& blockEnd) override;
  void ResetAlignment(const AnalysisDriver& driver) override;
  void AlignChannels(const AnalysisDriver& driver) override;
  int32_t SearchBlock(const AnalysisDriver& driver, int32_t position, int32_t length, bool tooLong) override;
  int32_t SegmentCount() const override { return list_.Count(); }
  int32_t PacketCount() const override { return list_.PacketCount(); }
  void BuildMeasurementList(const AnalysisDriver& driver) override { Measure(driver, true); }
  void UpdateMeasurementList(const AnalysisDriver& driver) override { Measure(driver, false); }
  int32_t MeasurementSegmentCount() const override { return measurements_.SegmentCount(); }

  // The OFDM settings, channel counts and rates of the effective settings
  // into the receivers (at an analysis start and after a loaded result).
  void PassSettingsToReceivers(const AnalysisDriver& driver);

  // The measurement list as the selection and the last analysis give it.
  fsp::wlan::WlanMeasurementList& Measurements() { return measurements_; }
  const fsp::wlan::WlanMeasurementList& Measurements() const { return measurements_; }
  fsp::wlan::WlanMeasurementView View(const AnalysisDriver& driver) const;

  fsp::wlan::WlanSegmentList& Segments() { return list_; }
  fsp::wlan::WlanBlockSearch& BlockSearch() { return search_; }
  const fsp::wlan::WlanBurstMask& Mask(int32_t channel) const { return masks_[size_t(channel)]; }
  const fsp::wlan::WlanChannelResampler& Resampler() const { return resampler_; }
  const fsp::wlan::OfdmTables& Ofdm() const { return ofdmTables_; }
  fsp::wlan::OfdmReceiver& OfdmFrontEnd() { return ofdm_; }

 private:
  // The working arrays of the driver's current block.
  void SetBlock(const AnalysisDriver& driver, int32_t position);
  void Measure(const AnalysisDriver& driver, bool force);

  WlanState& state_;
  fsp::wlan::WlanReceivers noReceivers_;
  fsp::wlan::WlanSegmentList list_;
  fsp::wlan::WlanBlockSearch search_;
  std::array<fsp::wlan::WlanBurstMask, AnalysisDriver::kMaxChannels> masks_{};
  fsp::wlan::WlanChannelResampler resampler_;
  fsp::wlan::WlanMeasurementList measurements_;
  fsp::wlan::OfdmTables ofdmTables_;
  // The getters read it through the view; a rebuilt list forgets it.
  mutable fsp::wlan::OfdmTransferEfficiencyCache efficiency_;
  fsp::wlan::OfdmPacketReceiver ofdm_{ofdmTables_, list_, resampler_};
  fsp::wlan::DsssTables dsssTables_;
  fsp::wlan::DsssReceiver dsss_{dsssTables_, list_, resampler_};
  WlanReceiverSet receivers_{ofdm_, dsss_};
};

}  // namespace fsp::s11n

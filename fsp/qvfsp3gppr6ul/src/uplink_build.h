#pragma once

// The build an uplink library implements, chosen once from the table of
// builds below by FSP_WCDMA_UPLINK_RELEASE and FSP_WCDMA_UPLINK_YEAR, which
// fsp_add_wcdma_uplink_build defines for the core and the exports of each
// build (Release 6 of 2005 when a source is compiled without them). Which
// exports a build carries is its interface list (<BUILD>_BUILD_ROWS); how
// the shared code behaves in it is its row here.

#include <cstdint>
#include <iterator>

#ifndef FSP_WCDMA_UPLINK_RELEASE
#define FSP_WCDMA_UPLINK_RELEASE 6
#endif
#ifndef FSP_WCDMA_UPLINK_YEAR
#define FSP_WCDMA_UPLINK_YEAR 2005
#endif

namespace fsp::uplink {

struct UplinkBuild {
  // 3 for Release 99, else 5 or 6: numbered so that comparisons follow the
  // release order.
  int32_t release;
  // 2005, or 2004 for the earlier Release-99 build.
  int32_t year;
  // Reads a fixed list of channels from the code tree (channel_form.h)
  // instead of detecting configurations.
  bool channelForm;
  // Has an HS-DPCCH and the DTX decision.
  bool hsDpcch;
};

inline constexpr UplinkBuild kUplinkBuilds[] = {
    {6, 2005, false, true},  // qvfsp3gppr6ul
    {5, 2005, true, true},   // qvfsp3gppr5ul
    {3, 2005, true, false},  // qvfsp3gppul3_2005, staged as qvfsp3gppul.so
    {3, 2004, true, true},   // qvfsp3gppul3_2004, staged as qvfsp3gppul3.so
};

// The row of the build with that release and year; -1 for a build the
// table does not hold.
constexpr int32_t UplinkBuildRow(int32_t release, int32_t year) {
  for (int32_t row = 0; row < int32_t(std::size(kUplinkBuilds)); ++row) {
    if (kUplinkBuilds[row].release == release && kUplinkBuilds[row].year == year) return row;
  }
  return -1;
}

constexpr int32_t kBuildRow = UplinkBuildRow(FSP_WCDMA_UPLINK_RELEASE, FSP_WCDMA_UPLINK_YEAR);
static_assert(kBuildRow >= 0, "an uplink build is one of the table's rows");
inline constexpr UplinkBuild kBuild = kUplinkBuilds[kBuildRow];

constexpr int32_t kRelease = kBuild.release;
constexpr bool kRelease99 = kRelease == 3;
// The earlier Release-99 build (2004).
constexpr bool kRelease99Of2004 = kRelease99 && kBuild.year == 2004;
constexpr bool kChannelForm = kBuild.channelForm;
constexpr bool kHsDpcch = kBuild.hsDpcch;
constexpr bool kDtxDecision = kHsDpcch;

}  // namespace fsp::uplink

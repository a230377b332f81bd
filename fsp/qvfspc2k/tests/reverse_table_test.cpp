// The reverse sequence table is built by the first reverse-link analysis
// and again only after an analysis in another device mode.

#include <gtest/gtest.h>

#include <vector>

#include "c2k_analysis.h"
#include "fsp/shared/cdma/conditioning.h"
#include "spreading_tables.h"

namespace qvfspc2k {
namespace reverse_table_test {

constexpr double kChipRate = 1.2288e6;

int32_t AnalyzeZeros(C2kAnalysis& analysis, int32_t mode, int32_t n) {
  static const fsp::cdma::TraceLog trace("qvfspc2k_reverse_table_test");
  EXPECT_EQ(analysis.SetDeviceMode(mode), 0);
  std::vector<double> i(n, 0.0), q(n, 0.0);
  return analysis.Analyze(i.data(), q.data(), n, 0, -1, 0.0, trace);
}

TEST(ReverseTableTest, BuiltOnceForAnalysesInTheReverseMode) {
  fsp::cdma::SetSymbolRate(kChipRate);
  fsp::cdma::SetSamplingInterval(1.0 / (4 * kChipRate));
  C2kAnalysis analysis;
  // A chip-level analysis first, so that the table a test before left
  // counts as built for another mode.
  AnalyzeZeros(analysis, 0, 2048);
  const int32_t before = ReverseTableBuilds();
  AnalyzeZeros(analysis, 2, 16384);
  AnalyzeZeros(analysis, 2, 16384);
  EXPECT_EQ(ReverseTableBuilds() - before, 1);
  AnalyzeZeros(analysis, 3, 2048);
  AnalyzeZeros(analysis, 2, 16384);
  EXPECT_EQ(ReverseTableBuilds() - before, 2);
}

}  // namespace reverse_table_test
}  // namespace qvfspc2k

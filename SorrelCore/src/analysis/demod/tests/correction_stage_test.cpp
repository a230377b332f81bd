#include <cmath>
#include <memory>
#include <vector>

#include "GPDemodEngine.h"

namespace Sorrel {
namespace {

class CorrectionStageTest : public ::testing::Test {
 protected:
  int Build(int n, double db) {
    std::vector<double> magnitude(n, db), phase(n, 0.0);
    return engine_->BuildCorrection(magnitude.data(), phase.data(), n);
  }
  std::unique_ptr<GPDemodEngine> engine_ = std::make_unique<GPDemodEngine>();
};

TEST_F(CorrectionStageTest, TableLengths) {
  for (int n : {64, 128, 512, 1024, 2048, 3072}) EXPECT_EQ(Build(n, 0.0), 0) << n;
  for (int n : {63, 100, 1536, 0}) EXPECT_EQ(Build(n, 0.0), -1) << n;
  std::vector<double> table(64, 0.0);
  EXPECT_EQ(engine_->BuildCorrection(table.data(), table.data(), -64), -1);
  EXPECT_EQ(engine_->BuildCorrection(nullptr, nullptr, 64), -1);
}

TEST_F(CorrectionStageTest, FlatTablesKeepOrScaleTheBlockInPlace) {
  const struct {
    double db;
    double gain;
  } cases[] = {{0.0, 1.0}, {6.0206, 0.5}};
  for (const auto& c : cases) {
    ASSERT_EQ(Build(128, c.db), 0);
    std::vector<double> i(1200), q(1200);
    for (int k = 0; k < 1200; ++k) {
      i[k] = std::cos(0.01 * k * k);
      q[k] = std::sin(0.3 * k) - 0.2;
    }
    std::vector<double> wantI(i), wantQ(q);
    ASSERT_EQ(engine_->CorrectAndResample(i.data(), q.data(), 5, 0, 1200, nullptr, nullptr), 0);
    for (int k = 0; k < 1200; ++k) {
      ASSERT_NEAR(i[k], c.gain * wantI[k], 1e-4) << c.db << " at " << k;
      ASSERT_NEAR(q[k], c.gain * wantQ[k], 1e-4) << c.db << " at " << k;
    }
  }
}

TEST_F(CorrectionStageTest, NothingToDoLeavesTheBlock) {
  std::vector<double> i(300, 1.0), q(300, 2.0), out(600, 7.0);
  // No correction built: correcting in place does nothing.
  EXPECT_EQ(engine_->CorrectAndResample(i.data(), q.data(), 5, 0, 300, nullptr, nullptr), 0);
  EXPECT_EQ(i[10], 1.0);
  // Without the in-place bit and without a factor nothing is written.
  EXPECT_EQ(engine_->CorrectAndResample(i.data(), q.data(), 1, 0, 300, out.data(), out.data()), 0);
  EXPECT_EQ(out[10], 7.0);
}

TEST_F(CorrectionStageTest, InterpolationByTwoKeepsTheInputOnEvenOutputs) {
  const int n = 2500;
  std::vector<double> i(n), q(n), outI(2 * n), outQ(2 * n);
  for (int k = 0; k < n; ++k) {
    i[k] = std::cos(0.05 * k);
    q[k] = std::sin(0.05 * k);
  }
  ASSERT_EQ(engine_->CorrectAndResample(i.data(), q.data(), 0, 2, n, outI.data(), outQ.data()), 0);
  for (int k = 0; k < n; ++k) {
    ASSERT_NEAR(outI[2 * k], i[k], 1e-9) << k;
    ASSERT_NEAR(outQ[2 * k], q[k], 1e-9) << k;
  }
  // Away from the block's ends the odd ones are the tone half a sample later.
  for (int k = 100; k < n - 100; ++k) ASSERT_NEAR(outI[2 * k + 1], std::cos(0.05 * (k + 0.5)), 2e-2) << k;
}

}  // namespace
}  // namespace Sorrel

/*
 * Drives Analyze through its early and exceptional exits and checks the return code, the log text,
 * the busy flag and the scratch arena after them. StagedEngine replaces the estimation stage, so
 * the chosen mode decides how a pass ends, and the fixture supplies valid settings and sample
 * buffers. The mode has to be set before Analyze is called. The last test uses the plain engine to
 * reach a real first-pass failure.
 */
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "demod_test_support.h"
#include "sorrel/SorrelException.h"

namespace Sorrel {
namespace {

// Replaces the estimation stages to drive Analyze's exits: takes arena
// blocks, then waits for an abort, throws, or fails an arena request.
class StagedEngine : public GPDemodEngine {
 public:
  enum class Mode { WaitForAbort, Throw, ExhaustArena };
  Mode mode = Mode::WaitForAbort;
  // Fulfilled on entry to WaitForAbort. A promise can be set once, so an engine serves a single
  // run in that mode.
  std::promise<void> started;
  int seenPasses = 0;

 protected:
  // Both blocks are taken before the switch, so each exit leaves Analyze with an arena to empty.
  int DemodulatePrepared(DemodState&, double*, double*, double*, double*, int) override {
    ScratchMemory().AllocateDoubles(kDemodInputLimit);
    ScratchMemory().AllocateDoubles(kDemodInputLimit);
    switch (mode) {
      case Mode::WaitForAbort:
        started.set_value();
        // A search loop: checks after every candidate, bounded.
        for (long long k = 0; k < 2'000'000'000LL; ++k) {
          // CheckAbort has to leave this function by itself: falling out of the loop would return
          // 0, not the 1000 the abort test expects.
          CheckAbort();
          std::this_thread::yield();
        }
        return 0;
      case Mode::Throw:
        SORREL_THROW(SORREL_SIGNAL_LEVEL_TOO_LOW);
      case Mode::ExhaustArena:
        // A failing request ends the pass that made it.
        return ScratchMemory().Allocate(ScratchArena::kBytes) == nullptr ? -5 : 0;
    }
    return 0;
  }
};

class EngineAnalyzeTest : public DemodLogTest {
 protected:
  void SetUp() override {
    DemodLogTest::SetUp();
    engine_->SetModulationType("QPSK");
    engine_->SetSamplingInterval(1e-6);
    engine_->SetSymbolRate(250000.0);  // 4 samples per symbol
    engine_->outputSamplesPerSymbol = 4;
  }
  int Analyze(int n) { return engine_->Analyze(i_.data(), q_.data(), refI_.data(), refQ_.data(), n); }

  std::unique_ptr<StagedEngine> engine_ = std::make_unique<StagedEngine>();
  // The later vectors copy i_, so i_ must stay declared first.
  std::vector<double> i_ = std::vector<double>(4096, 0.5), q_ = i_, refI_ = i_, refQ_ = i_;
};

// The stage is set to end with -5, so a result of -2 or -3 shows that the check came before it.
// The last case has a 0.5 µs symbol against a 1 µs sample.
TEST_F(EngineAnalyzeTest, ParameterChecksComeFirst) {
  const struct {
    const char* step;
    double interval;
    double rate;
    bool modulation;
    int n;
    int result;
    const char* log;
  } cases[] = {
      {"block too long", 1e-6, 250000.0, true, 81921, -2, "ERROR: Parameter setting error.\n"},
      {"negative block length", 1e-6, 250000.0, true, -1, -2, "ERROR: Parameter setting error.\n"},
      {"no modulation", 1e-6, 250000.0, false, 100, -2, "ERROR: Parameter setting error.\n"},
      {"no sampling interval", 0, 250000.0, true, 100, -2, "ERROR: Parameter setting error.\n"},
      {"symbol shorter than a sample", 1e-6, 2e6, true, 100, -3, "ERROR: Too long sampling interval.\n"},
  };
  for (const auto& c : cases) {
    // A new engine per case keeps a skipped setter's parameter truly unset.
    auto engine = std::make_unique<StagedEngine>();
    engine->mode = StagedEngine::Mode::ExhaustArena;
    engine->outputSamplesPerSymbol = 4;
    if (c.modulation) engine->SetModulationType("QPSK");
    if (c.interval > 0) engine->SetSamplingInterval(c.interval);
    engine->SetSymbolRate(c.rate);
    std::filesystem::remove(drives_ + "/C/TEMP/FSP.TXT");
    // Checks happen before any sample is touched: n may exceed the arrays.
    EXPECT_EQ(engine->Analyze(i_.data(), q_.data(), nullptr, nullptr, c.n), c.result) << c.step;
    EXPECT_EQ(LogText(), c.log) << c.step;
    EXPECT_EQ(engine->burstDetectionResult, 0);
  }
}

TEST_F(EngineAnalyzeTest, ArenaFailureEndsWithThePassCodeAndTheArenaIsEmptied) {
  engine_->mode = StagedEngine::Mode::ExhaustArena;
  EXPECT_EQ(Analyze(100), -5);
  EXPECT_EQ(LogText(), "ERROR: Stack buffer overflow\n");
  EXPECT_EQ(engine_->Arena().BlockCount(), 0);
  EXPECT_EQ(engine_->Arena().Used(), 0);
  // The high-water mark outlives the emptying: two blocks of 81920 doubles at 8 bytes are 2 ×
  // 655360 bytes. The refused request adds nothing.
  EXPECT_EQ(engine_->Arena().HighWater(), 2 * 655360);
  EXPECT_FALSE(engine_->IsBusy());
  // 4 µs per symbol over 1 µs per sample gives 4; the state stays readable after a failed pass.
  EXPECT_EQ(engine_->State().samplesPerSymbol, 4.0);
  EXPECT_EQ(engine_->State().upsampleFactor, 4);
  EXPECT_EQ(engine_->State().symbolCount, -1);
}

// Unlike an abort, which becomes a return code, a stage's exception reaches the caller.
TEST_F(EngineAnalyzeTest, AStageExceptionLeavesWithBusyAndArenaCleared) {
  engine_->mode = StagedEngine::Mode::Throw;
  try {
    Analyze(100);
    FAIL() << "no exception";
  } catch (const SorrelException& e) {
    EXPECT_EQ(e.code, SORREL_SIGNAL_LEVEL_TOO_LOW);
  }
  EXPECT_FALSE(engine_->IsBusy());
  EXPECT_EQ(engine_->Arena().BlockCount(), 0);
  EXPECT_EQ(engine_->Arena().Used(), 0);
}

TEST_F(EngineAnalyzeTest, AnAbortFromAnotherThreadEndsTheAnalysisWith1000) {
  std::future<void> started = engine_->started.get_future();
  // The async policy forces a real second thread. If an ASSERT below returns early, this future's
  // destructor still waits for the worker, which the loop's bound lets finish.
  std::future<int> result = std::async(std::launch::async, [this] { return Analyze(100); });
  ASSERT_EQ(started.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_TRUE(engine_->IsBusy());
  EXPECT_EQ(engine_->RequestAbort(), 0);
  ASSERT_EQ(result.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_EQ(result.get(), 1000);
  EXPECT_FALSE(engine_->IsBusy());
  EXPECT_EQ(engine_->Arena().BlockCount(), 0);
  // With no analysis running, the same request is refused.
  EXPECT_EQ(engine_->RequestAbort(), -1);
}

TEST_F(EngineAnalyzeTest, ABlockTooShortForTheRangeFailsTheFirstPass) {
  auto plain = std::make_unique<GPDemodEngine>();
  plain->SetModulationType("QPSK");
  plain->SetSamplingInterval(1e-6);
  plain->SetSymbolRate(250000.0);
  plain->outputSamplesPerSymbol = 4;
  // 100 samples are fewer than the working-rate resampler needs to settle:
  // the working block stays silent and its range empty.
  EXPECT_EQ(plain->Analyze(i_.data(), q_.data(), refI_.data(), refQ_.data(), 100), -5);
  // The code -5 is also that of the arena failure; the log text tells them apart.
  EXPECT_EQ(LogText(), "ERROR: Data size is too short.\n");
  EXPECT_FALSE(plain->IsBusy());
  EXPECT_EQ(plain->Arena().BlockCount(), 0);
}

}  // namespace
}  // namespace Sorrel

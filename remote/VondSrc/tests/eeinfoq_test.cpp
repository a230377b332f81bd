/*
 * Checks the bounded error queue against a simple rule: records leave oldest first, and a push
 * into a full queue turns the newest entry into -350 instead of adding one. Small models in plain
 * containers follow the same rule beside the real queue and are compared with it, once for chosen
 * counts and once under random traffic. Other tests cover copying, clearing and popping from an
 * empty queue.
 */
#include "eeinfoq.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <vector>

namespace {

using vond::EeInfoQueue;
using vond::EeRecord;

EeRecord Error(int32_t code) {
  EeRecord record;
  record.SetError(code);
  return record;
}

// The loop has to ask IsEmpty, because Pop on an empty queue does not fail but delivers code 0,
// again and again.
std::vector<int32_t> Drain(EeInfoQueue& queue) {
  std::vector<int32_t> codes;
  EeRecord out;
  while (!queue.IsEmpty()) {
    queue.Pop(out);
    codes.push_back(out.GetCode());
  }
  return codes;
}

TEST(EeInfoQueue, OverflowTable) {
  struct Case {
    const char* name;
    int pushes;   // codes -1 .. -pushes, oldest first
    int popsBetween;  // pops after the first 32 pushes, before the rest
  };
  const Case cases[] = {
      {"exactly full", 32, 0},
      {"33rd push", 33, 0},
      {"34th push changes nothing more", 34, 0},
      {"many pushes", 100, 0},
      {"pop then push takes the free slot", 33, 1},
  };
  for (const Case& c : cases) {
    EeInfoQueue queue(32);
    std::vector<int32_t> expected;
    for (int i = 1; i <= c.pushes; ++i) {
      // The pops happen just before push 33, when the queue is full. In the last case -1 leaves,
      // so -33 finds a free slot and no overflow is recorded.
      if (i == 33) {
        for (int p = 0; p < c.popsBetween; ++p) {
          EeRecord out;
          queue.Pop(out);
          EXPECT_EQ(out.GetCode(), -(p + 1));
          expected.erase(expected.begin());
        }
      }
      queue.Push(Error(-i));
      if (static_cast<int>(expected.size()) < 32) {
        expected.push_back(-i);
      } else {
        // The pushed code is lost along with the newest entry. Push 33 turns -32 into -350, and
        // from push 34 on -350 is merely replaced by itself.
        expected.back() = -350;
      }
      queue.CheckInvariants();
    }
    EXPECT_EQ(queue.Count(), static_cast<int32_t>(expected.size())) << c.name;
    EXPECT_EQ(Drain(queue), expected) << c.name;
  }
}

TEST(EeInfoQueue, FullQueueKeepsFirst31AndOverflowEntry) {
  EeInfoQueue queue(32);
  for (int i = 1; i <= 33; ++i) queue.Push(Error(-100 - i));
  const std::vector<int32_t> codes = Drain(queue);
  ASSERT_EQ(codes.size(), 32u);
  // The codes pushed are -101 to -133. The first 31 survive, -132 is overwritten by the overflow
  // entry and -133 is never stored.
  for (int i = 0; i < 31; ++i) EXPECT_EQ(codes[static_cast<std::size_t>(i)], -101 - i);
  EXPECT_EQ(codes[31], -350);
}

TEST(EeInfoQueue, OverflowEntryReadsAsQueueOverflow) {
  EeInfoQueue queue(2);
  EeRecord detailed;
  detailed.SetError(-222, "detail", "extra");
  for (int i = 0; i < 3; ++i) queue.Push(detailed);
  EeRecord out;
  queue.Pop(out);
  EXPECT_EQ(out.EntryText(), "Data out of range;detail,extra");
  queue.Pop(out);
  // Had the replaced entry kept its texts, this would read "Queue overflow;detail,extra".
  EXPECT_EQ(out.EntryText(), "Queue overflow");
}

TEST(EeInfoQueue, EmptyQueuePopsNoError) {
  EeInfoQueue queue(32);
  EeRecord out;
  // The old content shows that Pop overwrites its target even when the queue is empty. The result
  // is an error record with code 0, so GetCode may be called on it.
  out.SetError(-100, "stale", "stale");
  queue.Pop(out);
  EXPECT_EQ(out.GetKind(), EeRecord::kError);
  EXPECT_EQ(out.GetCode(), 0);
  EXPECT_EQ(out.GetDetail(), nullptr);
  EXPECT_EQ(out.GetExtraText(), nullptr);
  EXPECT_EQ(queue.Count(), 0);
}

TEST(EeInfoQueue, StoresCopies) {
  EeInfoQueue queue(4);
  EeRecord record;
  record.SetError(-102, nullptr, "first");
  queue.Push(record);
  record.SetError(-103, nullptr, "second");
  EeRecord out;
  queue.Pop(out);
  EXPECT_EQ(out.GetCode(), -102);
  EXPECT_STREQ(out.GetExtraText(), "first");
}

// Random pushes and pops against a model of the rule: FIFO, and a full queue
// turns its newest entry into -350.
TEST(EeInfoQueue, MatchesTheQueueRuleUnderRandomTraffic) {
  // The fixed seed makes each run repeat the same steps, so a failure reported by capacity and
  // step can be reproduced.
  std::mt19937 random(11);
  for (const int32_t capacity : {1, 2, 5, 32}) {
    EeInfoQueue queue(capacity);
    std::deque<int32_t> model;
    for (int step = 0; step < 2000; ++step) {
      // About two steps in three are pushes, which keeps the queue near full and the overflow rule
      // in use.
      if (random() % 3 != 0) {
        const int32_t code = -100 - static_cast<int32_t>(random() % 300);
        queue.Push(Error(code));
        if (static_cast<int32_t>(model.size()) < capacity) {
          model.push_back(code);
        } else {
          model.back() = -350;
        }
      } else {
        EeRecord out;
        queue.Pop(out);
        int32_t expected = 0;
        if (!model.empty()) {
          expected = model.front();
          model.pop_front();
        }
        ASSERT_EQ(out.GetCode(), expected) << "capacity " << capacity << " step " << step;
      }
      queue.CheckInvariants();
      ASSERT_EQ(queue.Count(), static_cast<int32_t>(model.size()));
    }
  }
}

TEST(EeInfoQueue, ClearEmptiesTheQueue) {
  EeInfoQueue queue(4);
  // Six pushes into four slots leave an overflow entry behind; it must vanish with the rest.
  for (int i = 0; i < 6; ++i) queue.Push(Error(-100));
  queue.Clear();
  EXPECT_TRUE(queue.IsEmpty());
  queue.CheckInvariants();
  queue.Push(Error(-101));
  EXPECT_EQ(Drain(queue), std::vector<int32_t>{-101});
}

TEST(EeInfoQueueDeathTest, CapacityMustBePositive) {
  EXPECT_EXIT(EeInfoQueue(0), testing::ExitedWithCode(1), "assert failed");
}

}  // namespace

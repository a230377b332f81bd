// Named objects survive a process killed at any step of their life, and a
// process that is merely slow is never robbed of its object.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "child_process.h"
#include "win/file_mapping.h"
#include "win/named_objects.h"
#include "win/object_seams.h"

namespace {

using win::ObjectStep;
using wintest::HostObjectExists;
using wintest::UniqueName;

constexpr size_t kSize = 64;

// What the hooks of this file's processes do; each forked child sets its own.
std::vector<ObjectStep> recordedSteps;
int stepsLeftBeforeKill = -1;
wintest::Pipe* pauseReport = nullptr;
wintest::Pipe* pauseResume = nullptr;
ObjectStep pauseAt = ObjectStep::NewSegmentReady;

void RecordStep(ObjectStep step) { recordedSteps.push_back(step); }

void KillAtStep(ObjectStep) {
  if (stepsLeftBeforeKill-- == 0) wintest::KillSelf();
}

void PauseAtStep(ObjectStep step) {
  if (step != pauseAt || !pauseReport) return;
  pauseReport->Send('p');
  pauseResume->Receive();
  pauseReport = nullptr;  // only the first time
}

// A child that runs the body, stopping the first time it reaches the step
// until resumed; it sends 'p' on report when it stops.
pid_t StartChildPausingAt(ObjectStep step, wintest::Pipe& report, wintest::Pipe& resume,
                          const std::function<int()>& body) {
  return wintest::StartChild([&] {
    pauseReport = &report;
    pauseResume = &resume;
    pauseAt = step;
    win::SetObjectStepHook(PauseAtStep);
    return body();
  });
}

// One life of an object in one process: create, open a second time, close
// both. A child killed at any of its steps leaves the name usable.
void Life(const std::string& name) {
  auto created = win::FileMapping::Create(name, kSize);
  if (!created) return;
  std::memcpy(created->Data(), "stale", 5);
  auto opened = win::FileMapping::Open(name);
  opened.reset();
  created.reset();
}

// Creates the object anew (it must not exist yet) holding the text.
std::unique_ptr<win::FileMapping> CreateFresh(const std::string& name, const char* text) {
  bool existed = true;
  auto mapping = win::FileMapping::Create(name, kSize, &existed);
  EXPECT_NE(mapping, nullptr) << win::LastObjectError();
  if (!mapping) return nullptr;
  EXPECT_FALSE(existed);
  std::strcpy(static_cast<char*>(mapping->Data()), text);
  return mapping;
}

const std::vector<ObjectStep> kLifeSteps = {
    ObjectStep::NewSegmentOpened, ObjectStep::NewSegmentSized, ObjectStep::NewSegmentReady,
    ObjectStep::NameLinked,       ObjectStep::ExistingOpened,  ObjectStep::HolderDropped,
    ObjectStep::HolderDropped,    ObjectStep::MarkedDead,      ObjectStep::NameRemoved,
};

TEST(ObjectLife, StepsOfOneLifeInOrder) {
  const std::string name = UniqueName("steps");
  recordedSteps.clear();
  win::SetObjectStepHook(RecordStep);
  Life(name);
  win::SetObjectStepHook(nullptr);
  EXPECT_EQ(recordedSteps, kLifeSteps);
  EXPECT_FALSE(HostObjectExists(win::HostObjectName(name)));
}

TEST(ObjectLife, KilledAtAnyStepThenFreshProcessesCreateAndOpen) {
  for (size_t kill = 0; kill < kLifeSteps.size(); ++kill) {
    SCOPED_TRACE(testing::Message() << "killed at step " << kill);
    const std::string name = UniqueName("killed-" + std::to_string(kill));
    ASSERT_EQ(wintest::RunInChild([&] {
                stepsLeftBeforeKill = static_cast<int>(kill);
                win::SetObjectStepHook(KillAtStep);
                Life(name);
                return 0;
              }),
              128 + SIGKILL);

    const std::string text = "fresh " + std::to_string(kill);
    wintest::Pipe ready, finish;
    pid_t creator = wintest::StartChild([&] {
      bool existed = true;
      auto mapping = win::FileMapping::Create(name, kSize, &existed);
      if (!mapping) return 1;
      if (existed || mapping->Size() != kSize) return 2;
      const char* data = static_cast<const char*>(mapping->Data());
      if (std::any_of(data, data + kSize, [](char c) { return c != 0; })) return 3;
      std::memcpy(mapping->Data(), text.c_str(), text.size() + 1);
      ready.Send('r');
      return finish.Receive() == 'f' ? 0 : 4;
    });
    ASSERT_EQ(ready.Receive(), 'r') << win::LastObjectError();
    EXPECT_EQ(wintest::RunInChild([&] {
                auto mapping = win::FileMapping::Open(name);
                if (!mapping) return 1;
                if (mapping->Size() != kSize) return 2;
                return std::strcmp(static_cast<const char*>(mapping->Data()), text.c_str()) == 0 ? 0 : 3;
              }),
              0);
    finish.Send('f');
    EXPECT_EQ(wintest::WaitChild(creator), 0);
    EXPECT_FALSE(HostObjectExists(win::HostObjectName(name)));
  }
}

TEST(ObjectLife, SlowCreatorKeepsWhateverWonTheName) {
  const std::string name = UniqueName("slow");
  wintest::Pipe report, resume;
  pid_t slow = StartChildPausingAt(ObjectStep::NewSegmentReady, report, resume, [&] {
    bool existed = false;
    auto mapping = win::FileMapping::Create(name, kSize, &existed);
    if (!mapping) return 1;
    if (!existed) return 2;
    return std::strcmp(static_cast<const char*>(mapping->Data()), "first named") == 0 ? 0 : 3;
  });
  // The slow one has set its object up but not named it yet.
  ASSERT_EQ(report.Receive(), 'p');
  auto mine = CreateFresh(name, "first named");
  ASSERT_NE(mine, nullptr);
  resume.Send('g');
  EXPECT_EQ(wintest::WaitChild(slow), 0);
  EXPECT_STREQ(static_cast<const char*>(mine->Data()), "first named");
}

TEST(ObjectLife, OpenerOfADeadObjectLeavesItsSuccessorAlone) {
  const std::string name = UniqueName("successor");
  auto old = CreateFresh(name, "old");
  ASSERT_NE(old, nullptr);
  wintest::Pipe report, resume;
  pid_t late = StartChildPausingAt(ObjectStep::ExistingOpened, report, resume, [&] {
    auto mapping = win::FileMapping::Open(name);
    if (!mapping) return 1;
    return std::strcmp(static_cast<const char*>(mapping->Data()), "new") == 0 ? 0 : 2;
  });
  // The late opener reached the old object; it ends and a successor takes
  // the name before the opener looks at what it reached.
  ASSERT_EQ(report.Receive(), 'p');
  old.reset();
  auto successor = CreateFresh(name, "new");
  ASSERT_NE(successor, nullptr);
  resume.Send('g');
  EXPECT_EQ(wintest::WaitChild(late), 0);
  auto again = win::FileMapping::Open(name);
  ASSERT_NE(again, nullptr) << win::LastObjectError();
  EXPECT_STREQ(static_cast<const char*>(again->Data()), "new");
}

}  // namespace

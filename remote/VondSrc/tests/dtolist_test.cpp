/*
 * Checks the bounded list of value pointers: adding up to its capacity, removing single entries or
 * a whole list, collecting distinct entries and releasing them. The same pointer may be entered
 * several times, and most cases turn on whether an operation works per entry or per object.
 * Removal works per entry, release per object.
 */
#include "dtolist.h"

#include <gtest/gtest.h>

#include <vector>

#include "testdto.h"

namespace {

using vond::BaseDto;
using vond::DtoList;
using vond::EeInfo;
using vondtest::DtoTracker;
using vondtest::TestDto;

// Copies the entries out in list order so that a whole list can be compared in one expectation.
std::vector<BaseDto*> Entries(const DtoList& list) {
  std::vector<BaseDto*> entries;
  for (int32_t i = 0; i < list.Count(); ++i) entries.push_back(list.Get(i));
  return entries;
}

TEST(DtoList, Holds1024AndRefusesThe1025th) {
  TestDto dto;
  DtoList list;
  EeInfo info;
  for (int i = 0; i < 1024; ++i) {
    // The error set before each call shows that a successful Add clears the result. One object
    // fills all 1024 places, since duplicates count.
    info.SetError(-200);
    list.Add(&dto, info);
    ASSERT_TRUE(info.IsOk()) << i;
  }
  list.Add(&dto, info);
  EXPECT_TRUE(info.IsError());
  EXPECT_EQ(info.GetCode(), -100);
  EXPECT_STREQ(info.GetDetail(), "Too many parameters");
  EXPECT_EQ(info.Record().EntryText(), "Command error;Too many parameters,");
  // The refused entry left the list as it was.
  EXPECT_EQ(list.Count(), 1024);
  list.CheckInvariants();
}

TEST(DtoList, RemoveTable) {
  TestDto a, b, c;
  struct Case {
    const char* name;
    std::vector<BaseDto*> initial;
    std::vector<BaseDto*> removed;  // removed one by one
    std::vector<BaseDto*> expected;
  };
  // In the last row a, b, a, c, a loses the first a, then the next a, then c, which leaves b, a.
  const Case cases[] = {
      {"first occurrence only", {&a, &b, &a, &c}, {&a}, {&b, &a, &c}},
      {"order kept", {&a, &b, &c}, {&b}, {&a, &c}},
      {"absent value", {&a, &b}, {&c}, {&a, &b}},
      {"one occurrence each", {&a, &b, &a, &c, &a}, {&a, &a, &c}, {&b, &a}},
  };
  for (const Case& c : cases) {
    DtoList list;
    DtoList removed;
    EeInfo info;
    for (BaseDto* v : c.initial) list.Add(v, info);
    for (BaseDto* v : c.removed) removed.Add(v, info);
    // Removing from a copy leaves the original untouched for RemoveAll, and both ways must give
    // the same entries.
    DtoList single = list;
    for (BaseDto* v : c.removed) single.Remove(v);
    EXPECT_EQ(Entries(single), c.expected) << c.name << " (Remove)";
    list.RemoveAll(removed);
    EXPECT_EQ(Entries(list), c.expected) << c.name << " (RemoveAll)";
    list.CheckInvariants();
  }
}

TEST(DtoList, RemoveAllOfItselfEmptiesTheList) {
  TestDto a, b;
  DtoList list;
  EeInfo info;
  list.Add(&a, info);
  list.Add(&b, info);
  list.Add(&a, info);
  // The argument is the list being changed, so RemoveAll must cope with its source shrinking under
  // it.
  list.RemoveAll(list);
  EXPECT_EQ(list.Count(), 0);
  list.CheckInvariants();
}

TEST(DtoList, CollectUniqueKeepsOrderOfFirstOccurrence) {
  TestDto a, b, c;
  DtoList list;
  EeInfo info;
  // The casts give the braced list one element type, which the loop needs to deduce it.
  for (BaseDto* v : {static_cast<BaseDto*>(&b), static_cast<BaseDto*>(&a), static_cast<BaseDto*>(&b),
                     static_cast<BaseDto*>(&c), static_cast<BaseDto*>(&a)}) {
    list.Add(v, info);
  }
  // Sized to the full capacity, since all entries of a list may be distinct.
  std::array<BaseDto*, DtoList::kCapacity> table{};
  ASSERT_EQ(list.CollectUnique(table), 3);
  EXPECT_EQ(table[0], &b);
  EXPECT_EQ(table[1], &a);
  EXPECT_EQ(table[2], &c);
  EXPECT_TRUE(list.Contains(&c));
}

TEST(DtoList, ReleaseAllReleasesEachObjectOnce) {
  DtoTracker heldTracker;
  DtoTracker transientTracker;
  TestDto held(&heldTracker);
  // Allocated with new because ReleaseAll deletes a transient value; the pointer must not be used
  // after that call. The other value lives on the stack and is only reset.
  auto* transient = new TestDto(&transientTracker);
  transient->MarkTransient();
  held.Bind();
  transient->Bind();
  DtoList list;
  EeInfo info;
  // Three entries per object: a release per entry would reset the held value three times and touch
  // the transient one after its deletion.
  for (int i = 0; i < 3; ++i) {
    list.Add(&held, info);
    list.Add(transient, info);
  }
  list.ReleaseAll();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(heldTracker.resets, 1);
  EXPECT_FALSE(held.IsBusy());
  EXPECT_EQ(transientTracker.resets, 1);
  EXPECT_EQ(transientTracker.deletions, 1);
  list.CheckInvariants();
}

TEST(DtoList, CheckInvariantsChecksEveryEntry) {
  TestDto a;
  DtoList list;
  EeInfo info;
  list.Add(&a, info);
  list.Add(&a, info);
  list.CheckInvariants();
  // Unlike the release, the check runs per entry, so one object entered twice is checked twice.
  EXPECT_EQ(a.invariantChecks, 2);
}

TEST(DtoListDeathTest, InternalFaults) {
  DtoList list;
  EeInfo info;
  // The statement runs in a child process, so the list here is still empty for the next check.
  EXPECT_EXIT(list.Add(nullptr, info), testing::ExitedWithCode(1), "assert failed");
  EXPECT_EXIT(list.Get(0), testing::ExitedWithCode(1), "assert failed");
  TestDto a;
  list.Add(&a, info);
  EXPECT_EXIT(list.Get(-1), testing::ExitedWithCode(1), "assert failed");
  // With one entry only index 0 is valid, so -1 and 1 are the nearest wrong ones.
  EXPECT_EXIT(list.Get(1), testing::ExitedWithCode(1), "assert failed");
}

}  // namespace

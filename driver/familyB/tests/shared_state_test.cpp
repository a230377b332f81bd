/*
 * Checks how named shared memory passes from its creator to later openers. The creator sets the
 * start values; an opener that attaches afterwards sees the same bytes and must leave them as they
 * are. The first tests cover naming, size and mapping of a plain block, the later ones the records
 * built on such blocks. Creator and attacher overlap in scope, because the memory lasts only while
 * someone holds it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "familyb/setup.h"
#include "familyb/setup_table.h"
#include "familyb/shared_block.h"
#include "familyb/start.h"
#include "fake_host.h"
#include "object_prefix.h"
#include "win/file_mapping.h"

namespace driver::familyb {
namespace {

class SharedStateTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::UseOwnObjectPrefix("state"); }
};

TEST_F(SharedStateTest, FirstOpenCreatesLaterOnesAttachUnderTheDoublePrefixedName) {
  EXPECT_FALSE(std::filesystem::exists("/dev/shm" + win::HostObjectName("Tavik_Tavik_Probe")));
  SharedBlock first("Probe", 64);
  SharedBlock second("Probe", 64);
  EXPECT_TRUE(first.Created());
  EXPECT_FALSE(second.Created());
  static_cast<char*>(first.Data())[10] = 42;
  EXPECT_EQ(static_cast<char*>(second.Data())[10], 42);
  EXPECT_TRUE(std::filesystem::exists("/dev/shm" + win::HostObjectName("Tavik_Tavik_Probe")));
}

TEST_F(SharedStateTest, BlockOfAnotherSizeIsRefusedAndNotKept) {
  auto older = win::FileMapping::Create("Tavik_Tavik_Probe", 100);
  ASSERT_TRUE(older);
  try {
    SharedBlock block("Probe", 64);
    FAIL() << "a 100-byte block was taken for 64 bytes";
  } catch (const BlockRefused& e) {
    EXPECT_STREQ(e.what(), "block \"Tavik_Tavik_Probe\" has 100 bytes, 64 needed");
  }
  // The name goes away with its last holder, so its absence after this reset shows that the
  // refused SharedBlock kept no handle of its own.
  older.reset();
  EXPECT_FALSE(std::filesystem::exists("/dev/shm" + win::HostObjectName("Tavik_Tavik_Probe")));
}

// 300 characters exceed the 255 a Linux file name may have, so no mapping comes about and the
// constructor throws.
TEST_F(SharedStateTest, BlockThatCannotBeMappedIsRefused) {
  EXPECT_THROW(SharedBlock(std::string(300, 'x'), 64), BlockRefused);
}

TEST_F(SharedStateTest, SetupTableCreatorStartsWithBandNoneAttacherKeepsTheRecord) {
  TSharedSetupTable creator("SetupTable");
  ASSERT_TRUE(creator.Created());
  EXPECT_EQ(creator.Record().Band, kBandNone);
  EXPECT_EQ(creator.Record().ZoomHold, 0);
  creator.Record().Band = kBandRf2;
  creator.Record().ZoomFactor = 4;
  // A constructor that set start values while attaching would put Band back to kBandNone here.
  TSharedSetupTable attacher("SetupTable");
  EXPECT_FALSE(attacher.Created());
  EXPECT_EQ(attacher.Record().Band, kBandRf2);
  EXPECT_EQ(attacher.Record().ZoomFactor, 4);
}

TEST_F(SharedStateTest, StartStateCreatorSetsBothMarksAttacherKeepsThem) {
  // The second clock starts at 98, far from 1233, so a StartTime rewritten on attaching could not
  // pass for the creator's 1234.
  driver::testing::FakeClock first(1233), later(98);
  TStart creator(StartHost{nullptr, &first});
  EXPECT_EQ(creator.Record().StartTime, 1234u);
  EXPECT_EQ(creator.Record().PretriggerEnd, 1234u);
  TStart attacher(StartHost{nullptr, &later});
  EXPECT_EQ(attacher.Record().StartTime, 1234u);
}

// CreatedState() follows the SetupState block, not DrvSU: setup finds DrvSU present yet reports
// true, second finds both and reports false.
TEST_F(SharedStateTest, SetupOwnerDecidesByItsLastBlock) {
  // A setting-lines block left without its SetupState: the owner still creates.
  SharedBlock lines("DrvSU", TSetup::kLinesSize);
  TSetupRecord setupRecord{}, saveRecord{};
  const SetupHost host{&setupRecord, &saveRecord, Mzr460SetupProfile("MZR460", 1000, 1000), {}};
  TSetup setup(host);
  EXPECT_TRUE(setup.CreatedState());
  TSetup second(host);
  EXPECT_FALSE(second.CreatedState());
}

}  // namespace
}  // namespace driver::familyb

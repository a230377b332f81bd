#include "scripting/form_table.h"

#include <gtest/gtest.h>

#include <memory>

#include "fake_shell.h"

namespace tavik::testing {
namespace {

// A form that tells when it is disposed of and when it dies.
struct Tally {
  int disposed = 0;
  int died = 0;
};
class TalliedForm : public FakeForm {
 public:
  explicit TalliedForm(Tally& tally) : tally_(tally) {}
  ~TalliedForm() override { ++tally_.died; }
  void DisposeLater() override {
    ++tally_.disposed;
    delete this;
  }

 private:
  Tally& tally_;
};

TEST(FormTableOwnership, AReplacedFormStaysAliveAndReleaseEmptiesTheSlotAtOnce) {
  Tally first, second;
  {
    FormTable table;
    auto* firstForm = new TalliedForm(first);
    auto* secondForm = new TalliedForm(second);
    ASSERT_TRUE(table.Adopt(7, std::unique_ptr<FloatingForm>(firstForm)));
    ASSERT_TRUE(table.Adopt(7, std::unique_ptr<FloatingForm>(secondForm)));
    EXPECT_EQ(table.Form(7), secondForm);
    EXPECT_EQ(first.died, 0);  // replaced, not destroyed

    EXPECT_TRUE(table.Release(7));
    EXPECT_EQ(table.Form(7), nullptr);
    EXPECT_EQ(second.disposed, 1);
    EXPECT_EQ(second.died, 1);
    EXPECT_FALSE(table.Release(7));  // already empty
    EXPECT_EQ(first.died, 0);
  }
  // The table frees what it still owns when it goes.
  EXPECT_EQ(first.died, 1);
  EXPECT_EQ(first.disposed, 0);
}

TEST(FormTableOwnership, TagsOutsideTheSlotsAreRefused) {
  Tally tally;
  FormTable table;
  EXPECT_FALSE(table.Adopt(26, std::make_unique<TalliedForm>(tally)));
  EXPECT_EQ(tally.died, 1);  // not kept
  EXPECT_FALSE(table.Adopt(6, nullptr));
  EXPECT_FALSE(table.Release(5));

  // A form owned elsewhere is only taken out of its slot.
  FakeForm outside;
  table.SetForm(16, &outside);
  EXPECT_TRUE(table.Release(16));
  EXPECT_EQ(table.Form(16), nullptr);
}

TEST(FormTableOwnership, TheFileSlotHandsBackOnlyTheFormItOwns) {
  Tally first, second;
  {
    FormTable table;
    auto* firstForm = new TalliedForm(first);
    auto* secondForm = new TalliedForm(second);
    table.AdoptFileForm(std::unique_ptr<FloatingForm>(firstForm));
    table.AdoptFileForm(std::unique_ptr<FloatingForm>(secondForm));
    EXPECT_EQ(table.FileForm(), secondForm);
    std::unique_ptr<FloatingForm> taken = table.TakeFileForm();
    EXPECT_EQ(taken.get(), secondForm);
    EXPECT_EQ(table.FileForm(), nullptr);
    EXPECT_EQ(table.TakeFileForm(), nullptr);  // already empty

    // A form owned elsewhere is only taken out of the slot.
    FakeForm outside;
    table.SetFileForm(&outside);
    EXPECT_EQ(table.TakeFileForm(), nullptr);
    EXPECT_EQ(table.FileForm(), nullptr);
    EXPECT_EQ(first.died, 0);
  }
  // The replaced form lives until the table goes.
  EXPECT_EQ(first.died, 1);
  EXPECT_EQ(second.died, 1);
}

}  // namespace
}  // namespace tavik::testing

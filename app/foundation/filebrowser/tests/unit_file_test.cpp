#include "filebrowser/unit_file.h"

#include "browser_fixture.h"
#include "fake_shell.h"

namespace tavik::testing {
namespace {

class FormFileTest : public DriveTest {
 protected:
  void SetUp() override {
    DriveTest::SetUp();
    form = std::make_unique<TFormFile>(shell);
  }
  void TearDown() override {
    form.reset();
    DriveTest::TearDown();
  }
  std::string Selected() const { return TSHTreeView::NodePath(form->SHTreeView1->currentItem()); }

  FakeShell shell;
  std::unique_ptr<TFormFile> form;
};

TEST_F(FormFileTest, CreatedHiddenWithBothViewsFillingTheForm) {
  EXPECT_FALSE(form->SHTreeView1->Visible());
  EXPECT_FALSE(form->SHListView1->Visible());
  EXPECT_EQ(form->SHTreeView1->BoundsRect(), QRect(0, 0, 279, 378));
  form->SetClientSize(300, 200);
  EXPECT_EQ(form->SHListView1->BoundsRect(), QRect(0, 0, 300, 200));
  form->ShowBrowser();
  EXPECT_TRUE(form->SHTreeView1->Visible());
  EXPECT_FALSE(form->SHListView1->Visible());
  form->ShowSelector();
  EXPECT_FALSE(form->SHTreeView1->Visible());
  EXPECT_TRUE(form->SHListView1->Visible());
}

TEST_F(FormFileTest, BrowserDirectoryOnlyForFoldersThatCanBeEntered) {
  ASSERT_TRUE(form->SetBrowserDirectory("C:\\Data"));
  EXPECT_EQ(form->GetBrowserDirectory(), "C:\\Data");
  for (const char* bad : {"C:\\Missing", "C:\\root.iqt", "E:\\", ""}) {
    EXPECT_FALSE(form->SetBrowserDirectory(bad)) << bad;
    EXPECT_EQ(Selected(), "C:\\Data") << bad;
  }
}

TEST_F(FormFileTest, BrowserFileNeedsAnExistingFolder) {
  form->SetBrowserFilter("iqt");
  form->SetBrowserDirectory("C:\\apps");
  form->SetBrowserFile("C:\\Missing\\a.iqt");
  EXPECT_EQ(Selected(), "C:\\apps");
  form->SetBrowserFile("C:\\Data\\Trace.IQT");
  EXPECT_EQ(form->GetBrowserFile(), "Trace.IQT");
  EXPECT_EQ(form->GetBrowserDirectory(), "C:\\Data");
  form->SetBrowserFile("C:\\root.iqt");
  EXPECT_EQ(form->GetBrowserDirectory(), "C:\\");
  EXPECT_EQ(form->GetBrowserFile(), "root.iqt");
}

TEST_F(FormFileTest, BrowseThroughTheVisibleNodes) {
  form->SHTreeView1->setCurrentItem(nullptr);
  form->BrowseNext();
  EXPECT_EQ(form->SHTreeView1->currentItem(), form->SHTreeView1->Root());
  form->BrowseNext();
  EXPECT_EQ(Selected(), "C:\\");
  form->BrowseExpand();
  EXPECT_TRUE(form->SHTreeView1->currentItem()->isExpanded());
  form->BrowseNext();
  EXPECT_EQ(Selected(), "C:\\apps");
  form->BrowseNext();
  form->BrowseNext();
  EXPECT_EQ(Selected(), "D:\\");
  form->BrowseNext();  // the last visible node stays selected
  EXPECT_EQ(Selected(), "D:\\");
  form->BrowsePrev();
  EXPECT_EQ(Selected(), "C:\\Data");
  form->SHTreeView1->setCurrentItem(nullptr);
  form->BrowsePrev();
  EXPECT_EQ(form->SHTreeView1->currentItem(), form->SHTreeView1->Root());
}

TEST_F(FormFileTest, CollapseClosesOrGoesUp) {
  form->SetBrowserDirectory("C:\\Data\\Deep");
  QTreeWidgetItem* deep = form->SHTreeView1->currentItem();
  ASSERT_TRUE(deep->isExpanded());
  QTreeWidgetItem* data = deep->parent();
  ASSERT_TRUE(data->isExpanded());
  form->SHTreeView1->setCurrentItem(data);
  form->BrowseCollapse();
  EXPECT_FALSE(data->isExpanded());
  EXPECT_FALSE(deep->isExpanded());  // with everything below it
  EXPECT_EQ(Selected(), "C:\\Data");
  form->BrowseCollapse();  // collapsed: its parent
  EXPECT_EQ(Selected(), "C:\\");
  form->SHTreeView1->setCurrentItem(form->SHTreeView1->Root());
  form->BrowseCollapse();  // the root: nothing
  EXPECT_TRUE(form->SHTreeView1->Root()->isExpanded());
  EXPECT_EQ(form->SHTreeView1->currentItem(), form->SHTreeView1->Root());
}

TEST_F(FormFileTest, ExpandShowsWhatWasCreatedSinceTheLastExpansion) {
  form->SetBrowserFilter("csv");
  form->SetBrowserDirectory("C:\\Data");
  QTreeWidgetItem* data = form->SHTreeView1->currentItem();
  int before = data->childCount();
  form->BrowseCollapse();
  Write(c / "Data" / "late.csv", 1);
  form->BrowseExpand();
  EXPECT_TRUE(data->isExpanded());
  EXPECT_EQ(data->childCount(), before + 1);
  // A folder that can no longer be entered is not expanded.
  form->BrowseCollapse();
  std::filesystem::remove_all(c / "Data");
  form->BrowseExpand();
  EXPECT_FALSE(data->isExpanded());
}

TEST_F(FormFileTest, RefreshReadsTheDrivesAgain) {
  std::filesystem::create_directories(drives / "Q");
  EXPECT_EQ(form->SHTreeView1->Root()->childCount(), 2);
  form->RefreshBrowser();
  EXPECT_EQ(form->SHTreeView1->Root()->childCount(), 3);
  EXPECT_EQ(form->SHTreeView1->Root()->child(2)->text(0), "Q:");
}

TEST_F(FormFileTest, SelectorFolderFileAndFilter) {
  EXPECT_FALSE(form->SetSelectorDirectory("C:\\Missing"));
  EXPECT_FALSE(form->SetSelectorDirectory("C:\\root.iqt"));
  EXPECT_EQ(form->GetSelectorDirectory(), "");
  ASSERT_TRUE(form->SetSelectorDirectory("C:\\Data"));
  EXPECT_EQ(form->GetSelectorDirectory(), "C:\\Data");
  form->SetSelectorFilter("csv");
  EXPECT_EQ(form->GetSelectorFile(), "");
  form->SelectBelow();  // nothing selected: the first item
  EXPECT_EQ(form->GetSelectorFile(), "big.csv");
  form->SelectBelow();
  EXPECT_EQ(form->GetSelectorFile(), "kilo.csv");
  form->SelectBelow();
  EXPECT_EQ(form->GetSelectorFile(), "kilo.csv");
  form->SelectAbove();
  EXPECT_EQ(form->GetSelectorFile(), "big.csv");
  form->SetSelectorFile("kilo.csv");
  EXPECT_EQ(form->GetSelectorFile(), "kilo.csv");
  form->SetFolderVisible(true);
  EXPECT_EQ(form->SHListView1->topLevelItem(0)->text(0), "Deep");
}

TEST_F(FormFileTest, SelectionIsScrolledIntoView) {
  for (int i = 0; i < 60; ++i) Write(c / "apps" / ("f" + std::to_string(100 + i) + ".dat"), 1);
  form->ShowSelector();
  form->SetClientSize(279, 200);
  form->show();
  QApplication::processEvents();
  form->SetSelectorFilter("dat");
  ASSERT_TRUE(form->SetSelectorDirectory("C:\\apps"));
  TSHListView* list = form->SHListView1;
  int rows = list->VisibleRowCount();
  ASSERT_GT(rows, 2);
  ASSERT_LT(rows, 60);
  // The first call selects row 0; row rows − 1 is the last fully visible
  // one, so only the step to row rows scrolls, by one row.
  for (int i = 0; i < rows; ++i) form->SelectBelow();
  EXPECT_EQ(list->TopIndex(), 0);
  form->SelectBelow();
  EXPECT_EQ(list->TopIndex(), 1);
  for (int i = 0; i < 59; ++i) form->SelectBelow();
  EXPECT_EQ(list->indexOfTopLevelItem(list->currentItem()), 59);
  EXPECT_EQ(list->TopIndex(), 60 - rows);
  for (int i = 0; i < 59; ++i) form->SelectAbove();
  EXPECT_EQ(list->TopIndex(), 0);
}

}  // namespace
}  // namespace tavik::testing

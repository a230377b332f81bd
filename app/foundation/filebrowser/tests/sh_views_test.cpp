#include <QHeaderView>

#include "browser_fixture.h"
#include "filebrowser/drive_folders.h"
#include "filebrowser/sh_list_view.h"
#include "filebrowser/sh_tree_view.h"
#include "widgets/latin1.h"

namespace tavik::testing {
namespace {

std::string Captions(const QTreeWidgetItem* node) {
  std::string text;
  for (int i = 0; i < node->childCount(); ++i) text += (i ? "," : "") + ui::ToLatin1(node->child(i)->text(0));
  return text;
}

QTreeWidgetItem* Child(QTreeWidgetItem* node, const std::string& caption) {
  for (int i = 0; i < node->childCount(); ++i)
    if (ui::ToLatin1(node->child(i)->text(0)) == caption) return node->child(i);
  return nullptr;
}

class TreeViewTest : public DriveTest {
 protected:
  void SetUp() override {
    DriveTest::SetUp();
    tree = std::make_unique<TSHTreeView>(nullptr);
  }
  void TearDown() override {
    tree.reset();
    DriveTest::TearDown();
  }
  std::unique_ptr<TSHTreeView> tree;
};

TEST_F(TreeViewTest, RootIsTheComputerOverTheDrives) {
  QTreeWidgetItem* root = tree->Root();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->text(0), "Computer");
  EXPECT_TRUE(root->isExpanded());
  EXPECT_EQ(Captions(root), "C:,D:");
  EXPECT_EQ(TSHTreeView::NodePath(root->child(0)), "C:\\");
  // C: has folders below it, D: none.
  EXPECT_EQ(root->child(0)->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
  EXPECT_EQ(root->child(1)->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

TEST_F(TreeViewTest, FilterDecidesWhichFilesAFolderShows) {
  struct Case {
    const char* filter;
    const char* captions;
  } cases[] = {{"", "Deep"},
               {"*", "Deep,alpha.iqt,big.csv,kilo.csv,notes.txt,Trace.IQT"},
               {"iqt,csv", "Deep,alpha.iqt,big.csv,kilo.csv,Trace.IQT"},
               {"CSV", "Deep,big.csv,kilo.csv"}};
  for (const Case& c : cases) {
    tree->SetFilter(c.filter);
    tree->SelectPath("C:\\Data");
    QTreeWidgetItem* data = tree->currentItem();
    ASSERT_EQ(TSHTreeView::NodePath(data), "C:\\Data");
    EXPECT_EQ(Captions(data), c.captions) << c.filter;
    // The oracle agrees on the names and their order.
    std::string expected;
    std::string listing = Python(ListingScript((this->c / "Data").string(), c.filter, true));
    for (size_t start = 0; start < listing.size();) {
      size_t end = listing.find('\n', start);
      std::string line = listing.substr(start, end - start);
      expected += (expected.empty() ? "" : ",") + line.substr(0, line.find('|'));
      start = end + 1;
    }
    EXPECT_EQ(Captions(data), expected) << c.filter;
  }
}

TEST_F(TreeViewTest, ExpandingReadsTheFolderAfresh) {
  tree->SetFilter("*");
  QTreeWidgetItem* drive = tree->Root()->child(0);
  ASSERT_TRUE(tree->ExpandNode(drive));
  EXPECT_EQ(Captions(drive), "apps,Data,root.iqt");
  drive->setExpanded(false);
  Write(c / "new.iqt", 1);
  // An expansion by the user reads the folder too.
  drive->setExpanded(true);
  EXPECT_EQ(Captions(drive), "apps,Data,new.iqt,root.iqt");
  // A folder that went away is not expanded.
  QTreeWidgetItem* apps = Child(drive, "apps");
  std::filesystem::remove(c / "apps");
  EXPECT_FALSE(tree->ExpandNode(apps));
  apps->setExpanded(true);
  EXPECT_FALSE(apps->isExpanded());
}

TEST_F(TreeViewTest, SelectPathStopsAtTheDeepestExistingNode) {
  tree->SelectPath("C:\\Data\\Deep\\Missing\\x");
  EXPECT_EQ(TSHTreeView::NodePath(tree->currentItem()), "C:\\Data\\Deep");
  EXPECT_EQ(tree->Directory(), "C:\\Data\\Deep");
  tree->SelectPath("c:\\data\\deep\\deeper");
  EXPECT_EQ(tree->Directory(), "C:\\Data\\Deep\\Deeper");
  tree->SelectPath("C:\\");
  EXPECT_EQ(tree->Directory(), "C:\\");
  EXPECT_EQ(tree->FileName(), "");
}

TEST_F(TreeViewTest, FileSelectionGivesItsNameAndFolder) {
  tree->SetFilter("iqt");
  tree->SelectPath("C:\\Data\\alpha.iqt");
  EXPECT_EQ(tree->FileName(), "alpha.iqt");
  EXPECT_EQ(tree->Directory(), "C:\\Data");
  tree->SelectPath("C:\\root.iqt");
  EXPECT_EQ(tree->FileName(), "root.iqt");
  EXPECT_EQ(tree->Directory(), "C:\\");
  tree->setCurrentItem(tree->Root());
  EXPECT_EQ(tree->Directory(), "");
}

class ListViewTest : public DriveTest {
 protected:
  void SetUp() override {
    DriveTest::SetUp();
    list = std::make_unique<TSHListView>(nullptr);
  }
  void TearDown() override {
    list.reset();
    DriveTest::TearDown();
  }

  std::string Rows() const {
    std::string rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
      QTreeWidgetItem* item = list->topLevelItem(i);
      rows += ui::ToLatin1(item->text(0)) + "|" + ui::ToLatin1(item->text(1)) + "|" + ui::ToLatin1(item->text(3)) + "\n";
    }
    return rows;
  }
  std::unique_ptr<TSHListView> list;
};

TEST_F(ListViewTest, ColumnsAndRowsAgainstTheOracle) {
  ASSERT_EQ(list->columnCount(), 4);
  QTreeWidgetItem* header = list->headerItem();
  EXPECT_EQ(header->text(0), "File name:");
  EXPECT_EQ(header->text(1), "Size");
  EXPECT_EQ(header->text(2), "Type");
  EXPECT_EQ(header->text(3), "Modified");
  EXPECT_EQ(list->Directory(), "");
  EXPECT_EQ(list->topLevelItemCount(), 0);

  list->SetDirectory("c:/data");
  EXPECT_EQ(list->Directory(), "C:\\Data");
  for (const char* filter : {"", "*", "iqt,csv", "iQt"}) {
    for (bool folders : {false, true}) {
      list->SetShowFolders(folders);
      list->SetFilter(filter);
      EXPECT_EQ(Rows(), Python(ListingScript((c / "Data").string(), filter, folders))) << filter << folders;
    }
  }
  list->SetFilter("*");
  list->SelectFileName("Trace.IQT");
  QTreeWidgetItem* trace = list->currentItem();
  ASSERT_NE(trace, nullptr);
  EXPECT_EQ(trace->text(1), "       1KB");
  EXPECT_EQ(trace->textAlignment(1) & Qt::AlignRight, Qt::AlignRight);
  EXPECT_EQ(list->FileName(), "Trace.IQT");
  list->SelectFileName("trace.iqt");  // names compare exactly
  EXPECT_EQ(list->FileName(), "Trace.IQT");
  list->SelectFileName("kilo.csv");
  EXPECT_EQ(list->currentItem()->text(1), "       2KB");
  EXPECT_FALSE(list->currentItem()->text(2).isEmpty());  // the type name
}

TEST_F(ListViewTest, FoldersOpenOnDoubleClickAndBadFoldersAreIgnored) {
  list->SetShowFolders(true);
  list->SetFilter("*");
  list->SetDirectory("C:\\");
  EXPECT_EQ(Rows().substr(0, 5), "apps|");
  list->SelectFileName("Data");
  Q_EMIT list->itemDoubleClicked(list->currentItem(), 0);
  EXPECT_EQ(list->Directory(), "C:\\Data");
  // A file is not opened.
  list->SelectFileName("notes.txt");
  Q_EMIT list->itemDoubleClicked(list->currentItem(), 0);
  EXPECT_EQ(list->Directory(), "C:\\Data");
  list->SetDirectory("C:\\Missing");
  list->SetDirectory("C:\\root.iqt");
  EXPECT_EQ(list->Directory(), "C:\\Data");
  // A shown folder that went away empties the list when read again.
  std::filesystem::remove_all(c / "Data");
  list->SetFilter("csv");
  EXPECT_EQ(list->topLevelItemCount(), 0);
}

}  // namespace
}  // namespace tavik::testing

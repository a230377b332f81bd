#include "filebrowser/unit_file.h"

#include <algorithm>

#include "filebrowser/drive_folders.h"

namespace tavik {
namespace {

constexpr int kDesignWidth = 279;
constexpr int kDesignHeight = 378;
constexpr int kTreeIndent = 19;

}  // namespace

TFormFile::TFormFile(ShellServices& shell) : TFloatingForm(shell) {
  setWindowTitle("FormFile");
  SetColor(ui::clBlack);
  SetFont(FormFont());
  SHTreeView1 = new TSHTreeView(this);
  SHTreeView1->setIndentation(kTreeIndent);
  SHTreeView1->Hide();
  SHListView1 = new TSHListView(this);
  SHListView1->Hide();
  OnResize = [this] { FormResize(); };
  SetClientSize(kDesignWidth, kDesignHeight);
}

void TFormFile::FormResize() {
  SHTreeView1->SetBounds(0, 0, ClientWidth(), ClientHeight());
  SHListView1->SetBounds(0, 0, ClientWidth(), ClientHeight());
}

void TFormFile::ShowBrowser() {
  SHTreeView1->Show();
  SHListView1->Hide();
}

void TFormFile::ShowSelector() {
  SHListView1->Show();
  SHTreeView1->Hide();
}

void TFormFile::BrowsePrev() {
  QTreeWidgetItem* node = SHTreeView1->currentItem();
  QTreeWidgetItem* target = node ? SHTreeView1->itemAbove(node) : SHTreeView1->Root();
  if (target) SHTreeView1->setCurrentItem(target);
}

void TFormFile::BrowseNext() {
  QTreeWidgetItem* node = SHTreeView1->currentItem();
  QTreeWidgetItem* target = node ? SHTreeView1->itemBelow(node) : SHTreeView1->Root();
  if (target) SHTreeView1->setCurrentItem(target);
}

void TFormFile::BrowseExpand() {
  QTreeWidgetItem* node = SHTreeView1->currentItem();
  if (node && files::CanEnter(SHTreeView1->Directory())) SHTreeView1->ExpandNode(node);
}

void TFormFile::BrowseCollapse() {
  QTreeWidgetItem* node = SHTreeView1->currentItem();
  if (!node || node == SHTreeView1->Root()) return;
  if (node->isExpanded())
    SHTreeView1->CollapseAll(node);
  else
    SHTreeView1->setCurrentItem(node->parent());
}

bool TFormFile::SetBrowserDirectory(const std::string& path) {
  if (!files::CanEnter(path)) return false;
  SHTreeView1->SelectPath(path);
  return true;
}

void TFormFile::SetBrowserFile(const std::string& path) {
  if (files::IsExistingFolder(files::ExtractFilePath(path))) SHTreeView1->SelectPath(path);
}

bool TFormFile::SetSelectorDirectory(const std::string& path) {
  if (!files::CanEnter(path)) return false;
  SHListView1->SetDirectory(path);
  return true;
}

void TFormFile::SelectRow(int step) {
  TSHListView* list = SHListView1;
  int count = list->topLevelItemCount();
  if (count == 0) return;
  QTreeWidgetItem* item = list->currentItem();
  int index = item ? std::clamp(list->indexOfTopLevelItem(item) + step, 0, count - 1) : 0;
  list->setCurrentItem(list->topLevelItem(index));
  int top = list->TopIndex();
  int lastVisible = top + list->VisibleRowCount() - 1;
  if (index < top) list->ScrollRows(index - top);
  else if (index > lastVisible) list->ScrollRows(index - lastVisible);
}

void TFormFile::SelectAbove() { SelectRow(-1); }
void TFormFile::SelectBelow() { SelectRow(1); }

}  // namespace tavik

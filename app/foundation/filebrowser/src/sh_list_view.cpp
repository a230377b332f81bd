#include "filebrowser/sh_list_view.h"

#include <QHeaderView>
#include <QScrollBar>

#include "browser_item.h"
#include "filebrowser/drive_folders.h"

namespace tavik {
namespace {

enum Column { kName, kSize, kType, kModified, kColumnCount };

}  // namespace

TSHListView::TSHListView(QWidget* parent) : QTreeWidget(parent), TControl(this) {
  setColumnCount(kColumnCount);
  setHeaderLabels({"File name:", "Size", "Type", "Modified"});
  headerItem()->setTextAlignment(kSize, Qt::AlignRight | Qt::AlignVCenter);
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  // The file form scrolls the selection into view by its own rule.
  setAutoScroll(false);
  connect(this, &QTreeWidget::itemDoubleClicked, this, [this] { OpenSelected(); });
  AdjustColumns();
}

void TSHListView::AdjustColumns() {
  for (int column = 0; column < kColumnCount; ++column) resizeColumnToContents(column);
}

void TSHListView::SetDirectory(const std::string& path) {
  if (!files::CanEnter(path)) return;
  std::optional<std::string> canonical = files::CanonicalDrivePath(path);
  if (!canonical) return;
  directory_ = *canonical;
  ReadFolder();
}

void TSHListView::ReadFolder() {
  clear();
  std::optional<std::vector<files::FolderItem>> items = files::ReadFolder(directory_, filter_, showFolders_);
  if (!items) return;
  setUpdatesEnabled(false);
  for (const files::FolderItem& entry : *items) {
    auto* item = new QTreeWidgetItem(this);
    item->setText(kName, ui::FromLatin1(entry.name));
    item->setIcon(kName, files::ItemIcon(icons_, entry.path, entry.folder));
    item->setData(kName, files::kPathRole, files::PathData(entry.path));
    item->setData(kName, files::kFolderRole, entry.folder);
    if (entry.size && entry.modified) {
      item->setText(kSize, ui::FromLatin1(files::SizeText(*entry.size)));
      item->setText(kModified, ui::FromLatin1(files::ModifiedText(*entry.modified)));
    }
    item->setTextAlignment(kSize, Qt::AlignRight | Qt::AlignVCenter);
    if (std::optional<std::string> host = files::HostPath(entry.path))
      item->setText(kType, types_.mimeTypeForFile(QString::fromLocal8Bit(host->c_str())).comment());
  }
  AdjustColumns();
  setUpdatesEnabled(true);
  doItemsLayout();
}

std::string TSHListView::FileName() const {
  QTreeWidgetItem* item = currentItem();
  return item ? ui::ToLatin1(item->text(kName)) : "";
}

void TSHListView::SelectFileName(const std::string& name) {
  QString caption = ui::FromLatin1(name);
  for (int i = 0; i < topLevelItemCount(); ++i) {
    if (topLevelItem(i)->text(kName) == caption) {
      setCurrentItem(topLevelItem(i));
      return;
    }
  }
}

void TSHListView::SetFilter(const std::string& filter) {
  filter_ = filter;
  ReadFolder();
}

void TSHListView::SetShowFolders(bool show) {
  if (show == showFolders_) return;
  showFolders_ = show;
  SetDirectory(directory_);
}

void TSHListView::OpenSelected() {
  QTreeWidgetItem* item = currentItem();
  if (!item || !item->data(kName, files::kFolderRole).toBool()) return;
  SetDirectory(files::PathOf(item->data(kName, files::kPathRole)));
}

int TSHListView::TopIndex() const { return verticalScrollBar()->value(); }

int TSHListView::VisibleRowCount() const {
  int row = sizeHintForRow(0);
  return row > 0 ? viewport()->height() / row : 0;
}

void TSHListView::ScrollRows(int rows) { verticalScrollBar()->setValue(verticalScrollBar()->value() + rows); }

}  // namespace tavik

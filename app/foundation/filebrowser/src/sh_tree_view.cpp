#include "filebrowser/sh_tree_view.h"

#include <algorithm>

#include "browser_item.h"
#include "filebrowser/drive_folders.h"
#include "tavik/text_helpers.h"

namespace tavik {
namespace {

constexpr const char* kRootCaption = "Computer";

QTreeWidgetItem* NewNode(QTreeWidgetItem* parent, const std::string& caption, const std::string& path, bool folder,
                         bool hasChildren, const QIcon& icon) {
  auto* node = new QTreeWidgetItem(parent);
  node->setText(0, ui::FromLatin1(caption));
  node->setData(0, files::kPathRole, files::PathData(path));
  node->setData(0, files::kFolderRole, folder);
  node->setIcon(0, icon);
  node->setChildIndicatorPolicy(hasChildren ? QTreeWidgetItem::ShowIndicator
                                            : QTreeWidgetItem::DontShowIndicatorWhenChildless);
  return node;
}

// Path components separated by "\" (or "/").
std::string CutComponent(std::string& path) {
  size_t separator = path.find_first_of("\\/");
  std::string component = path.substr(0, separator);
  path = separator == std::string::npos ? "" : path.substr(separator + 1);
  return component;
}

}  // namespace

TSHTreeView::TSHTreeView(QWidget* parent) : QTreeWidget(parent), TControl(this) {
  setHeaderHidden(true);
  setColumnCount(1);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setFocusPolicy(Qt::StrongFocus);
  connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* node) { NodeExpanded(node); });
  Rebuild();
}

std::string TSHTreeView::NodePath(const QTreeWidgetItem* node) {
  return node ? files::PathOf(node->data(0, files::kPathRole)) : "";
}

bool TSHTreeView::IsFolder(const QTreeWidgetItem* node) { return node && node->data(0, files::kFolderRole).toBool(); }

void TSHTreeView::Rebuild() {
  clear();
  QTreeWidgetItem* root = NewNode(nullptr, kRootCaption, "", true, true, icons_.icon(QFileIconProvider::Computer));
  addTopLevelItem(root);
  for (const std::string& drive : files::DriveRootPaths()) {
    bool hasFolders = false;
    if (std::optional<std::vector<files::FolderItem>> items = files::ReadFolder(drive, "", true))
      hasFolders = !items->empty();
    NewNode(root, drive.substr(0, 2), drive, true, hasFolders, icons_.icon(QFileIconProvider::Drive));
  }
  expanding_ = true;
  root->setExpanded(true);
  expanding_ = false;
}

bool TSHTreeView::FillChildren(QTreeWidgetItem* node) {
  std::optional<std::vector<files::FolderItem>> items = files::ReadFolder(NodePath(node), filter_, true);
  if (!items) return false;
  for (QTreeWidgetItem* child : node->takeChildren()) delete child;
  for (const files::FolderItem& item : *items)
    NewNode(node, item.name, item.path, item.folder, item.hasSubFolders,
            files::ItemIcon(icons_, item.path, item.folder));
  return true;
}

bool TSHTreeView::ExpandNode(QTreeWidgetItem* node) {
  if (!node) return false;
  if (node != Root()) {
    if (!IsFolder(node) || !FillChildren(node)) return false;
  }
  expanding_ = true;
  node->setExpanded(true);
  expanding_ = false;
  return true;
}

void TSHTreeView::NodeExpanded(QTreeWidgetItem* node) {
  // An expansion by the user: the folder is read afresh, or the expansion is
  // taken back when it cannot be read.
  if (expanding_ || node == Root()) return;
  expanding_ = true;
  if (!IsFolder(node) || !FillChildren(node)) node->setExpanded(false);
  expanding_ = false;
}

void TSHTreeView::CollapseAll(QTreeWidgetItem* node) {
  for (int i = 0; i < node->childCount(); ++i) CollapseAll(node->child(i));
  node->setExpanded(false);
}

std::string TSHTreeView::FileName() const {
  QTreeWidgetItem* node = currentItem();
  if (!node || IsFolder(node)) return "";
  return ui::ToLatin1(node->text(0));
}

std::string TSHTreeView::Directory() const {
  QTreeWidgetItem* node = currentItem();
  if (!node) return "";
  std::string path = NodePath(node);
  if (path.empty() || IsFolder(node)) return path;
  return files::FolderOfFile(path);
}

void TSHTreeView::SelectPath(const std::string& path) {
  QTreeWidgetItem* current = Root();
  if (!current) return;
  ExpandNode(current);
  std::string rest = path;
  std::string prefix;
  while (!rest.empty()) {
    prefix += CutComponent(rest) + "\\";
    QTreeWidgetItem* match = nullptr;
    for (int i = 0; i < current->childCount() && !match; ++i) {
      std::string childPath = NodePath(current->child(i));
      if (SameText(childPath, prefix) || SameText(childPath + "\\", prefix)) match = current->child(i);
    }
    if (!match) return;
    setCurrentItem(match);
    ExpandNode(match);
    current = match;
  }
}

}  // namespace tavik

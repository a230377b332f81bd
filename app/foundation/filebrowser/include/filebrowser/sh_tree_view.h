#pragma once

// The folder tree of the file form: a root "Computer" over the drives whose
// roots exist ("C:", "D:" ...), below them the folders and the files that
// pass the filter, folders first, then names without regard to case. A
// folder's children are read afresh every time it is expanded.

#include <string>

#include <QFileIconProvider>
#include <QTreeWidget>

#include "widgets/control.h"

namespace tavik {

class TSHTreeView : public QTreeWidget, public ui::TControl {
 public:
  explicit TSHTreeView(QWidget* parent);

  // The selected node's text when it is a file, else empty.
  std::string FileName() const;
  // The selected node's path; for a file its folder (without a trailing "\"
  // except at a drive root); empty without a selection or for the root.
  std::string Directory() const;
  // Selects the node of a "\"-separated path, expanding the way; stops at
  // the deepest node that exists.
  void SelectPath(const std::string& path);
  const std::string& Filter() const { return filter_; }
  // Takes effect for folders read afterwards.
  void SetFilter(const std::string& filter) { filter_ = filter; }
  // Reads the tree afresh from the drives.
  void Rebuild();

  // Reads a folder node's children afresh and expands it one level; false
  // (nothing changed) when its folder cannot be read. The root is only
  // expanded.
  bool ExpandNode(QTreeWidgetItem* node);
  // Collapses a node and all nodes below it.
  void CollapseAll(QTreeWidgetItem* node);

  QTreeWidgetItem* Root() const { return topLevelItem(0); }
  // The drive path of a node ("C:\" for a drive, "" for the root).
  static std::string NodePath(const QTreeWidgetItem* node);
  static bool IsFolder(const QTreeWidgetItem* node);

 private:
  bool FillChildren(QTreeWidgetItem* node);
  void NodeExpanded(QTreeWidgetItem* node);

  std::string filter_;
  QFileIconProvider icons_;
  bool expanding_ = false;
};

}  // namespace tavik

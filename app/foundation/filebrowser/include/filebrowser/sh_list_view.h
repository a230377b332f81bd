#pragma once

// The file list of the file form: the files of one folder that pass the
// filter (and its sub-folders when asked for), in four columns "File name:",
// "Size", "Type" and "Modified", folders first, then names without regard to
// case. Double-clicking a folder opens it.

#include <string>

#include <QFileIconProvider>
#include <QMimeDatabase>
#include <QTreeWidget>

#include "widgets/control.h"

namespace tavik {

class TSHListView : public QTreeWidget, public ui::TControl {
 public:
  explicit TSHListView(QWidget* parent);

  // The folder shown ("" before one was).
  const std::string& Directory() const { return directory_; }
  // Shows the folder when it exists and can be read; otherwise nothing.
  void SetDirectory(const std::string& path);
  // The selected item's name, empty without a selection.
  std::string FileName() const;
  // Selects the first item whose name is exactly name.
  void SelectFileName(const std::string& name);
  const std::string& Filter() const { return filter_; }
  // Sets the filter and reads the folder again.
  void SetFilter(const std::string& filter);
  bool ShowFolders() const { return showFolders_; }
  void SetShowFolders(bool show);
  // Opens the selected item when it is a folder.
  void OpenSelected();

  // The top visible row and the number of rows that are fully visible.
  int TopIndex() const;
  int VisibleRowCount() const;
  // Scrolls by a number of rows (negative: up).
  void ScrollRows(int rows);

 private:
  // Reads the current folder again; an unreadable one empties the list.
  void ReadFolder();
  void AdjustColumns();

  std::string directory_;
  std::string filter_;
  bool showFolders_ = false;
  QFileIconProvider icons_;
  QMimeDatabase types_;
};

}  // namespace tavik

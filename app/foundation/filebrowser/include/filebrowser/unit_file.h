#pragma once

// The file form: a borderless window in which the scripts let the user pick
// a folder in a folder tree (the browser) or a file in the file list of one
// folder (the selector), one of them shown at a time. It raises no script
// events; the scripts move the selection and read it back.

#include <string>

#include "filebrowser/sh_list_view.h"
#include "filebrowser/sh_tree_view.h"
#include "forms/floating_form.h"

namespace tavik {

class TFormFile : public TFloatingForm {
 public:
  explicit TFormFile(ShellServices& shell);

  void ShowBrowser();
  // The visible node above / below the selection (the first node without one).
  void BrowsePrev();
  void BrowseNext();
  // Expands the selected folder when it can be entered.
  void BrowseExpand();
  // Collapses the selected node with all below it when it is expanded, else
  // selects its parent; nothing for the root or without a selection.
  void BrowseCollapse();
  void SetBrowserFilter(const std::string& filter) { SHTreeView1->SetFilter(filter); }
  std::string GetBrowserDirectory() const { return SHTreeView1->Directory(); }
  // Selects the folder when it can be entered; false otherwise (nothing changes).
  bool SetBrowserDirectory(const std::string& path);
  std::string GetBrowserFile() const { return SHTreeView1->FileName(); }
  // Selects the file when its folder exists.
  void SetBrowserFile(const std::string& path);
  void RefreshBrowser() { SHTreeView1->Rebuild(); }

  void ShowSelector();
  // The item above / below the selection (the first without one), scrolled
  // into view.
  void SelectAbove();
  void SelectBelow();
  void SetSelectorFilter(const std::string& filter) { SHListView1->SetFilter(filter); }
  std::string GetSelectorDirectory() const { return SHListView1->Directory(); }
  // Shows the folder when it can be entered; false otherwise (nothing changes).
  bool SetSelectorDirectory(const std::string& path);
  std::string GetSelectorFile() const { return SHListView1->FileName(); }
  void SetSelectorFile(const std::string& name) { SHListView1->SelectFileName(name); }
  void SetFolderVisible(bool visible) { SHListView1->SetShowFolders(visible); }

  TSHTreeView* SHTreeView1;
  TSHListView* SHListView1;

 private:
  void FormResize();
  // Selects the list row at index, or the first row when nothing is selected.
  void SelectRow(int step);
};

}  // namespace tavik

#pragma once

// TFormMenu: the borderless window that holds the soft-key menu and connects
// it to the scripts. A bound script object answers the menu's value reads and
// writes and hears its page changes; clicks on the soft keys and the title
// cell go to the main window as key events; the knob display and the letter
// case show on the status and entry line.

#include <cstdint>
#include <string>

#include "forms/floating_form.h"
#include "forms/unit_input.h"
#include "menu/menu_widget.h"
#include "forms/glue_binding.h"
#include "scripting/shell_services.h"

namespace tavik {

class TFormMenu : public TFloatingForm, public MenuFormAccess {
 public:
  // statusLine shows the knob display and the letter case (may be null); it
  // must outlive the form.
  TFormMenu(ShellServices& shell, TFormInput* statusLine);
  ~TFormMenu() override;

  // Binds the menu's events to the script object the expression denotes;
  // always 0.
  int32_t Bind(const std::string& objectExpression);
  // Releases the bound functions; always 0.
  int32_t Unbind();

  // What the interpreter core and the automation interface use.
  int GetMenuValue(const std::string& name, std::string& value) override;
  int SetMenuValue(const std::string& name, const std::string& value) override;
  void SetPanelLockDisplay(bool locked) override;
  void UpdateRelativeBounds() override { TFloatingForm::UpdateRelativeBounds(); }
  void Repaint() override { repaint(); }
  void DisposeLater() override { deleteLater(); }

  // True while one of the bound script functions runs (a value read or
  // write, a page change): the form must not go before it has returned.
  bool InScriptCallback() const { return scriptCallbacks_ > 0; }

  TTavikMenuWidget* TavikMenu1;

  // The menu's event handlers.
  void TavikMenu1GetValue(TTavikMenu& sender, const std::string& name, std::string& value, int32_t& errorCode);
  void TavikMenu1SetValue(TTavikMenu& sender, const std::string& name, const std::string& value,
                          int32_t& errorCode);
  void TavikMenu1PageChanging(TTavikMenu& sender, const std::string& oldPage, const std::string& newPage);
  void TavikMenu1PageChange(TTavikMenu& sender, const std::string& oldPage, const std::string& newPage);
  void TavikMenu1KnobChange(TTavikMenu& sender, const std::string& titleStr, const std::string& unitStr,
                            const std::string& valueStr, const std::string& valueStr1,
                            const std::string& valueStr2);
  void TavikMenu1CancelClick(TTavikMenu& sender);
  void TavikMenu1SoftkeyClick(TTavikMenu& sender, int32_t btn);
  void TavikMenu1AbcChange(TTavikMenu& sender, const std::string& abc);

 private:
  void PostKeyEvent(int32_t code);
  void CallPageEvent(PyObject* callable, const std::string& oldPage, const std::string& newPage);

  // Counts the script calls under way for their duration.
  struct ScriptCallback {
    explicit ScriptCallback(int& count) : count_(count) { ++count_; }
    ~ScriptCallback() { --count_; }
    int& count_;
  };

  TFormInput* statusLine_;
  GlueBinding glue_;
  int scriptCallbacks_ = 0;
};

}  // namespace tavik

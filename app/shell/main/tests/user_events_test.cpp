#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <stdexcept>

#include "fake_shell.h"
#include "forms/unit_input.h"
#include "forms/unit_view.h"
#include "readout/unit_readout.h"
#include "shell/app_shell.h"
#include "shell/main_window.h"
#include "shell_fixture.h"
#include "tavik/key_codes.h"

namespace tavik::testing {
namespace {

class ShellEvents : public MainApplicationTest {};

TEST_F(ShellEvents, StartUpRunsTheScriptsInOrderAndShowsTheMainWindow) {
  EXPECT_EQ(Calls(), "[('StartUp',), ('InitStartUp',)]");
  EXPECT_TRUE(Main().isVisible());
  EXPECT_NE(app->DataModule().Forms().MenuForm(), nullptr);
  EXPECT_EQ(Eval(app->DataModule(), "__import__('measexe').KEY_ESC_HELP"), "1003");
  EXPECT_EQ(app->Shell().MainWindowHandle(), Main().Handle());
}

TEST_F(ShellEvents, EscapeWithoutKeyboardModeIsTheKeyThenHelp) {
  ClearCalls();
  Main().SetKeyboardEventMode(false);
  Key(KEY_ESC);
  Pump();
  EXPECT_EQ(Calls(), "[('KeyEvent', 311), ('KeyEvent', 1003)]");
}

TEST_F(ShellEvents, EscapeInKeyboardModeIsHelpFirstThenTheSynthesizedEscape) {
  ClearCalls();
  Key(KEY_ESC);
  Pump();
  EXPECT_EQ(Calls(), "[('KeyEvent', 1003), ('KeyEvent', 311)]");
  // Return in keyboard mode arrives once, as the synthesized keystroke.
  ClearCalls();
  Key(KEY_ENT);
  Pump();
  EXPECT_EQ(Calls(), "[('KeyEvent', 272)]");
}

TEST_F(ShellEvents, AFocusedWidgetGetsTheSynthesizedKeystroke) {
  QLineEdit edit;
  edit.show();
  edit.activateWindow();
  edit.setFocus();
  Pump();
  if (QApplication::focusWidget() != &edit) GTEST_SKIP() << "this platform gives no widget the focus";
  ClearCalls();
  Key(KEY_ESC);
  Pump();
  EXPECT_EQ(Calls(), "[('KeyEvent', 1003), ('KeyEvent', 311)]");
  // The keyboard's own Return reaches the scripts as ENT.
  ClearCalls();
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(&edit, &press);
  EXPECT_EQ(Calls(), "[('KeyEvent', 272)]");
}

TEST_F(ShellEvents, ADialogInFrontGetsTheFrontPanelsReturnAndEscape) {
  QDialog dialog;
  QLineEdit edit(&dialog);
  QPushButton ok("OK", &dialog);
  ok.setDefault(true);
  QObject::connect(&ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  dialog.setModal(true);
  dialog.show();
  dialog.activateWindow();
  edit.setFocus();
  Pump();
  if (QApplication::focusWidget() != &edit) GTEST_SKIP() << "this platform gives no widget the focus";
  ClearCalls();
  Key(KEY_ENT);
  Pump();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(Calls(), "[]");

  dialog.show();
  dialog.activateWindow();
  edit.setFocus();
  Pump();
  Key(KEY_ESC);
  Pump();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(Calls(), "[('KeyEvent', 1003)]");  // the help request still follows
}

TEST_F(ShellEvents, DirectCodesGiveThePlainKeyWhateverTheMode) {
  ClearCalls();
  Key(KEY_ENT_DIRECT);
  Key(KEY_ESC_DIRECT);
  Pump();
  EXPECT_EQ(Calls(), "[('KeyEvent', 272), ('KeyEvent', 311)]");
  Main().SetKeyboardEventMode(false);
  ClearCalls();
  Key(KEY_ENT);
  Pump();
  EXPECT_EQ(Calls(), "[('KeyEvent', 272)]");
}

TEST_F(ShellEvents, ALockedPanelPassesOnlyBackspaceWhichUnlocks) {
  Main().SetKeyboardEventMode(false);
  app->DataModule().SetPanelLockState(true);
  ClearCalls();
  Key(KEY_ENT);
  Key(KEY_1);
  Key(KEY_BS);
  Key(KEY_2);
  Pump();
  EXPECT_EQ(Calls(), "[('KeyEvent', 243)]");
  EXPECT_FALSE(app->Shell().PanelLock());
}

TEST_F(ShellEvents, KnobStepsThatPiledUpAreDroppedAndCarryTheAcceleration) {
  ClearCalls();
  Post(win::WM_USER + 1, kEventClassKey, KnobCode(KEY_SCROLL_UP, 3));
  for (int i = 0; i < 4; ++i) Post(win::WM_USER + 1, kEventClassKey, KEY_SCROLL_DOWN);
  Pump();
  EXPECT_EQ(Calls(), "[('KeyEvent', " + std::to_string((3 << 16) + 222) + ")]");
  EXPECT_EQ(win::QueuedMessageCount(Main().Handle()), 0u);
}

TEST_F(ShellEvents, ModeMacroAndRemoteClassesCallTheirScripts) {
  ClearCalls();
  Post(win::WM_USER + 2, kEventClassMode, 5);
  Post(win::WM_USER + 3, kEventClassMacro, 6);
  Post(win::WM_USER + 4, kEventClassRemote, 7);
  Post(win::WM_USER + 5, kEventClassRemoteUsb, 8);
  Post(win::WM_USER, 99, 1);  // an unknown class does nothing
  Pump();
  EXPECT_EQ(Calls(), "[('ModeUserEvent', 5), ('MacroUserEvent', 6), ('RemoteUserEvent', 7), "
                     "('RemoteUsbUserEvent', 8)]");
}

TEST_F(ShellEvents, ARedErrorIsHiddenByTheNextKey) {
  Line().LabelStatus->SetCaption("Sweeping");
  app->DataModule().ShowPythonError("boom");
  Pump();
  EXPECT_TRUE(Line().PanelError->Visible());
  EXPECT_EQ(Line().PanelError->Caption(), " boom ");
  EXPECT_EQ(Line().PanelError->Color(), ui::clRed);
  EXPECT_FALSE(Line().LabelStatus->Visible());
  // Hiding only a blue message leaves the red error.
  app->DataModule().HideNormalMessage();
  Pump();
  EXPECT_TRUE(Line().PanelError->Visible());
  ClearCalls();
  Key(KEY_1);
  Pump();
  EXPECT_FALSE(Line().PanelError->Visible());
  EXPECT_TRUE(Line().LabelStatus->Visible());
  EXPECT_EQ(Calls(), "[('KeyEvent', 233)]");
  // A key code 0 clears the line without a script call.
  app->DataModule().ShowNormalMessage("note");
  Pump();
  EXPECT_EQ(Line().PanelError->Color(), ui::clBlue);
  ClearCalls();
  Key(0);
  Pump();
  EXPECT_FALSE(Line().PanelError->Visible());
  EXPECT_EQ(Calls(), "[]");
}

TEST_F(ShellEvents, BlueMessagesHideWithEitherRequestRedOnlyWithTheFirst) {
  app->DataModule().ShowNormalMessage("note");
  app->DataModule().HideNormalMessage();
  Pump();
  EXPECT_FALSE(Line().PanelError->Visible());
  app->DataModule().ShowPythonError("bad");
  app->DataModule().HideErrorMessage();
  Pump();
  EXPECT_FALSE(Line().PanelError->Visible());
  EXPECT_TRUE(Line().LabelModeMeasure->Visible());  // the status label has no caption
}

TEST_F(ShellEvents, ScriptOutputGoesToTheFirstWritableReadout) {
  TFormReadout readOnly(app->Shell(), &Main().Palette());
  TFormReadout writable(app->Shell(), &Main().Palette());
  readOnly.TavikReadout1->SetReadOnly(true);
  writable.TavikReadout1->SetReadOnly(false);
  app->DataModule().Forms().SetForm(16, &readOnly);
  app->DataModule().Forms().SetForm(17, &writable);
  Exec(app->DataModule(), {"print('hello')"});
  Pump();
  EXPECT_EQ(readOnly.TavikReadout1->GetText(), "");
  EXPECT_NE(writable.TavikReadout1->GetText().find("hello"), std::string::npos);
  // Without a writable readout the output is dropped.
  app->DataModule().Forms().SetForm(17, nullptr);
  Exec(app->DataModule(), {"print('lost')"});
  Pump();
  EXPECT_EQ(readOnly.TavikReadout1->GetText(), "");
  app->DataModule().Forms().Clear();
}

TEST_F(ShellEvents, AMovedMainWindowTakesTheFloatingFormsAlong) {
  FakeForm follower;
  app->DataModule().Forms().SetForm(6, &follower);
  Main().move(Main().x() + 40, Main().y() + 30);
  Pump();
  EXPECT_GE(follower.updates, 1);
  app->DataModule().Forms().Clear();
}

TEST_F(ShellEvents, APaletteChangeRedrawsTheNotesOfTheViews) {
  Exec(app->DataModule(), {"class Notes:", "  def __init__(self):", "    self.calls = 0",
                           "  def OnDrawNotes(self, Width, Height, BitmapCanvas):", "    self.calls += 1",
                           "notes = Notes()"});
  TFormView view(app->Shell(), &Main().Palette());
  view.SetTag(6);
  ASSERT_EQ(view.Bind("notes"), 0);
  view.SetNotesPixelAlign(1, "Left", 40);  // shows the notes area and draws it once
  app->DataModule().Forms().SetForm(6, &view);
  ASSERT_EQ(Eval(app->DataModule(), "notes.calls"), "1");
  const QPalette before = QApplication::palette();
  QApplication::setPalette(QPalette(Qt::darkCyan));
  Pump();
  EXPECT_EQ(Eval(app->DataModule(), "notes.calls"), "2");
  QApplication::setPalette(before);
  Pump();
  app->DataModule().Forms().Clear();
  view.Unbind();
}

// A main window whose own status display fails.
class FailingMainWindow : public TForm1 {
 public:
  using TForm1::TForm1;

 protected:
  void UpdateAcquisitionProgress(uint32_t) override { throw std::runtime_error("status display failed"); }
};

TEST(ShellEventFailures, AFailureOfTheMainWindowGivesMinus250AndShowsTheTextInRed) {
  TestApplication();
  ScriptRoot root;
  AppShell shell(root.ProgramFolder(), root.ProgramFolder() + "/../");
  FailingMainWindow main(shell);
  TFormInput line(shell);
  shell.SetStatusLine(&line);
  auto module = std::make_unique<TDataModulePython>(shell);
  UserEvent status{win::WM_USER, kEventClassStatus, 0x200005, 0};
  EXPECT_EQ(main.SafeDispatchUserEvent(status), kEventHandlingFailed);
  EXPECT_EQ(shell.ErrorText(), "status display failed");
  // The next message is handled normally: it shows the error.
  EXPECT_EQ(win::QueuedMessageCount(main.Handle()), 1u);
  win::DispatchMessages();
  EXPECT_EQ(main.LastResult(), 0);
  EXPECT_TRUE(line.PanelError->Visible());
  EXPECT_EQ(line.PanelError->Caption(), " status display failed ");
  module.reset();
  shell.SetStatusLine(nullptr);
}

}  // namespace
}  // namespace tavik::testing

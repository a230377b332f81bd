// The application modules as the started application offers them: their
// calls reach the real main window and forms.

#include "filebrowser/unit_file.h"
#include "menu/unit_menu.h"
#include "readout/unit_readout.h"
#include "shell/automation_server.h"
#include "shell_fixture.h"
#include "win/named_pipe.h"
#include "win/window.h"

namespace tavik::testing {
namespace {

class ModuleWiringTest : public MainApplicationTest {
 protected:
  void Run(const std::vector<std::string>& lines) {
    std::vector<std::string> all = {"import measexe, measMenu"};
    all.insert(all.end(), lines.begin(), lines.end());
    Exec(app->DataModule(), all);
  }
};

// Looks again, at most 60 s, until the close query gives the answer: the
// server's threads count the connections on their own time. The bound only
// matters when the test fails; a loaded machine can hold those threads back
// for seconds. Each look gives the processor away for a moment so the
// server's threads get to run.
bool CloseQueryBecomes(TForm1& main, bool answer) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (main.FormCloseQuery() != answer) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

TEST_F(ModuleWiringTest, ClosingWaitsForTheAutomationClientsOfThisBuild) {
  auto client = win::NamedPipe::Connect(AutomationServer::PipeName("mzr400a"), 5000);
  ASSERT_NE(client, nullptr);
  ASSERT_TRUE(CloseQueryBecomes(Main(), false));
  EXPECT_EQ(app->Shell().ErrorText(), "One object is currently dependent upon this COM server");
  client.reset();
  EXPECT_TRUE(CloseQueryBecomes(Main(), true));
}

TEST_F(ModuleWiringTest, ProductNamesTheMainWindow) {
  Run({"measexe.SetProduct('MZR400A,Norvale')"});
  EXPECT_EQ(Main().windowTitle().toStdString(), "MZR400A");
  EXPECT_EQ(win::FindWindow("MZR400A"), Main().Handle());
  EXPECT_EQ(Main().LabelProduct->Caption(), "MZR 400A");
}

TEST_F(ModuleWiringTest, BehavioursProgressAndStatusReachTheMainWindow) {
  Run({"measexe.UseLUX(1)", "measexe.UseLUXFrontPanel(1)", "measexe.UseKeyboardEvent(0)",
       "measexe.SetThermometryEnable(0)", "measexe.SetProgressBar(2, 140, 1, 'Analysis')",
       "measexe.SetProgressBar(1, 30)"});
  EXPECT_TRUE(Main().LuxMode());
  EXPECT_TRUE(Main().LuxFrontPanel());
  EXPECT_FALSE(Main().KeyboardEventMode());
  EXPECT_FALSE(Main().Thermometry());
  EXPECT_EQ(Main().RequestedAnalysisPercent(), 100);
  EXPECT_EQ(Main().RequestedAcquisitionPercent(), 30);
  EXPECT_EQ(Eval(app->DataModule(), "__import__('measexe').GetProperty()['InstallPath']"),
            Main().InstallationRoot());
}

TEST_F(ModuleWiringTest, TitleBoundsTakeTheWidth) {
  Run({"measexe.SetTitleBounds(0, 0, 700, 40)"});
  EXPECT_EQ(Main().Width(), 700);
}

TEST_F(ModuleWiringTest, MenuBusyAlsoMarksTheMainWindow) {
  Run({"measMenu.Create(0, 0, 0, 0)", "measMenu.SetBusy(1)"});
  EXPECT_TRUE(Main().Busy());
  Run({"measMenu.SetBusy(0)"});
  EXPECT_FALSE(Main().Busy());
}

TEST_F(ModuleWiringTest, PrintReachesTheFirstWritableReadout) {
  Run({"import measReadout", "measReadout.Create(16, 0, 0, 0, 0)", "measReadout.Create(17, 0, 0, 0, 0)",
       "measReadout.SetReadOnly(17, 0)", "print('hello')"});
  Pump();
  FormTable& forms = app->DataModule().Forms();
  EXPECT_NE(forms.FormAs<TFormReadout>(17)->TavikReadout1->GetText().find("hello"), std::string::npos);
  EXPECT_EQ(forms.FormAs<TFormReadout>(16)->TavikReadout1->GetText(), "");
}

TEST_F(ModuleWiringTest, TheScriptsFileFormIsObjectTwentySix) {
  Run({"import measFile", "measFile.Create(0, 0, 200, 100)"});
  auto* form = dynamic_cast<TFormFile*>(app->DataModule().Forms().FileForm());
  ASSERT_NE(form, nullptr);
  EXPECT_FALSE(form->isVisible());
  Run({"measexe.SetWindowVisible(26, 1)"});
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(Eval(app->DataModule(), "__import__('measexe').GetWindowVisible(26)"), "1");
}

TEST_F(ModuleWiringTest, TextViewsAreOffered) {
  Run({"import measText", "measText.Create(6, 0, 0, 0, 0)", "measText.SetReadOnly(6, 0)",
       "measText.SetText(6, 'abc')"});
  EXPECT_EQ(Eval(app->DataModule(), "__import__('measText').GetText(6)"), "abc");
}

}  // namespace
}  // namespace tavik::testing

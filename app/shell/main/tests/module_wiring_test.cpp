// measexe and measMenu as the started application offers them: their
// calls reach the real main window.

#include "menu/unit_menu.h"
#include "shell_fixture.h"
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

}  // namespace
}  // namespace tavik::testing

#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include "forms/unit_input.h"
#include "forms/unit_view.h"
#include "main_window_fake.h"
#include "readout/unit_readout.h"

namespace tavik::testing {
namespace {

using MeasexeTest = ModuleTest;

constexpr win::UINT kUser = win::WM_USER;

TEST_F(MeasexeTest, EveryRowSitsAtItsPlaceOfTheFullTable) {
  std::vector<std::string> expected(MeasexeFunctionOrder().begin(), MeasexeFunctionOrder().end());
  ASSERT_EQ(expected.size(), 72u);
  std::string list = "[";
  for (const std::string& name : expected) list += (list.size() > 1 ? ", '" : "'") + name + "'";
  list += "]";
  EXPECT_EQ(Eval("[n for n in vars(measexe) if callable(getattr(measexe, n)) and n != 'error']"), list);
  EXPECT_EQ(Eval("all(getattr(measexe, n).__doc__ == n for n in " + list + ")"), "True");
  EXPECT_EQ(modules.measexe.FilledCount(), 72u);
}

TEST_F(MeasexeTest, GpibCallsFailWithoutTheLibrary) {
  EXPECT_EQ(Eval("measexe.GetGPIBRWTimeOut()"), "9");
  EXPECT_EQ(Eval("(measexe.InitiateGPIB(), measexe.SendGPIBCommand(5, b'*RST'), measexe.SendGPIBQuery(5, '*IDN?'), "
                 "measexe.GetGPIBSpr(5), measexe.TerminateGPIB())"),
            "(-1, -1, (-1, b''), -1, None)");
  const std::string error = Eval("(lambda: measexe.SetGPIBRWTimeOut(18))()");
  EXPECT_NE(error.find("ValueError"), std::string::npos) << error;
  Exec({"measexe.SetGPIBRWTimeOut(13)"});
  EXPECT_EQ(Eval("measexe.GetGPIBRWTimeOut()"), "13");
  EXPECT_NE(Eval("(lambda: measexe.SendGPIBQuery(5))()").find("SendGPIBQuery"), std::string::npos);
}

TEST_F(MeasexeTest, ServerThatCannotStartLeavesTheStateIdle) {
  // The test installation has no server program.
  Exec({"measexe.StartGPIBParser(5, measexe.GPIB_CONNECT_MODE_VIRTUAL)"});
  ASSERT_TRUE(module->Launcher().WaitIdle(std::chrono::seconds(10)));
  EXPECT_EQ(Eval("measexe.GetGPIBParserState()"), "0");
  Exec({"measexe.TerminateGPIBParser()"});
  EXPECT_EQ(module->Launcher().Address(), 5);
  EXPECT_EQ(module->Launcher().Mode(), 2);
}

TEST_F(MeasexeTest, ArgumentErrorsNameTheFunction) {
  for (const char* call : {"measexe.SetProduct()", "measexe.SetProgressBar(1)", "measexe.PostEvent()",
                           "measexe.OpenDialog('a')", "measexe.SetTitleBounds(1, 2, 3)"}) {
    const std::string name = std::string(call).substr(8, std::string(call).find('(') - 8);
    const std::string error = Eval(std::string("(lambda: ") + call + ")()");
    EXPECT_NE(error.find("TypeError"), std::string::npos) << call << " " << error;
    EXPECT_NE(error.find(name), std::string::npos) << call << " " << error;
  }
}

TEST_F(MeasexeTest, ProductTitleIsTheTextBeforeTheFirstComma) {
  Exec({"measexe.SetProduct('MZR400A,Norvale,2')"});
  EXPECT_EQ(shell.caption, "MZR400A");
  EXPECT_EQ(shell.productLabel, "MZR 400A");
  Exec({"measexe.SetProduct('')"});
  EXPECT_EQ(shell.caption, "");
  EXPECT_EQ(shell.productLabel, "");
}

TEST_F(MeasexeTest, FlagsReachTheMainWindow) {
  Exec({"measexe.UseLUX(5)", "measexe.UseLUXFrontPanel(1)", "measexe.UseKeyboardEvent(0)",
        "measexe.SetThermometryEnable(0)"});
  EXPECT_TRUE(shell.luxMode);
  EXPECT_TRUE(shell.luxFrontPanel);
  EXPECT_FALSE(shell.keyboardEvents);
  EXPECT_FALSE(shell.thermometry);
}

TEST_F(MeasexeTest, HardwareVersionHintOnlyOutsideInstrumentMode) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  QCursor::setPos(5, 5);
  Exec({"measexe.SetHWVersion('0.0')"});
  EXPECT_EQ(shell.Read(shell.messageText), "Click the logo of Norvale to display a front panel overlay.");
  EXPECT_EQ(TakeQueued(), (std::vector<QueuedMessage>{{kUser, kEventClassMessageLine, kShowMessageText}}));

  shell.messageText.clear();
  shell.instrumentMode = true;
  Exec({"measexe.SetHWVersion('0.0')", "measexe.SetHWVersion('1.2')"});
  EXPECT_EQ(shell.Read(shell.messageText), "");
  EXPECT_TRUE(TakeQueued().empty());
}

TEST_F(MeasexeTest, PropertiesAreFourTexts) {
  EXPECT_EQ(Eval("sorted(measexe.GetProperty().items())"),
            "[('InstallPath', 'C:\\\\Tavik\\\\'), ('PersonalPath', 'C:\\\\My Documents\\\\'), "
            "('Trace2ColorPair', 'Lime,Maroon'), ('TraceColorPair', 'Yellow,Lime')]");
  EXPECT_EQ(Eval("measexe.GetWindowsConsoleState(1, 2)"), "0");
}

TEST_F(MeasexeTest, ProgressBarsByNumber) {
  Exec({"measexe.SetProgressBar(0, 50)", "measexe.SetProgressBar(3, 50)", "measexe.SetProgressBar(1, 20, 1, 'Run')"});
  using Step = std::tuple<int, int32_t, bool, std::string>;
  EXPECT_EQ(shell.progress, (std::vector<Step>{{2, 50, false, ""}, {1, 20, true, "Run"}}));
}

TEST_F(MeasexeTest, TitleBoundsNeedAWidthAndAHeight) {
  Exec({"measexe.SetTitleBounds(0, 0, 800, 0)", "measexe.SetTitleBounds(0, 0, 0, 600)"});
  EXPECT_TRUE(shell.resizes.empty());
  Exec({"measexe.SetTitleBounds(10, 10, 800, 500)"});
  ASSERT_EQ(shell.resizes.size(), 1u);
  EXPECT_EQ(shell.resizes[0].first, 800);
  // The height is taken only on a screen at most 600 pixels high.
  const bool small = QGuiApplication::primaryScreen()->geometry().height() <= 600;
  EXPECT_EQ(shell.resizes[0].second, small ? std::optional<int>(500) : std::nullopt);
}

TEST_F(MeasexeTest, EntryLineBoundsAndTitles) {
  EXPECT_NE(Eval("measexe.SetInputBounds(0, 0, 100, 20)").find("RuntimeError: the entry line does not exist"),
            std::string::npos);
  TFormInput entryLine(shell);
  shell.entryLine = &entryLine;
  Exec({"measexe.SetInputBounds(3, 4, 300, 24)"});
  EXPECT_TRUE(entryLine.isVisible());
  EXPECT_EQ(entryLine.OffsetX(), 3);
  EXPECT_EQ(entryLine.Width(), 300);
  Exec({"measexe.SetInputBounds(9, 9, 0, 24)"});
  EXPECT_FALSE(entryLine.isVisible());
  EXPECT_EQ(entryLine.OffsetX(), 3);

  Exec({"measexe.SetMeasureTitle('ACP')"});
  EXPECT_EQ(entryLine.LabelModeMeasure->Caption(), " : ACP");
  Exec({"measexe.SetModeTitle('Spectrum')"});
  EXPECT_EQ(entryLine.LabelModeMeasure->Caption(), " Spectrum: ACP");
  shell.entryLine = nullptr;
}

TEST_F(MeasexeTest, FileDialogs) {
  EXPECT_EQ(Eval("measexe.OpenDialog('x', 'C:\\\\data\\\\a.csv')"), "(0, 'C:\\\\data\\\\a.csv')");
  EXPECT_TRUE(shell.dialogs.empty());

  EXPECT_EQ(Eval("measexe.OpenDialog('x', 'Bitmaps (*.bmp;*.dib)')"), "(1, 'Bitmaps (*.bmp;*.dib)')");
  ASSERT_EQ(shell.dialogs.size(), 1u);
  EXPECT_EQ(std::get<0>(shell.dialogs[0]), FileDialogKind::Open);
  EXPECT_EQ(std::get<1>(shell.dialogs[0]), "bmp,dib files (*.bmp;*.dib)|*.bmp;*.dib");
  EXPECT_EQ(std::get<2>(shell.dialogs[0]), "");

  shell.dialogAnswer = "C:\\out.txt";
  EXPECT_EQ(Eval("measexe.SaveDialog('x', 'Text (*.txt)', 'out.txt')"), "(0, 'C:\\\\out.txt')");
  EXPECT_EQ(std::get<0>(shell.dialogs[1]), FileDialogKind::Save);
  EXPECT_EQ(std::get<1>(shell.dialogs[1]), "txt files (*.txt)|*.txt");
  EXPECT_EQ(std::get<2>(shell.dialogs[1]), "out.txt");
}

TEST_F(MeasexeTest, WindowsByIdActOnFormsOfTheirKind) {
  EXPECT_EQ(Eval("measexe.GetWindowVisible(3)"), "0");
  Exec({"measexe.SetWindowVisible(6, 1)", "measexe.SetForegroundWindow(6)", "measexe.SetWindowTopMost(27, 1)"});
  EXPECT_EQ(Eval("measexe.GetWindowVisible(6)"), "0");

  auto view = std::make_unique<TFormView>(shell, nullptr);
  TFormView& shownView = *view;
  module->Forms().Adopt(6, std::move(view));
  auto readout = std::make_unique<TFormReadout>(shell, nullptr);
  TFormReadout& readoutForm = *readout;
  module->Forms().Adopt(7, std::move(readout));  // a readout in a view slot

  Exec({"measexe.SetWindowVisible(6, 1)", "measexe.SetWindowVisible(7, 1)"});
  EXPECT_TRUE(shownView.isVisible());
  EXPECT_FALSE(readoutForm.isVisible());
  EXPECT_EQ(Eval("(measexe.GetWindowVisible(6), measexe.GetWindowVisible(7))"), "(1, 0)");

  shownView.setGeometry(40, 50, 200, 100);
  Exec({"measexe.SetWindowTopMost(6, 1)"});
  EXPECT_TRUE(shownView.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(shownView.isVisible());
  EXPECT_EQ(shownView.geometry(), QRect(40, 50, 200, 100));
  Exec({"measexe.SetWindowTopMost(6, 0)", "measexe.SetWindowVisible(6, 0)"});
  EXPECT_FALSE(shownView.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_EQ(Eval("measexe.GetWindowVisible(6)"), "0");
}

TEST_F(MeasexeTest, PostedEventsCarryClassAndLowWords) {
  Exec({"measexe.PostEvent(7)", "measexe.PostEvent(7, -1)", "measexe.PostEvent(7, 5)",
        "measexe.PostKeyEvent(0x12345)", "measexe.PostMacroEvent(0x10009)", "measexe.PostRemoteEvent(3)",
        "measexe.PostRemoteUsbEvent(4)", "measexe.HideErrorMessage()", "measexe.HideNormalMessage()"});
  EXPECT_EQ(TakeQueued(), (std::vector<QueuedMessage>{{kUser + 2, 34, 7},
                                                      {kUser + 2, 34, 7},
                                                      {kUser, 2, (5 << 16) | 7},
                                                      {kUser, 12, 0x2345},
                                                      {kUser + 3, 35, 9},
                                                      {kUser + 4, 36, 3},
                                                      {kUser + 5, 37, 4},
                                                      {kUser, 22, 5},
                                                      {kUser, 22, 6}}));
}

TEST_F(MeasexeTest, RemovalsWithdrawTheirMessagesOnly) {
  Exec({"measexe.PostKeyEvent(111)", "measexe.ShowErrorMessage('bad')", "measexe.PostEvent(1)",
        "measexe.PostMacroEvent(2)", "measexe.PostRemoteEvent(3)", "measexe.PostRemoteUsbEvent(4)",
        "measexe.RemoveEvent()"});
  EXPECT_EQ(shell.Read(shell.errorText), "bad");
  EXPECT_EQ(TakeQueued(), (std::vector<QueuedMessage>{{kUser + 3, 35, 2}, {kUser + 4, 36, 3}, {kUser + 5, 37, 4}}));

  Exec({"measexe.PostMacroEvent(2)", "measexe.PostRemoteEvent(3)", "measexe.PostRemoteUsbEvent(4)",
        "measexe.PostKeyEvent(111)", "measexe.RemoveMacroEvent()", "measexe.RemoveRemoteEvent()",
        "measexe.RemoveRemoteUsbEvent()"});
  EXPECT_EQ(TakeQueued(), (std::vector<QueuedMessage>{{kUser, 12, 111}}));
}

TEST_F(MeasexeTest, StatusWordKeepsItsLow16Bits) {
  Exec({"measexe.UpdateStatusDisplay(0x18001)"});
  EXPECT_EQ(shell.statusWords, (std::vector<uint16_t>{0x8001}));
}

TEST_F(MeasexeTest, PanelLockSwitchesTheMenuOnlyOnAChange) {
  int switches = 0;
  menu.onLockDisplay = [&] { ++switches; };
  module->Forms().SetMenuForm(&menu);
  Exec({"measexe.SetPanelLockState(2)", "measexe.SetPanelLockState(1)"});
  EXPECT_EQ(switches, 1);
  EXPECT_TRUE(menu.lockDisplay);
  EXPECT_EQ(Eval("measexe.GetPanelLockState()"), "1");
  Exec({"measexe.SetPanelLockState(0)"});
  EXPECT_EQ(switches, 2);
  EXPECT_FALSE(menu.lockDisplay);
  EXPECT_EQ(Eval("measexe.GetPanelLockState()"), "0");
}

}  // namespace
}  // namespace tavik::testing

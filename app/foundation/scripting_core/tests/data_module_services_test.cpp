#include <QColor>

#include "data_module_fixture.h"
#include "scripting/product_name.h"
#include "tavik/fpu_control.h"

namespace tavik::testing {
namespace {

using Services = DataModuleTest;
using Posted = std::vector<std::pair<int, int>>;

TEST_F(Services, MessageRoutinesStoreTheTextAndPostTheMessageLineEvent) {
  module->ShowNormalMessage("Calibrating");
  module->HideErrorMessage();
  EXPECT_EQ(shell.messageText, "Calibrating");
  EXPECT_EQ(shell.Posted(), (Posted{{22, 4}, {22, 5}}));
  shell.ClearPosted();
  module->ShowPythonError("NameError: x");
  module->HideNormalMessage();
  EXPECT_EQ(shell.errorText, "NameError: x");
  EXPECT_EQ(shell.Posted(), (Posted{{22, 3}, {22, 6}}));
}

TEST_F(Services, ModuleLevelRoutinesActOnTheCurrentDataModuleOnly) {
  tavik::ShowPythonError("e");
  tavik::ShowNormalMessage("m");
  tavik::HideErrorMessage();
  tavik::HideNormalMessage();
  EXPECT_EQ(shell.Posted(), (Posted{{22, 3}, {22, 4}, {22, 5}, {22, 6}}));
  module.reset();
  EXPECT_EQ(TDataModulePython::Current(), nullptr);
  tavik::ShowPythonError("after the end");  // nothing to reach, nothing happens
  EXPECT_EQ(shell.errorText, "e");
  EXPECT_EQ(shell.Posted().size(), 4u);
}

TEST_F(Services, FollowMainWindowReplacesEveryFormPresent) {
  FakeForm file, view, readout, unused;
  module->Forms().SetMenuForm(&menu);
  module->Forms().SetFileForm(&file);
  EXPECT_TRUE(module->Forms().SetForm(6, &view));
  EXPECT_TRUE(module->Forms().SetForm(25, &readout));
  EXPECT_FALSE(module->Forms().SetForm(5, &unused));
  EXPECT_FALSE(module->Forms().SetForm(26, &unused));
  EXPECT_EQ(module->Forms().Form(26), nullptr);
  module->FollowMainWindow();
  for (FakeForm* form : {&shell.statusLine, &menu, &file, &view, &readout}) EXPECT_EQ(form->updates, 1);
  EXPECT_EQ(unused.updates, 0);
  module->Forms().SetForm(6, nullptr);
  module->FollowMainWindow();
  EXPECT_EQ(view.updates, 1);
  EXPECT_EQ(readout.updates, 2);
}

TEST_F(Services, PanelLockGoesToTheMainWindowAndTheMenu) {
  module->SetPanelLockState(true);
  EXPECT_TRUE(shell.panelLock);  // no menu form yet: only the flag
  module->Forms().SetMenuForm(&menu);
  module->SetPanelLockState(false);
  EXPECT_FALSE(shell.panelLock);
  EXPECT_FALSE(menu.lockDisplay);
  module->SetPanelLockState(true);
  EXPECT_TRUE(menu.lockDisplay);
}

TEST_F(Services, MenuCommandValuesPassThroughTheMenuWithTheGuard) {
  std::string value = "stale";
  int errorCode = 0;
  module->GetMenuCommandValue("Span", value, errorCode);
  EXPECT_EQ(errorCode, -100);  // no menu form
  EXPECT_EQ(value, "");
  module->Forms().SetMenuForm(&menu);
  menu.values["Span"] = "10M";
  constexpr uint16_t kCallersWord = 0x0F7F;
  Restore8087CW(kCallersWord);
  module->SetMenuCommandValue("Span", "20M", errorCode);
  EXPECT_EQ(Get8087CW(), kCallersWord);
  EXPECT_EQ(errorCode, 0);
  module->GetMenuCommandValue("Span", value, errorCode);
  EXPECT_EQ(Get8087CW(), kCallersWord);
  EXPECT_EQ(value, "20M");
  module->SetMenuCommandValue("Unknown", "1", errorCode);
  EXPECT_EQ(errorCode, -100);
  Restore8087CW(kLoaded8087CW);
}

TEST_F(Services, ScreenImageMapsTheScreenToThePaletteIndexes) {
  QList<QRgb> palette;
  for (int i = 0; i < 256; ++i) palette.append(qRgb(i, 255 - i, (i * 7) % 256));
  shell.palette = palette;
  shell.screen = QImage(5, 3, QImage::Format_RGB32);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) shell.screen.setPixel(x, y, palette[(x * 37 + y * 91) % 256]);
  }
  module->MakeScreenImage();
  QImage image = module->Screen().Image();
  ASSERT_EQ(image.format(), QImage::Format_Indexed8);
  ASSERT_EQ(image.size(), QSize(5, 3));
  EXPECT_EQ(image.colorTable(), palette);
  EXPECT_EQ(module->Screen().Palette(), palette);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) EXPECT_EQ(image.pixelIndex(x, y), (x * 37 + y * 91) % 256) << x << "," << y;
  }
  module->ClearScreenImage();
  EXPECT_TRUE(module->Screen().Image().isNull());
  EXPECT_TRUE(module->Screen().Palette().isEmpty());
}

TEST_F(Services, ScreenColoursOffThePaletteTakeTheNearestEntry) {
  shell.palette = {qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(255, 0, 0), qRgb(0, 0, 255)};
  shell.screen = QImage(4, 1, QImage::Format_RGB32);
  const QRgb near[] = {qRgb(20, 10, 5), qRgb(240, 250, 235), qRgb(200, 30, 20), qRgb(10, 20, 190)};
  for (int x = 0; x < 4; ++x) shell.screen.setPixel(x, 0, near[x]);
  module->MakeScreenImage();
  for (int x = 0; x < 4; ++x) EXPECT_EQ(module->Screen().Image().pixelIndex(x, 0), x);
}

TEST(SpaceProductName, BlankAfterTheLeadingLetters) {
  const std::pair<const char*, const char*> cases[] = {
      {"MZR400A", "MZR 400A"}, {"abc9", "abc 9"}, {"MZR", "MZR"},    {"400A", "400A"},
      {"", ""},                {"Tav-1", "Tav -1"}, {"\xc4X1", "\xc4X1"}, {"Z z", "Z  z"},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(SpaceProductName(name), expected) << name;
}

}  // namespace
}  // namespace tavik::testing

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QColor>

#include "graphs/unit_color.h"
#include "graphs/unit_time.h"
#include "shell/module_constants.h"
#include "shell/view_modules.h"
#include "view_module_fixture.h"

namespace tavik::testing {
namespace {

// One script drives a spectrogram and a time view through the two modules:
// the source serves blocks of ten frames and a trajectory of 50 points,
// which the script draws itself into the time graph's picture.
const std::vector<std::string> kScript = {
    "import canvastest, measColor, measTime",
    "class Source:",
    "  def __init__(self): self.frames = 0",
    "  def __getattr__(self, name):",
    "    if not name.startswith('OnMg'): raise AttributeError(name)",
    "    return lambda *args: None",
    "  def OnGetHeader(self, Name):",
    "    return {'XNum': 256, 'XScale': 256, 'XStart': 0, 'XUnit': 'Hz', 'YScale': 100,",
    "            'YStart': -100, 'YUnit': 'dBm', 'ZNum': max(self.frames, 1),",
    "            'BlockSize': 10}.get(Name, '')",
    "  def OnGetMinMax(self, Z, n0, n1): return (n0, n0, -30.0, -30.0)",
    "  def OnGetPointsWithMask(self, Z, p0, p1, MinMax, PointNum, Points, DataMin, DataMax, Mask):",
    "    DataMax[p0:p1 + 1] = -30.0",
    "    DataMin[p0:p1 + 1] = -40.0",
    "    Mask[p0:p1 + 1] = 0",
    "    return (0, 0.0)",
    "class Trajectory:",
    "  def __getattr__(self, name):",
    "    if not name.startswith('OnMg'): raise AttributeError(name)",
    "    return lambda *args: None",
    "  def OnGetHeader(self, Trace, Name):",
    "    return {'XNum': 50, 'XScale': 1, 'XStart': 0, 'XUnit': 's', 'YScale': 2, 'YStart': -1,",
    "            'YUnit': 'V' if Trace == 1 else 'A'}.get(Name, '')",
    "  def Point(self, n): return (n / 50.0 - 0.5, 0.8 - n / 40.0)",
    "  def OnDraw(self, Width, Height, BitmapCanvas):",
    "    for n in range(50):",
    "      x, y = self.Point(n)",
    "      xp, yp = measTime.XToXp(8, x), measTime.YToYp(8, y)",
    "      canvastest.FillRect(BitmapCanvas, xp, yp, xp + 2, yp + 2, 'Red')",
    "source = Source(); trajectory = Trajectory()",
    "measColor.Create(6, 0, 0, 500, 400)",
    "measTime.Create(8, 0, 0, 500, 400)",
    "measColor.Bind(6, 'source')",
    "measTime.Bind(8, 'trajectory')",
    "measColor.Open(6); measColor.Start(6)",
    "measTime.Open(8)",
    "for i in range(10):",
    "  source.frames += 1",
    "  measColor.Roll(6)",
    "  measTime.Roll(8)",
};

class SpectrogramAndTimeTest : public ViewModuleTest {
 protected:
  SpectrogramAndTimeTest() : ViewModuleTest("measTime", FillMeasTimeRows, TimeReasonConstants()) {}
};

TEST_F(SpectrogramAndTimeTest, ScriptRollsFramesAndDrawsItsTrajectory) {
  AddModule("measColor", FillMeasColorRows, ColorReasonConstants());
  Exec(kScript);
  const graphs::TTavikColor& spectrogram = *module->Forms().FormAs<TFormColor>(6)->Graph(1);
  const graphs::TTavikTime& time = *module->Forms().FormAs<TFormTime>(8)->Graph(1);

  // The ten newest rows are drawn, the rows above them still background.
  const QImage& shown = spectrogram.ShowBitmap();
  ASSERT_GT(shown.height(), 20);
  const QRgb background = shown.pixel(shown.width() / 2, 0);
  const int gap = spectrogram.ZGap();
  for (int row = 0; row < 10; ++row)
    EXPECT_NE(shown.pixel(shown.width() / 2, shown.height() - 1 - row * gap), background) << row;
  EXPECT_EQ(shown.pixel(shown.width() / 2, shown.height() - 1 - 12 * gap), background);

  // Every point the script placed is red in the shown time picture.
  const QImage& picture = time.OutputBitmap();
  for (int n : {0, 10, 25, 49}) {
    const double x = n / 50.0 - 0.5, y = 0.8 - n / 40.0;
    EXPECT_EQ(picture.pixel(time.XToXp(x), time.YToYp(y)), QColor(255, 0, 0).rgb()) << n;
  }
}

}  // namespace
}  // namespace tavik::testing

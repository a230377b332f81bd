// The output and the shown picture after draws that copy only what changed,
// against a twin graph whose handlers touch the whole work and output bitmaps
// at every turn, so that it restores and shows the whole picture each time.

#include <gtest/gtest.h>

#include <QImage>

#include <functional>
#include <string>

#include "wave_fixture.h"

namespace tavik::graphs {
namespace {

using testing::WaveFixture;

// A canvas copied onto itself: nothing changes, but all of it counts as drawn.
void TouchAll(ui::TCanvas& canvas) {
  QRect all = canvas.Image()->rect();
  canvas.CopyRect(all, canvas, all);
}

// Both twins get the same data and handlers, so a difference between their pictures can come only
// from TouchAll, that is, from a region the lean one failed to copy. The handlers capture this, so
// a Twin must stay where it was built.
struct Twin : WaveFixture {
  explicit Twin(bool wholeEachTime) : WaveFixture(500, 200) {
    Spectrum(2000);
    header1["PartialUpdate"] = "On";
    // The phase is read at each call: changing it gives the next fetch new data without touching
    // the graph.
    value = [this](int trace, int n) { return 50 + 40 * std::sin(n * 0.05 + trace + phase); };
    masked = [](int column) { return column % 97 == 5; };
    // Reports the first point alone as both extremes, which is enough here because both twins get
    // the same answer.
    graph->OnGetMinMax = [this](TTavikWave&, int trace, int, int n0, int, int& nMin, int& nMax, double& min,
                                double& max) {
      nMin = nMax = n0;
      min = max = value(trace, n0);
    };
    // A handler that draws outside the new columns: a dot near the top left
    // that moves and changes colour at every call.
    auto trace = [this, wholeEachTime](TTavikWave&, bool, bool, ui::TCanvas& bitmap, std::span<const int32_t>) {
      // The dot's place depends on the number of calls so far, so twins whose handlers ran a
      // different number of times would also differ.
      bitmap.SetPixel(3 + dots % 40, 3, dots % 2 ? ui::clRed : ui::clBlue);
      ++dots;
      if (wholeEachTime) TouchAll(bitmap);
    };
    // Three copies of one closure, sharing the counter in the Twin.
    graph->OnDraw = trace;
    graph->OnRoll = trace;
    graph->OnBlock = trace;
    if (wholeEachTime)
      graph->OnEraseReadout = [](TTavikWave&, ui::TCanvas& work, ui::TCanvas& output, ui::TPaintBox*) {
        TouchAll(work);
        TouchAll(output);
      };
    // Last, so that the first picture is already drawn through the handlers above.
    graph->Open();
  }
  double phase = 0;
  int dots = 0;
};

// The steps build on one another: markers, the delta cross and the marked point stay on while
// later rolls run beneath them, so what lies over the new columns must be restored as well.
// Reordering steps changes what is covered.
TEST(WavePicture, PartialCopiesGiveThePictureOfWholeCopies) {
  Twin lean(false), whole(true);
  struct Step {
    const char* what;
    std::function<void(Twin&)> act;
  } steps[] = {
      {"marker on", [](Twin& t) { t.graph->SetMenuValue("Marker1", "On"); }},
      {"marker moved", [](Twin& t) { t.graph->SetMenuValue("Marker1:X", "300"); }},
      {"second marker", [](Twin& t) {
         t.graph->SetMenuValue("Marker2", "On");
         t.graph->SetMenuValue("Marker2:X", "700");
       }},
      {"delta cross", [](Twin& t) { t.graph->SetMenuValue("Marker:DeltaMarker", "On"); }},
      {"marked point", [](Twin& t) {
         t.graph->SetMenuValue("MarkedPt0:Add", "1");
         t.graph->SetMenuValue("MarkedPt0:X", "500");
         t.graph->SetMenuValue("MarkedPt0:Y", "50");
         t.graph->SetMenuValue("MarkedPt0:Valid", "1");
       }},
      {"partial roll", [](Twin& t) {
         // A new phase in each roll or draw step makes the redrawn columns differ from the old
         // ones.
         t.phase = 1;
         // With 2000 points on 500 columns, four indices share a column: 3, 7 and 8 advance by a
         // column or so, the later positions by many, and 1999 is the last index.
         for (int position : {3, 7, 8, 30, 301, 620, 1999}) {
           t.header1["UpdatePosition"] = std::to_string(position);
           t.graph->Roll(true);
         }
       }},
      {"marker moved over the new columns", [](Twin& t) { t.graph->SetMenuValue("Marker1:X", "1500"); }},
      {"partial roll without erasing", [](Twin& t) {
         t.phase = 2;
         // 100 lies before the 1999 where the previous roll ended, so the position also jumps
         // back.
         for (int position : {100, 1000}) {
           t.header1["UpdatePosition"] = std::to_string(position);
           t.graph->Roll(false);
         }
       }},
      {"held roll", [](Twin& t) {
         t.phase = 3;
         // Left open on purpose: the next step ends the update, so the two must stay together and
         // in this order.
         t.graph->BeginUpdate();
         t.header1["UpdatePosition"] = "1500";
         t.graph->Roll(true);
       }},
      {"released", [](Twin& t) { t.graph->EndUpdate(false); }},
      {"monitor", [](Twin& t) {
         t.phase = 4;
         t.header1["UpdatePosition"] = "900";
         t.graph->Monitor(true);
       }},
      {"redraw area", [](Twin& t) {
         t.phase = 5;
         t.graph->RedrawArea(400, 1200);
       }},
      {"marked point removed", [](Twin& t) { t.graph->SetMenuValue("MarkedPt0:Remove", "1"); }},
      {"delta off", [](Twin& t) { t.graph->SetMenuValue("Marker:DeltaMarker", "Off"); }},
      {"draw without erasing", [](Twin& t) {
         t.phase = 6;
         t.graph->Draw(false);
       }},
      {"full draw", [](Twin& t) { t.graph->Draw(true); }},
  };
  for (const Step& step : steps) {
    // A deep copy, since the step goes on drawing into the graph's own bitmap.
    QImage before = lean.graph->OutputBitmap().copy();
    step.act(lean);
    step.act(whole);
    const QImage& shown = lean.graph->PaintBoxGraph()->BackingImage();
    // ASSERT rather than EXPECT: after a first difference the later steps would compare pictures
    // that had already parted.
    ASSERT_EQ(lean.graph->OutputBitmap(), whole.graph->OutputBitmap()) << step.what;
    ASSERT_EQ(shown, whole.graph->PaintBoxGraph()->BackingImage()) << step.what;
    ASSERT_EQ(shown, lean.graph->OutputBitmap()) << step.what;
    // Guards against a step that does nothing, for which the comparisons above would pass
    // trivially.
    EXPECT_NE(before, lean.graph->OutputBitmap()) << step.what << " changed nothing";
  }
}

}  // namespace
}  // namespace tavik::graphs

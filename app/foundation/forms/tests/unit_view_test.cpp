#include <gtest/gtest.h>

#include "form_fixture.h"
#include "forms/unit_view.h"

namespace tavik::testing {
namespace {

class FormViewTest : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    Exec({
        "class Notes:",
        "  def __init__(self):",
        "    self.calls = []",
        "    self.states = []",
        "  def OnDrawNotes(self, Width, Height, BitmapCanvas):",
        "    self.calls.append((Width, Height, canvastest.IsLive(BitmapCanvas)))",
        "    self.states.append(canvastest.State(BitmapCanvas))",
        "    self.handle = BitmapCanvas",
        "    canvastest.SetPenColor(BitmapCanvas, 'Red')",
        "    canvastest.FillRect(BitmapCanvas, 0, 0, 5, 5, 'Lime')",
        "  def OnActivate(self):",
        "    self.calls.append('activate')",
        "class MgNotes:",
        "  def __init__(self):",
        "    self.calls = []",
        "  def OnMgDrawNotes(self, Graph, Width, Height, BitmapCanvas):",
        "    self.calls.append((Graph, Width, Height))",
        "notes = Notes()",
        "mg = MgNotes()",
    });
    form = std::make_unique<TFormView>(shell, &palette);
  }
  void TearDown() override {
    form.reset();
    FormTest::TearDown();
  }

  std::unique_ptr<TFormView> form;
};

TEST_F(FormViewTest, BindAndUnbindOnlyForViewSlots) {
  for (int tag : {0, 5, 16}) {
    form->SetTag(tag);
    EXPECT_EQ(form->Bind("notes"), -200) << tag;
    EXPECT_EQ(form->Unbind(), -200) << tag;
  }
  EXPECT_EQ(Eval("[n for n in globals() if n.startswith('View')]"), "[]");
  form->SetTag(15);
  EXPECT_EQ(form->Prefix(), "View10");
  EXPECT_EQ(form->Bind("notes"), 0);
  EXPECT_EQ(Eval("sorted(n for n in globals() if n.startswith('View'))"), "['View10Activate', 'View10DrawNotes']");
  EXPECT_EQ(form->Unbind(), 0);
}

TEST_F(FormViewTest, SingleGraphObjectDrawsNotesThroughALiveHandle) {
  form->SetTag(6);
  ASSERT_EQ(form->Bind("notes"), 0);
  form->SetNotesPixelAlign(1, "left", 40);
  EXPECT_EQ(form->PaintBoxNotes1->BoundsRect(), QRect(0, 0, 40, 269));
  EXPECT_TRUE(form->PaintBoxNotes1->Visible());
  EXPECT_EQ(Eval("notes.calls"), "[(40, 269, True)]");
  // The handle is withdrawn when the callback returns.
  EXPECT_EQ(Eval("canvastest.IsLive(notes.handle)"), "False");
  EXPECT_NE(Eval("canvastest.FillRect(notes.handle, 0, 0, 1, 1, 'Red')").find("ValueError"), std::string::npos);

  const QImage& bitmap = form->NotesBitmap(1);
  EXPECT_EQ(bitmap.format(), QImage::Format_RGB32);
  EXPECT_EQ(bitmap.pixel(2, 2), qRgb(0, 255, 0));
  EXPECT_EQ(bitmap.pixel(20, 20), qRgb(0, 0, 0));  // filled with the paint box's colour
  EXPECT_EQ(form->PaintBoxNotes1->BackingImage().pixel(4, 4), qRgb(0, 255, 0));

  form->FormActivate();
  EXPECT_EQ(Eval("notes.calls[-1]"), "activate");
}

TEST_F(FormViewTest, MultiGraphObjectGetsTheGraphFirst) {
  form->SetTag(7);
  ASSERT_EQ(form->Bind("mg"), 0);
  form->DrawNotes(2);  // graph count 1: graph 2 is not drawn
  EXPECT_EQ(Eval("mg.calls"), "[]");
  form->SetGraphNum(2);
  form->SetNotesPixelAlign(2, "TOP", 20);
  EXPECT_EQ(Eval("mg.calls"), "[(2, 423, 20)]");
  EXPECT_EQ(form->Unbind(), 0);
  form->DrawNotes(2);
  EXPECT_EQ(Eval("mg.calls"), "[(2, 423, 20)]");
}

TEST_F(FormViewTest, ScriptFailureGoesToTheMessageLine) {
  form->SetTag(8);
  ASSERT_EQ(form->Bind("nothing_here"), 0);
  form->SetNotesPixelAlign(1, "Right", 33);
  EXPECT_EQ(shell.Read(shell.errorText), "NameError: name 'nothing_here' is not defined");
  EXPECT_EQ(shell.Posted(), (std::vector<std::pair<int, int>>{{22, 3}}));
}

TEST_F(FormViewTest, NotesAlignment) {
  ui::TPaintBox* box = form->PaintBoxNotes1;
  EXPECT_FALSE(box->Visible());
  EXPECT_EQ(box->GetAlign(), ui::Align::Right);
  form->SetNotesPixelAlign(1, "Middle", -1);
  EXPECT_EQ(box->GetAlign(), ui::Align::Right);
  EXPECT_FALSE(box->Visible());
  form->SetNotesPixelAlign(1, "Bottom", -1);  // side only
  EXPECT_EQ(box->GetAlign(), ui::Align::Bottom);
  EXPECT_FALSE(box->Visible());
  form->SetNotesPixelAlign(1, "bottom", 25);
  EXPECT_EQ(box->BoundsRect(), QRect(0, 269 - 25, 423, 25));
  EXPECT_EQ(form->NotesBitmap(1).size(), QSize(423, 25));
  form->SetNotesPixelAlign(1, "Right", 0);
  EXPECT_FALSE(box->Visible());
  form->SetNotesPixelAlign(3, "Left", 10);  // no such graph
  EXPECT_FALSE(form->PaintBoxNotes2->Visible());
}

TEST_F(FormViewTest, GraphCountAndBorder) {
  EXPECT_EQ(form->ClientWidth(), 427);
  EXPECT_EQ(form->Bevel2->BoundsRect(), QRect(1, 1, 425, 271));
  EXPECT_EQ(form->PanelBorder->BoundsRect(), QRect(2, 2, 423, 269));
  EXPECT_EQ(form->PanelGraph1->BoundsRect(), QRect(0, 0, 423, 269));
  form->SetGraphNum(2);
  EXPECT_TRUE(form->PanelGraph2->Visible());
  form->SetGraphNum(1);
  EXPECT_FALSE(form->PanelGraph2->Visible());
  EXPECT_EQ(form->PanelGraph1->Height(), 269);
  form->SetGraphNum(7);  // stored as it is; only 2 shows the second panel
  EXPECT_EQ(form->GraphNum(), 7);
  EXPECT_FALSE(form->PanelGraph2->Visible());

  form->SetClientSize(300, 200);
  EXPECT_EQ(form->PanelBorder->BoundsRect(), QRect(2, 2, 296, 196));
  EXPECT_FALSE(form->Bevel1->Visible());
  form->SetBorderVisible(true);
  EXPECT_TRUE(form->BorderVisible());
  EXPECT_TRUE(form->Bevel1->Visible());
  EXPECT_TRUE(form->Bevel2->Visible());
  EXPECT_EQ(form->Bevel1->BoundsRect(), QRect(0, 0, 300, 200));
}

TEST_F(FormViewTest, InvertColorRedrawsTheNotes) {
  form->SetTag(6);
  ASSERT_EQ(form->Bind("notes"), 0);
  form->SetNotesPixelAlign(1, "Left", 40);
  form->InvertColor(true);
  EXPECT_EQ(form->Color(), ui::clWhite);
  EXPECT_EQ(form->PaintBoxNotes1->Font().color, ui::clBlack);
  EXPECT_EQ(Eval("len(notes.calls)"), "2");
  EXPECT_EQ(form->NotesBitmap(1).pixel(20, 20), qRgb(255, 255, 255));
  form->InvertColor(false);
  EXPECT_EQ(form->Color(), ui::clBlack);
  EXPECT_EQ(form->PaintBoxNotes1->Font().color, ui::clWhite);
}

TEST_F(FormViewTest, CanvasStateIsRestoredAfterEveryDrawing) {
  form->SetTag(6);
  ASSERT_EQ(form->Bind("notes"), 0);
  form->SetGraphNum(2);
  form->SetNotesPixelAlign(1, "Left", 40);
  form->SetNotesPixelAlign(2, "Left", 40);
  form->PaletteChanged();  // graph 2, then graph 1
  form->InvertColor(true);
  // Each call starts with the pen in the font colour and a solid brush in the
  // box colour, whatever the call before left.
  EXPECT_EQ(Eval("notes.states"), "[('White', 'Black', 0), ('White', 'Black', 0), ('White', 'Black', 0), "
                                  "('White', 'Black', 0), ('Black', 'White', 0), ('Black', 'White', 0)]");
  EXPECT_EQ(Eval("len(notes.calls)"), "6");
}

TEST(FormViewPlacement, RelativeToTheMainWindow) {
  TestApplication();
  PlacedShell shell;
  shell.origin = {100, 30};
  TFormView form(shell, nullptr);
  QRect before = form.BoundsRect();
  form.UpdateRelativeBounds();  // never placed
  EXPECT_EQ(form.BoundsRect(), before);
  form.SetRelativeBounds(10, 20, 200, 100);
  EXPECT_EQ(form.BoundsRect(), QRect(110, 50, 200, 100));
  shell.origin = {300, 40};
  form.UpdateRelativeBounds();
  EXPECT_EQ(form.BoundsRect(), QRect(310, 60, 200, 100));
  form.SetRelativeBounds(-1, -1, 50, 60);  // −1 counts as placed
  shell.origin = {0, 0};
  form.UpdateRelativeBounds();
  EXPECT_EQ(form.BoundsRect(), QRect(-1, -1, 50, 60));
}

}  // namespace
}  // namespace tavik::testing

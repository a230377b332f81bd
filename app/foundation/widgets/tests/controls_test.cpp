#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>

#include "qt_app.h"
#include "widgets/controls.h"
#include "widgets/edit_controls.h"
#include "widgets/paint_box.h"

namespace tavik::ui {
namespace {

using testing::TestApp;

TPanel* Docked(QWidget* parent, Align align, int width, int height) {
  auto* panel = new TPanel(parent);
  panel->SetBounds(0, 0, width, height);
  panel->SetAlign(align);
  return panel;
}

// A framed top-level window stays where it is when only its size changes:
// Left and Top read the position SetBounds sets (the inside's).
TEST(WindowBounds, SizeChangesKeepAFramedWindowInPlace) {
  TestApp();
  TPanel window(nullptr);
  window.SetBounds(100, 80, 300, 200);
  window.show();
  QCoreApplication::processEvents();
  const QPoint placed(100, 80), frame = window.frameGeometry().topLeft();
  EXPECT_EQ(QPoint(window.Left(), window.Top()), placed);
  for (int height : {250, 210, 260, 200}) {
    window.SetHeight(height);
    QCoreApplication::processEvents();
    EXPECT_EQ(QPoint(window.Left(), window.Top()), placed) << height;
    EXPECT_EQ(window.frameGeometry().topLeft(), frame) << height;
    EXPECT_EQ(window.Height(), height);
  }
  window.SetWidth(320);
  window.SetClientSize(310, 190);
  QCoreApplication::processEvents();
  EXPECT_EQ(QPoint(window.Left(), window.Top()), placed);
  EXPECT_EQ(window.frameGeometry().topLeft(), frame);
  window.SetBounds(120, 90, 310, 190);
  QCoreApplication::processEvents();
  EXPECT_EQ(QPoint(window.Left(), window.Top()), QPoint(120, 90));
  EXPECT_EQ(window.Width(), 310);
}

TEST(AlignLayout, KindsInOrderEachInCreationOrder) {
  TestApp();
  TForm form;
  form.SetClientSize(200, 100);
  TPanel* a = Docked(&form, Align::Top, 1, 10);
  TPanel* client = Docked(&form, Align::Client, 1, 1);
  TPanel* b = Docked(&form, Align::Bottom, 1, 20);
  TPanel* c = Docked(&form, Align::Left, 30, 1);
  TPanel* d = Docked(&form, Align::Top, 1, 5);
  TPanel* e = Docked(&form, Align::Right, 40, 1);
  TPanel* loose = new TPanel(&form);
  loose->SetBounds(7, 8, 9, 10);

  EXPECT_EQ(a->BoundsRect(), QRect(0, 0, 200, 10));
  EXPECT_EQ(d->BoundsRect(), QRect(0, 10, 200, 5));
  EXPECT_EQ(b->BoundsRect(), QRect(0, 80, 200, 20));
  EXPECT_EQ(c->BoundsRect(), QRect(0, 15, 30, 65));
  EXPECT_EQ(e->BoundsRect(), QRect(160, 15, 40, 65));
  EXPECT_EQ(client->BoundsRect(), QRect(30, 15, 130, 65));
  EXPECT_EQ(loose->BoundsRect(), QRect(7, 8, 9, 10));

  // A hidden control takes no space.
  d->Hide();
  EXPECT_EQ(c->BoundsRect(), QRect(0, 10, 30, 70));
  EXPECT_EQ(client->BoundsRect(), QRect(30, 10, 130, 70));

  // Too little room: the controls overlap, nothing has a negative size.
  form.SetClientSize(200, 20);
  EXPECT_EQ(a->BoundsRect(), QRect(0, 0, 200, 10));
  EXPECT_EQ(b->BoundsRect(), QRect(0, 0, 200, 20));
  EXPECT_EQ(c->BoundsRect(), QRect(0, 10, 30, 0));
}

TEST(AlignLayout, ResizeFiresWhileHiddenAndAnchorsFollowTheRightEdge) {
  TestApp();
  TForm form;
  form.SetClientSize(200, 100);
  auto* panel = new TPanel(&form);
  panel->SetBounds(0, 0, 50, 50);
  auto* anchored = new TPanel(panel);
  anchored->SetBounds(40, 0, 10, 10);
  anchored->anchorRight = true;
  int resized = 0;
  panel->OnResize = [&] { ++resized; };
  ASSERT_FALSE(form.isVisible());
  panel->SetBounds(0, 0, 80, 50);
  EXPECT_EQ(resized, 1);
  EXPECT_EQ(anchored->Left(), 70);
  panel->SetBounds(5, 5, 80, 50);  // moved, same size
  EXPECT_EQ(resized, 1);
}

TEST(Controls, ColourAndFontComeFromTheParentUntilSet) {
  TestApp();
  TForm form;
  form.SetColor(clNavy);
  auto* panel = new TPanel(&form);
  auto* label = new TLabel(panel);
  EXPECT_EQ(label->Color(), clNavy);
  TFont font;
  font.color = clYellow;
  form.SetFont(font);
  EXPECT_EQ(label->Font().color, clYellow);
  panel->SetColor(clRed);
  form.SetColor(clWhite);
  EXPECT_EQ(label->Color(), clRed);
}

TEST(Controls, AutoSizeLabelFollowsItsCaption) {
  TestApp();
  TForm form;
  form.SetClientSize(300, 40);
  auto* label = new TLabel(&form);
  label->SetCaption("W");
  int narrow = label->Width();
  label->SetCaption("WWWW");
  EXPECT_GT(label->Width(), narrow);
  EXPECT_GT(label->Height(), 0);
  auto* docked = new TLabel(&form);
  docked->SetAlign(Align::Left);
  docked->SetCaption("Title");
  EXPECT_EQ(docked->Height(), 40);
  EXPECT_GT(docked->Width(), 0);
  auto* fixed = new TLabel(&form);
  fixed->SetAutoSize(false);
  fixed->SetBounds(0, 0, 41, 10);
  fixed->SetCaption("123456789");
  EXPECT_EQ(fixed->Width(), 41);
}

TEST(Controls, EditSelection) {
  TestApp();
  TForm form;
  auto* edit = new TEdit(&form);
  edit->SetText("abcdef");
  edit->SetSelStart(2);
  edit->SetSelLength(3);
  EXPECT_EQ(edit->SelStart(), 2);
  EXPECT_EQ(edit->SelLength(), 3);
  EXPECT_EQ(edit->SelText(), "cde");
  edit->SetSelText("X");
  EXPECT_EQ(edit->Text(), "abXf");
  edit->SetSelStart(3);
  edit->SetSelLength(99);
  EXPECT_EQ(edit->SelText(), "f");
  edit->SetSelStart(-4);
  EXPECT_EQ(edit->SelStart(), 0);
  EXPECT_EQ(edit->SelLength(), 0);
}

TEST(Controls, UpDownChangeCanBeVetoed) {
  TestApp();
  TForm form;
  auto* updown = new TUpDown(&form);
  updown->Min = 0;
  updown->Max = 10;
  updown->Increment = 2;
  updown->SetPosition(9);
  std::vector<int> asked;
  bool allow = true;
  int clicks = 0;
  updown->OnChanging = [&](int next, UpDownDirection) {
    asked.push_back(next);
    return allow;
  };
  updown->OnClick = [&](UpDownDirection) { ++clicks; };
  updown->Click(UpDownDirection::Up);
  EXPECT_EQ(updown->Position(), 10);
  allow = false;
  updown->Click(UpDownDirection::Down);
  EXPECT_EQ(updown->Position(), 10);
  EXPECT_EQ(clicks, 1);
  allow = true;
  updown->Wrap = true;
  updown->Click(UpDownDirection::Up);
  EXPECT_EQ(updown->Position(), 0);
  EXPECT_EQ(asked, (std::vector<int>{10, 8, 0}));
}

TEST(Controls, PaintBoxKeepsWhatWasDrawnOutsidePaintEvents) {
  TestApp();
  TForm form;
  form.SetColor(clBlack);
  form.SetClientSize(60, 40);
  auto* box = new TPaintBox(&form);
  box->SetBounds(10, 10, 30, 20);
  EXPECT_EQ(box->BackingImage().format(), QImage::Format_RGB32);
  EXPECT_EQ(box->BackingImage().pixel(0, 0), qRgb(0, 0, 0));  // the box's (inherited) colour
  box->Canvas().brush.color = clRed;
  box->Canvas().FillRect(QRect(0, 0, 5, 5));
  int painted = 0;
  box->OnPaint = [&] { ++painted; };

  box->SetBounds(10, 10, 40, 25);  // grows: the picture stays at the top left
  QImage shot(form.size(), QImage::Format_RGB32);
  form.render(&shot);
  EXPECT_GE(painted, 1);
  EXPECT_EQ(shot.pixel(10, 10), qRgb(255, 0, 0));
  EXPECT_EQ(shot.pixel(14, 14), qRgb(255, 0, 0));
  EXPECT_EQ(shot.pixel(15, 15), qRgb(0, 0, 0));
}

}  // namespace
}  // namespace tavik::ui

namespace tavik::ui {
namespace {

TEST(CaptionText, SymbolFontShowsGreekLetters) {
  TFont symbol;
  symbol.name = "Symbol";
  EXPECT_EQ(CaptionText(" D", symbol), QString::fromUtf16(u" \u0394"));
  EXPECT_EQ(CaptionText("Wm1", symbol), QString::fromUtf16(u"\u03A9\u03BC1"));
  TFont plain;
  EXPECT_EQ(CaptionText(" D\xB5", plain), QString::fromUtf16(u" D\u00B5"));
}

}  // namespace
}  // namespace tavik::ui

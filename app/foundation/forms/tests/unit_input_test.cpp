#include <gtest/gtest.h>

#include "form_fixture.h"
#include "forms/unit_input.h"

namespace tavik::testing {
namespace {

TEST(TFormInput, KnobMessageKeepsTheFirstTextUntilHidden) {
  TestApplication();
  PlacedShell shell;
  TFormInput form(shell);
  EXPECT_TRUE(form.PanelEntry->Visible());
  form.ShowKnobMessage("");  // nothing showing: nothing changes
  EXPECT_TRUE(form.PanelEntry->Visible());
  EXPECT_FALSE(form.PanelKnobMessage->Visible());

  form.ShowKnobMessage("Press RUN/STOP to abort");
  form.ShowKnobMessage("Second");
  EXPECT_FALSE(form.PanelEntry->Visible());
  EXPECT_TRUE(form.PanelKnobMessage->Visible());
  EXPECT_EQ(form.LabelKnobMessage->Caption(), "Press RUN/STOP to abort");

  form.ShowKnobMessage("");
  EXPECT_TRUE(form.PanelEntry->Visible());
  EXPECT_FALSE(form.PanelKnobMessage->Visible());
  EXPECT_EQ(form.LabelKnobMessage->Caption(), "");

  form.ShowKnobMessage("Next");
  EXPECT_EQ(form.LabelKnobMessage->Caption(), "Next");
  EXPECT_TRUE(form.PanelKnobMessage->Visible());
}

TEST(TFormInput, KnobPictureShowsADialOnTheNavyEntryArea) {
  TestApplication();
  PlacedShell shell;
  TFormInput form(shell);
  const QImage& knob = form.ImageKnob->Picture();
  ASSERT_EQ(knob.size(), QSize(23, 24));
  EXPECT_EQ(knob.pixel(0, 0), ui::ToQColor(ui::clNavy).rgb());
  EXPECT_NE(knob.pixel(11, 12), knob.pixel(0, 0));
}

TEST(TFormInput, RightHalfForEntryAndMessage) {
  TestApplication();
  PlacedShell shell;
  TFormInput form(shell);
  const struct {
    int width, left, entryWidth;
  } kRows[] = {{688, 344, 344}, {689, 344, 345}, {1, 0, 1}};
  for (const auto& row : kRows) {
    form.SetClientSize(row.width, 57);
    EXPECT_EQ(form.PanelEntry->BoundsRect(), QRect(row.left, 0, row.entryWidth, 57)) << row.width;
    EXPECT_EQ(form.PanelKnobMessage->BoundsRect(), QRect(row.left, 0, row.entryWidth, 57)) << row.width;
  }
  form.SetClientSize(688, 57);
  // The value panels start right of the knob picture and reach the right edge.
  EXPECT_EQ(form.PanelKnob0->BoundsRect(), QRect(23, 0, 344 - 23, 57));
  EXPECT_EQ(form.PanelKnob1->BoundsRect(), QRect(23, 0, 344 - 23, 57));
  EXPECT_EQ(form.LabelKnob1Value1->Width(), 41);
  EXPECT_EQ(form.LabelKnob1Value1->Left(), form.LabelKnob1Title->Left() + form.LabelKnob1Title->Width());
  // Right-anchored parts follow the right edge of the entry area.
  int fromRight = form.PanelEntry->Width() - form.PanelAbc->Left();
  form.SetClientSize(800, 57);
  EXPECT_EQ(form.PanelEntry->Width() - form.PanelAbc->Left(), fromRight);
}

TEST(TFormInput, LooksOfTheStrip) {
  TestApplication();
  PlacedShell shell;
  TFormInput form(shell);
  EXPECT_EQ(form.Color(), ui::clNavy);
  EXPECT_EQ(form.ClientWidth(), 688);
  EXPECT_EQ(form.ClientHeight(), 57);
  EXPECT_EQ(form.LabelStatus->Font().color, ui::clYellow);
  EXPECT_TRUE(form.LabelStatus->Font().bold);
  EXPECT_EQ(form.PanelError->Color(), ui::clRed);
  EXPECT_FALSE(form.PanelError->Visible());
  EXPECT_EQ(form.LabelKnob0->Caption(), "   ");
  EXPECT_EQ(form.LabelAbc->Caption(), "ABC");
  EXPECT_EQ(form.OffsetX(), -2);
  EXPECT_EQ(form.OffsetY(), -2);

  // Shown, the message line covers the whole strip in red.
  form.PanelError->SetCaption(" Broken ");
  form.PanelError->Show();
  EXPECT_EQ(form.PanelError->BoundsRect(), QRect(0, 0, 688, 57));
  QImage shot(form.size(), QImage::Format_RGB32);
  form.render(&shot);
  EXPECT_EQ(shot.pixel(680, 2), qRgb(255, 0, 0));
  EXPECT_EQ(shot.pixel(300, 2), qRgb(255, 0, 0));
}

}  // namespace
}  // namespace tavik::testing

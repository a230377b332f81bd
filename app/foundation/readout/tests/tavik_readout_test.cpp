#include <gtest/gtest.h>

#include <memory>

#include "test_application.h"
#include "readout/tavik_readout.h"
#include "widgets/controls.h"

namespace tavik {
namespace {

class TavikReadoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::TestApplication();
    form = std::make_unique<ui::TForm>();
    form->SetColor(ui::clBlack);
    ui::TFont font;
    font.name = "DejaVu Sans Mono";
    font.height = -15;
    font.color = ui::clWhite;
    form->SetFont(font);
    readout = new TTavikReadout(form.get());
    readout->SetAlign(ui::Align::Client);
    form->SetClientSize(200, 100);
  }

  int ZeroWidth(size_t n) {
    ui::TCanvas canvas;
    canvas.font = readout->Grid->Font();
    return canvas.TextWidth(std::string(n, '0'));
  }

  std::unique_ptr<ui::TForm> form;
  TTavikReadout* readout;
};

TEST_F(TavikReadoutTest, NewReadoutShowsOnlyItsLabelArea) {
  EXPECT_TRUE(readout->LabelArea->Visible());
  EXPECT_FALSE(readout->ClientPanel->Visible());
  EXPECT_EQ(readout->LabelArea->BoundsRect(), QRect(0, 0, 200, 100));
  EXPECT_TRUE(readout->Grid->Visible());
  EXPECT_FALSE(readout->Console->Visible());
  EXPECT_EQ(readout->GetColCount(), 2);
  EXPECT_EQ(readout->GetFixedRows(), 1);
  EXPECT_EQ(readout->GetPixelWidth(), 200);
  EXPECT_EQ(readout->GetPixelHeight(), 100);
}

TEST_F(TavikReadoutTest, LabelAtBottomRightKeepsItsDistanceWhenTheAreaResizes) {
  readout->SetLabelProperty(3, "Caption", "12.5 dB");
  readout->SetLabelProperty(3, "Width", "40");
  readout->SetLabelProperty(3, "Position", " BottomRight , 5 , 10 ");
  ui::TLabel* label = readout->Label(3);
  ASSERT_NE(label, nullptr);
  const int height = label->Height();
  EXPECT_EQ(label->Width(), 40);
  EXPECT_EQ(label->Left(), 155);
  EXPECT_EQ(label->Top(), 100 - 10 - height);
  EXPECT_EQ(readout->GetLabelProperty(3, "Position"), "BottomRight,5,10");
  EXPECT_EQ(readout->GetLabelProperty(3, "Right"), "195");
  EXPECT_EQ(readout->GetLabelProperty(3, "Bottom"), "90");

  form->SetClientSize(300, 150);
  EXPECT_EQ(label->Left(), 300 - 5 - 40);
  EXPECT_EQ(label->Top(), 150 - 10 - height);

  // A new caption with automatic size keeps the corner where it was.
  readout->SetLabelProperty(3, "Width", "0");
  readout->SetLabelProperty(3, "Caption", "a much longer caption");
  EXPECT_GT(label->Width(), 40);
  EXPECT_EQ(label->Left() + label->Width(), 295);
}

TEST_F(TavikReadoutTest, LabelPropertiesReadBack) {
  EXPECT_EQ(readout->GetLabelProperty(7, "Caption"), "");
  EXPECT_EQ(readout->Label(7), nullptr);
  readout->SetLabelProperty(7, "Caption", "Power");
  readout->SetLabelProperty(7, "Alignment", "Center");
  readout->SetLabelProperty(7, "Alignment", "Middle");  // changes nothing
  readout->SetLabelProperty(7, "Visible", "False");
  readout->SetLabelProperty(7, "Visible", "maybe");
  readout->SetLabelProperty(7, "FontStyle", "B");
  EXPECT_EQ(readout->GetLabelProperty(7, "Caption"), "Power");
  EXPECT_EQ(readout->GetLabelProperty(7, "Alignment"), "Center");
  EXPECT_EQ(readout->GetLabelProperty(7, "Visible"), "False");
  EXPECT_EQ(readout->GetLabelProperty(7, "Position"), "TopLeft,0,0");
  EXPECT_EQ(readout->GetLabelProperty(7, "FontStyle"), "B");
  EXPECT_TRUE(readout->Label(7)->Font().bold);
  EXPECT_EQ(readout->GetLabelProperty(7, "Unknown"), "");

  for (int n : {-2, 1000}) {
    readout->SetLabelProperty(n, "Caption", "x");
    EXPECT_EQ(readout->GetLabelProperty(n, "Caption"), "") << n;
  }
  readout->ClearLabel();
  EXPECT_EQ(readout->Label(7), nullptr);
  EXPECT_EQ(readout->GetLabelProperty(7, "Caption"), "");
}

TEST_F(TavikReadoutTest, AreaColourReachesLabelsWithoutTheirOwnAndSchemesSwitch) {
  readout->SetLabelProperty(1, "Caption", "plain");
  readout->SetLabelProperty(2, "Caption", "own");
  readout->SetLabelProperty(2, "Color", "Red,Blue");
  readout->SetLabelProperty(-1, "Color", "Navy");
  EXPECT_EQ(readout->GetLabelProperty(-1, "Color"), "Navy,Navy");
  EXPECT_EQ(readout->LabelArea->Color(), ui::clNavy);
  EXPECT_EQ(readout->Label(1)->Color(), ui::clNavy);
  EXPECT_EQ(readout->Label(2)->Color(), ui::clRed);

  form->SetColor(ui::clWhite);  // the inverted scheme
  EXPECT_EQ(readout->Label(2)->Color(), ui::clBlue);
  EXPECT_EQ(readout->Label(1)->Color(), ui::clNavy);
  form->SetColor(ui::clBlack);
  EXPECT_EQ(readout->Label(2)->Color(), ui::clRed);

  // Reset: the area takes the component's colour again, and so does label 1.
  readout->SetLabelProperty(-1, "Color", "");
  EXPECT_EQ(readout->LabelArea->Color(), ui::clBlack);
  EXPECT_EQ(readout->Label(1)->Color(), ui::clBlack);

  // A colour that does not convert changes nothing.
  readout->SetLabelProperty(2, "Color", "Nonsense");
  EXPECT_EQ(readout->GetLabelProperty(2, "Color"), "Red,Blue");
}

TEST_F(TavikReadoutTest, LabelAreaLayoutInPixelsAndPercent) {
  form->SetClientSize(200, 300);
  readout->SetLabelPixelAlign("Top", 500);
  EXPECT_EQ(readout->LabelArea->Height(), 300);
  readout->SetLabelPixelAlign("Top", 120);
  EXPECT_EQ(readout->LabelArea->BoundsRect(), QRect(0, 0, 200, 120));
  EXPECT_TRUE(readout->ClientPanel->Visible());
  EXPECT_EQ(readout->ClientPanel->BoundsRect(), QRect(0, 120, 200, 180));
  readout->SetLabelAlign("Top", 150);
  EXPECT_EQ(readout->LabelArea->Height(), 300);
  readout->SetLabelAlign("Bottom", 25);
  EXPECT_EQ(readout->LabelArea->BoundsRect(), QRect(0, 225, 200, 75));
  readout->SetLabelAlign("Sideways", 10);  // changes nothing
  EXPECT_EQ(readout->LabelArea->BoundsRect(), QRect(0, 225, 200, 75));
  // A percentage follows the component's size.
  form->SetClientSize(200, 400);
  EXPECT_EQ(readout->LabelArea->Height(), 100);

  readout->SetLabelAlign("None", 0);
  EXPECT_FALSE(readout->LabelArea->Visible());
  EXPECT_EQ(readout->ClientPanel->BoundsRect(), QRect(0, 0, 200, 400));
  readout->SetGridPixelAlign("Left", 80);
  EXPECT_EQ(readout->Grid->BoundsRect(), QRect(0, 0, 80, 400));
  EXPECT_TRUE(readout->Console->Visible());
  EXPECT_EQ(readout->Console->BoundsRect(), QRect(80, 0, 120, 400));
  readout->SetGridAlign("None", 0);
  EXPECT_FALSE(readout->Grid->Visible());
  EXPECT_EQ(readout->Console->BoundsRect(), QRect(0, 0, 200, 400));
}

TEST_F(TavikReadoutTest, ShrinkingTheGridFreesCellAttributes) {
  readout->SetCellProperty(1, 0, "Color", "Red");
  readout->SetStringColorChange(1, 0, 2, "Lime");
  readout->SetCell(1, 1, "x");
  EXPECT_EQ(readout->GetCellProperty(1, 0, "Color"), "Red,Red");
  readout->SetColCount(1);
  EXPECT_EQ(readout->CellAttr(1, 0), nullptr);
  EXPECT_EQ(readout->GetCellProperty(1, 0, "Color"), "");
  readout->SetColCount(2);
  ASSERT_NE(readout->CellAttr(1, 0), nullptr);
  EXPECT_FALSE(readout->CellAttr(1, 0)->color.set);
  EXPECT_TRUE(readout->CellAttr(1, 0)->colorChanges.empty());
  EXPECT_EQ(readout->GetCell(1, 1), "");

  // Growing keeps what the remaining cells had.
  readout->SetCellProperty(0, 1, "FontColor", "Yellow,Black");
  readout->SetRowCount(4);
  EXPECT_EQ(readout->GetCellProperty(0, 1, "FontColor"), "Yellow,Black");
  EXPECT_EQ(readout->GetRowCount(), 4);

  // Sizes a script cannot mean are refused; counts below 1 count as 1.
  readout->SetRowCount(2000000000);
  EXPECT_EQ(readout->GetRowCount(), 4);
  readout->SetColCount(-3);
  EXPECT_EQ(readout->GetColCount(), 1);
  EXPECT_EQ(readout->GetFixedCols(), 0);
}

TEST_F(TavikReadoutTest, ColourChangesReplaceByPositionAndReportBadColours) {
  EXPECT_TRUE(readout->SetStringColorChange(1, 1, 3, "Red"));
  EXPECT_TRUE(readout->SetStringColorChange(1, 1, -2, "Blue,Green"));
  EXPECT_TRUE(readout->SetStringColorChange(1, 1, 3, "Lime"));
  const auto& changes = readout->CellAttr(1, 1)->colorChanges;
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].position, 3);
  EXPECT_EQ(changes[0].color, ui::clLime);
  EXPECT_EQ(changes[1].color, ui::clBlue);
  EXPECT_FALSE(readout->SetStringColorChange(1, 1, 4, "Nonsense"));
  EXPECT_EQ(changes.size(), 2u);
  EXPECT_TRUE(readout->SetStringColorChange(1, 1, 0, ""));
  EXPECT_TRUE(readout->CellAttr(1, 1)->colorChanges.empty());
}

TEST_F(TavikReadoutTest, TitleWidthsCountZeroCharacters) {
  readout->SetColCount(4);
  readout->SetRowCount(3);
  readout->SetCell(2, 0, "Level");
  EXPECT_EQ(readout->Grid->ColWidth(2), ZeroWidth(5) + 4);
  readout->SetCell(1, 1, "a longer text");  // not a title row: no change
  EXPECT_EQ(readout->Grid->ColWidth(1), 7);

  readout->SetCell(0, 2, "Frequency");
  readout->SetCell(1, 0, "dB");
  readout->SetCell(3, 0, "Time");
  readout->AdjustColWidths();
  EXPECT_EQ(readout->Grid->ColWidth(0), ZeroWidth(9) + 4);
  for (int col : {1, 2, 3}) EXPECT_EQ(readout->Grid->ColWidth(col), ZeroWidth(5) + 4) << col;

  readout->ClearGrid();
  for (int col : {0, 1, 2, 3}) EXPECT_EQ(readout->GetCell(col, 0), "");
  readout->AdjustColWidths();
  EXPECT_EQ(readout->Grid->ColWidth(1), 7 + 4);  // at least the default width
}

TEST_F(TavikReadoutTest, CellColoursFollowCellGridAndScheme) {
  form->SetClientSize(300, 200);
  readout->SetLabelAlign("None", 0);
  ASSERT_EQ(readout->Grid->BoundsRect(), QRect(0, 0, 300, 200));
  readout->SetColCount(3);
  readout->SetRowCount(3);
  readout->Grid->SetDefaultColWidth(40);
  readout->SetCellProperty(-1, 0, "Color", "Navy,Silver");
  readout->SetCellProperty(-1, -1, "FixedColor", "Maroon");
  readout->SetCellProperty(2, 2, "Color", "Green,Olive");
  readout->SetCellProperty(1, 1, "SelectedColor", "Purple");
  readout->SetCol(1);
  readout->SetRow(1);
  EXPECT_EQ(readout->GetCellProperty(-1, 5, "FixedColor"), "Maroon,Maroon");

  auto at = [&](int col, int row) {
    QImage image = readout->Grid->Render();
    QRect rect = readout->Grid->CellRect(col, row);
    return ui::FromQRgb(image.pixel(rect.right() - 1, rect.bottom() - 1));
  };
  EXPECT_EQ(at(0, 0), ui::clMaroon);
  EXPECT_EQ(at(1, 1), ui::clPurple);  // selected
  EXPECT_EQ(at(2, 1), ui::clNavy);
  EXPECT_EQ(at(2, 2), ui::clGreen);
  form->SetColor(ui::clWhite);
  EXPECT_EQ(at(2, 1), ui::clSilver);
  EXPECT_EQ(at(2, 2), ui::clOlive);

  // Whole columns: the selection spans every non-fixed row of its left column.
  readout->SetColumnSelect(true);
  EXPECT_FALSE(readout->RowSelect());
  EXPECT_EQ(at(1, 2), ui::ColorToRGB(ui::SystemColor(13)));  // the system's highlight
  EXPECT_EQ(at(2, 2), ui::clOlive);
  readout->SetRowSelect(true);
  EXPECT_FALSE(readout->ColumnSelect());
}

TEST_F(TavikReadoutTest, GridScrollsToTheCurrentCellAndKeepsFixedRows) {
  form->SetClientSize(100, 100);  // a title row and three rows of 25 pixels show
  readout->SetLabelAlign("None", 0);
  readout->SetRowCount(20);
  readout->Grid->SetColWidth(1, 60);
  readout->SetCell(1, 10, "ten");
  readout->SetCellProperty(1, 9, "Color", "Lime");
  readout->SetRow(10);
  ui::TStringGrid& grid = *readout->Grid;
  EXPECT_EQ(grid.TopRow(), 8);
  EXPECT_EQ(grid.CellRect(1, 10), QRect(grid.ColWidth(0) + 1, 75, 60, 24));
  EXPECT_EQ(grid.CellRect(1, 0).top(), 0);  // the title row stays
  EXPECT_TRUE(grid.CellRect(1, 2).isEmpty());
  int32_t col = -1, row = -1;
  ASSERT_TRUE(grid.CellAt(QPoint(grid.ColWidth(0) + 5, 80), col, row));
  EXPECT_EQ(QPoint(col, row), QPoint(1, 10));
  QImage image = grid.Render();
  EXPECT_EQ(ui::FromQRgb(image.pixel(grid.ColWidth(0) + 50, 70)), ui::clLime);  // row 9 lies at 50..74

  grid.ScrollTo(1, 1);
  EXPECT_GE(grid.CellRect(1, 10).top(), grid.Height());
  EXPECT_EQ(grid.CellRect(1, 1).top(), 25);
  grid.ScrollTo(100, 1);  // at most the last row on top
  EXPECT_EQ(grid.TopRow(), 19);
  readout->SetRowCount(5);
  EXPECT_EQ(grid.TopRow(), 4);
}

TEST_F(TavikReadoutTest, ConsoleWritesRaiseTheLimit) {
  readout->SetGridAlign("None", 0);
  readout->SetLabelAlign("None", 0);
  std::string big(70000, 'x');
  readout->Write(big);
  EXPECT_EQ(readout->GetText(), big);
  EXPECT_EQ(readout->Console->MaxLength(), 70000 + 65536);
  readout->WriteLine("next");
  EXPECT_EQ(readout->GetText(), big + "\nnext");
  EXPECT_EQ(readout->Console->MaxLength(), 70005 + 65536);

  readout->SetText("one\ntwo");
  EXPECT_EQ(readout->Console->LastLine(), "two");
  readout->ClearText();
  readout->WriteLine("first");
  readout->WriteColoredLine("alarm", "Red");
  readout->WriteColoredLine("plain", "NoColour");
  EXPECT_EQ(readout->GetText(), "first\nalarm\nplain");

  readout->SetConsoleProperty("Color", "Teal,White");
  EXPECT_EQ(readout->Console->Color(), ui::clTeal);
  EXPECT_EQ(readout->GetConsoleProperty("Color"), "Teal,White");
  readout->ClearText();
  EXPECT_EQ(readout->GetConsoleProperty("Color"), "");
  EXPECT_EQ(readout->Console->Color(), ui::clTeal);  // until the parent changes
  form->SetColor(ui::clBlack);
  EXPECT_EQ(readout->Console->Color(), ui::clBlack);
}

}  // namespace
}  // namespace tavik

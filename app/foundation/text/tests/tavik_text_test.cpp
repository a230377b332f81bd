#include <gtest/gtest.h>

#include <QCursor>
#include <QTextBlock>
#include <QTextCursor>

#include "form_fixture.h"
#include "text/tavik_text.h"

namespace tavik::testing {
namespace {

class TavikTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApplication();
    host = std::make_unique<ui::TPanel>(nullptr);
    host->SetColor(ui::clBlack);
    host->SetBounds(0, 0, 300, 200);
    text = new TTavikText(host.get());
    text->SetAlign(ui::Align::Client);
    text->ApplyEditStyle();
  }

  // The character format of the character at a position.
  QTextCharFormat FormatAt(int position) {
    QTextCursor cursor(text->Editor->document());
    cursor.setPosition(position);
    cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
    return cursor.charFormat();
  }

  std::unique_ptr<ui::TPanel> host;
  TTavikText* text;
};

TEST_F(TavikTextTest, SetRtfLoadsLineByLineAndSetTextExactly) {
  struct Case {
    const char* in;
    const char* rtf;
  } cases[] = {{"", ""}, {"abc", "abc\n"}, {"a\r\nb", "a\nb\n"}, {"a\rb\n", "a\nb\n"}, {"a\n\nb", "a\n\nb\n"}};
  for (const Case& c : cases) {
    text->SetRTF(c.in);
    EXPECT_EQ(text->GetText(), c.rtf) << c.in;
  }
  text->SetText("x\ny");
  EXPECT_EQ(text->GetText(), "x\ny");
  EXPECT_EQ(text->Editor->textCursor().position(), 0);
}

TEST_F(TavikTextTest, SetTextStartsInTheDefaultColourWithoutStyle) {
  text->SetText("abcdef");
  text->SetAttribute(0, 6, "Red", "BIUS");
  text->SetText("ghi");
  QTextCharFormat format = FormatAt(1);
  EXPECT_FALSE(format.hasProperty(QTextFormat::ForegroundBrush));
  EXPECT_NE(format.fontWeight(), QFont::Bold);
  EXPECT_FALSE(format.fontUnderline());
}

TEST_F(TavikTextTest, SetAttributeColoursAndStylesARangeAndKeepsTheSelection) {
  text->SetText("0123456789");
  text->SetSelPosition(7, 2);
  text->SetAttribute(2, 3, "red", "BU");
  for (int position : {2, 3, 4}) {
    QTextCharFormat format = FormatAt(position);
    EXPECT_EQ(format.foreground().color(), QColor(255, 0, 0)) << position;
    EXPECT_EQ(format.fontWeight(), QFont::Bold);
    EXPECT_TRUE(format.fontUnderline());
    EXPECT_FALSE(format.fontItalic());
    EXPECT_FALSE(format.fontStrikeOut());
  }
  for (int position : {1, 5}) EXPECT_NE(FormatAt(position).fontWeight(), QFont::Bold) << position;
  EXPECT_EQ(text->Editor->textCursor().selectionStart(), 7);
  EXPECT_EQ(text->Editor->textCursor().selectionEnd(), 9);

  // A name that is no colour changes only the style.
  text->SetAttribute(2, 1, "Reddish", "xIx");
  QTextCharFormat format = FormatAt(2);
  EXPECT_EQ(format.foreground().color(), QColor(255, 0, 0));
  EXPECT_TRUE(format.fontItalic());
  EXPECT_NE(format.fontWeight(), QFont::Bold);
  EXPECT_FALSE(format.fontUnderline());

  // "cl" names and the empty name (the editor's colour); lower-case letters
  // are no styles.
  text->SetAttribute(3, 1, "clLime", "bius");
  EXPECT_EQ(FormatAt(3).foreground().color(), QColor(0, 255, 0));
  EXPECT_FALSE(FormatAt(3).fontUnderline());
  text->SetAttribute(4, 1, "", "S");
  EXPECT_EQ(FormatAt(4).foreground().color(), QColor(255, 255, 255));
  EXPECT_TRUE(FormatAt(4).fontStrikeOut());
  EXPECT_EQ(text->Editor->textCursor().selectionStart(), 7);
  EXPECT_EQ(text->Editor->textCursor().selectionEnd(), 9);
}

TEST_F(TavikTextTest, RangesOutsideTheTextAreClipped) {
  text->SetText("abc");
  text->SetAttribute(1, 100, "Blue", "B");
  EXPECT_EQ(FormatAt(2).fontWeight(), QFont::Bold);
  text->SetSelPosition(-5, 2);
  EXPECT_EQ(text->Editor->textCursor().selectionEnd(), 0);
  text->SetSelPosition(2, 1000);
  EXPECT_EQ(text->Editor->textCursor().selectionStart(), 2);
  EXPECT_EQ(text->Editor->textCursor().selectionEnd(), 3);
}

TEST_F(TavikTextTest, BorderColourNames) {
  EXPECT_EQ(text->GetBorderColor(), "None");
  struct Case {
    const char* set;
    const char* get;
  } cases[] = {{"DkGray", "Gray"}, {"ltgray", "Silver"}, {"TEAL", "Teal"}, {"None", "None"},
               {"Unknown", "Teal"}, {"yellow", "Yellow"}, {"clRed", "Yellow"}};
  for (const Case& c : cases) {
    text->SetBorderColor(c.set);
    EXPECT_EQ(text->GetBorderColor(), c.get) << c.set;
  }
  EXPECT_TRUE(text->Border->Visible());
  EXPECT_EQ(text->Border->BoundsRect(), text->Editor->BoundsRect().adjusted(-1, -1, 1, 1));
}

TEST_F(TavikTextTest, MarkerLine) {
  text->SetMarkerText("1.000 GHz", "-10 dBm");
  EXPECT_EQ(text->MarkerTitleLabel->Caption(), " Marker: ");
  EXPECT_EQ(text->MarkerLabel->Left(), text->MarkerTitleLabel->Left() + text->MarkerTitleLabel->Width());
  EXPECT_GT(text->MarkerLabel->Left(), 0);
  EXPECT_EQ(text->ReferenceLabel->Left(), text->MarkerLabel->Left());
  EXPECT_EQ(text->ReferenceLabel->Top(), text->MarkerLabel->Top() + 15);
  EXPECT_EQ(text->MarkerLabel->Top(), -2);

  text->SetMarkerText("", "ref");
  EXPECT_EQ(text->MarkerTitleLabel->Caption(), "");
  EXPECT_EQ(text->ReferenceLabel->Caption(), "ref");
  EXPECT_TRUE(text->ReferenceLabel->Visible());

  text->SetMarkerTextColor("Yellow");
  EXPECT_EQ(text->MarkerLabel->Font().color, ui::clYellow);
  text->SetMarkerTextColor("nonsense");
  EXPECT_EQ(text->ReferenceLabel->Font().color, text->Font().color);
}

TEST_F(TavikTextTest, EditStyleFollowsReadOnly) {
  EXPECT_TRUE(text->ReadOnly());
  EXPECT_EQ(text->Editor->Font().name, "Courier New");
  EXPECT_EQ(text->Editor->Font().Size(), 11);
  EXPECT_EQ(text->Editor->lineWrapMode(), QTextEdit::WidgetWidth);
  EXPECT_EQ(text->Editor->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  text->SetReadOnly(false);
  EXPECT_EQ(text->Editor->Font().Size(), 12);
  EXPECT_FALSE(text->Editor->ReadOnly());
  EXPECT_EQ(text->Editor->lineWrapMode(), QTextEdit::NoWrap);
  EXPECT_EQ(text->Editor->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
  // The editor keeps its parent's colour but has a font of its own.
  EXPECT_TRUE(text->Editor->ParentColor());
  EXPECT_FALSE(text->Editor->ParentFont());
}

TEST_F(TavikTextTest, EditorLiesInsideTheClientPanelAndReportsItsTextArea) {
  QRect client = text->ClientPanel->ClientRect();
  EXPECT_EQ(text->Editor->BoundsRect(), client.adjusted(1, 1, -1, -1));
  EXPECT_EQ(text->ClientPanel->Top(), 30);
  EXPECT_EQ(text->GetTextRectLeft(), 0);
  // The read-only editor always shows its vertical scroll bar.
  EXPECT_GT(text->GetTextRectRight(), 0);
  EXPECT_LT(text->GetTextRectRight(), text->Editor->Width());
  EXPECT_EQ(text->GetTextRectBottom(), text->Editor->Height());
}

TEST_F(TavikTextTest, InvertColorRedrawsWhenTextIsShown) {
  int draws = 0;
  text->OnDraw = [&] { ++draws; };
  text->InvertColor(true);
  EXPECT_EQ(draws, 0);
  EXPECT_EQ(text->Editor->Color(), ui::clWhite);
  EXPECT_EQ(text->Editor->Font().color, ui::clBlack);
  text->SetText("abc");
  text->InvertColor(false);
  EXPECT_EQ(draws, 1);
  EXPECT_EQ(text->GetText(), "");  // read-only: emptied for the script to write again
  EXPECT_EQ(text->Editor->Color(), ui::clBlack);

  // Editable text is kept and drawn over.
  text->SetReadOnly(false);
  text->SetText("typed");
  text->Redraw();
  EXPECT_EQ(draws, 2);
  EXPECT_EQ(text->GetText(), "typed");
}

TEST_F(TavikTextTest, CaretGoesWhereTheMousePointsOnlyWhileEditable) {
  host->show();
  text->SetText("first line\nsecond line\nthird line");
  QRect line = text->Editor->cursorRect(QTextCursor(text->Editor->document()->findBlockByNumber(2)));
  QCursor::setPos(text->Editor->viewport()->mapToGlobal(line.center() + QPoint(2, 0)));
  text->PlaceCaretAtMouse();
  EXPECT_EQ(text->Editor->textCursor().position(), 0);
  text->SetReadOnly(false);
  text->PlaceCaretAtMouse();
  EXPECT_EQ(text->Editor->textCursor().block().blockNumber(), 2);
}

}  // namespace
}  // namespace tavik::testing

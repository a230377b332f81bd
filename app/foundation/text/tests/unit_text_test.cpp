#include <gtest/gtest.h>

#include <algorithm>

#include <QCursor>
#include <QTextBlock>
#include <QTextCursor>

#include "form_fixture.h"
#include "text/unit_text.h"

namespace tavik::testing {
namespace {

class FormTextTest : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    Exec({
        "class Drawn:",
        "  def __init__(self):",
        "    self.calls = []",
        "  def OnDraw(self):",
        "    self.calls.append('draw')",
        "  def OnActivate(self):",
        "    self.calls.append('activate')",
        "class MgDrawn:",
        "  def __init__(self):",
        "    self.calls = []",
        "  def OnMgDraw(self, Graph):",
        "    self.calls.append(Graph)",
        "drawn = Drawn()",
        "mg = MgDrawn()",
    });
    form = std::make_unique<TFormText>(shell, &palette);
    form->SetTag(6);
  }
  void TearDown() override {
    form.reset();
    FormTest::TearDown();
  }

  std::unique_ptr<TFormText> form;
};

TEST_F(FormTextTest, BindGeneratesTheDrawFunction) {
  ASSERT_EQ(form->Bind("drawn"), 0);
  std::vector<std::string> lines = form->GlueLines("drawn");
  std::vector<std::string> draw = {"def View1Draw(Graph):", "  try:", "    drawn.OnDraw", "  except:",
                                   "    drawn.OnMgDraw(Graph)", "  else:", "    drawn.OnDraw()"};
  EXPECT_NE(std::search(lines.begin(), lines.end(), draw.begin(), draw.end()), lines.end());
  form->TavikText1Draw(1);
  EXPECT_EQ(Eval("drawn.calls"), "['draw']");
  EXPECT_EQ(form->Unbind(), 0);
  form->TavikText1Draw(1);
  EXPECT_EQ(Eval("drawn.calls"), "['draw']");
}

TEST_F(FormTextTest, ReadOnlyViewWithTextDrawsOnceOnAResize) {
  ASSERT_EQ(form->Bind("drawn"), 0);
  form->TavikText1->SetText("abc");
  form->SetClientSize(500, 300);
  EXPECT_EQ(Eval("drawn.calls"), "['draw']");
  EXPECT_EQ(form->TavikText1->GetText(), "");
  // Without text a resize draws nothing.
  form->SetClientSize(400, 250);
  EXPECT_EQ(Eval("drawn.calls"), "['draw']");
}

TEST_F(FormTextTest, SecondGraphIsMadeOnceAndDrawsAsGraphTwo) {
  ASSERT_EQ(form->Bind("mg"), 0);
  EXPECT_EQ(form->TavikText2, nullptr);
  form->SetBorderColor("Teal");
  form->SetGraphNum(2);
  TTavikText* second = form->TavikText2;
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->GetBorderColor(), "Teal");
  EXPECT_EQ(second->Editor->Font().name, "Courier New");
  form->SetGraphNum(1);
  EXPECT_FALSE(form->PanelGraph2->Visible());
  form->SetGraphNum(2);
  EXPECT_EQ(form->TavikText2, second);
  int texts = 0;
  for (QObject* child : form->PanelGraph2->children()) texts += dynamic_cast<TTavikText*>(child) ? 1 : 0;
  EXPECT_EQ(texts, 1);

  int half = form->PanelBorder->ClientHeight() / 2;
  EXPECT_EQ(form->PanelGraph1->Height(), half);
  EXPECT_EQ(form->PanelGraph2->Height(), half);
  form->SetClientSize(400, 301);
  EXPECT_EQ(form->PanelGraph1->Height(), form->PanelBorder->ClientHeight() / 2);
  EXPECT_EQ(form->PanelGraph2->Height(), form->PanelBorder->ClientHeight() / 2);

  second->Redraw();
  form->TavikText1->Redraw();
  EXPECT_EQ(Eval("mg.calls"), "[2, 1]");
}

TEST_F(FormTextTest, BorderAndInversionReachBothComponents) {
  form->SetGraphNum(2);
  form->SetBorderColor("DkGray");
  EXPECT_EQ(form->TavikText1->GetBorderColor(), "Gray");
  EXPECT_EQ(form->TavikText2->GetBorderColor(), "Gray");
  form->SetBorderColor("None");
  EXPECT_EQ(form->TavikText1->GetBorderColor(), "None");
  EXPECT_EQ(form->TavikText2->GetBorderColor(), "None");
  form->InvertColor(true);
  EXPECT_EQ(form->Color(), ui::clWhite);
  EXPECT_EQ(form->TavikText1->Editor->Color(), ui::clWhite);
  EXPECT_EQ(form->TavikText2->Editor->Font().color, ui::clBlack);
}

TEST_F(FormTextTest, ActivationPutsTheEditableCaretUnderTheMouse) {
  ASSERT_EQ(form->Bind("drawn"), 0);
  form->show();
  TTavikText* text = form->TavikText1;
  text->SetReadOnly(false);
  text->SetText("one\ntwo\nthree");
  QRect line = text->Editor->cursorRect(QTextCursor(text->Editor->document()->findBlockByNumber(1)));
  QCursor::setPos(text->Editor->viewport()->mapToGlobal(line.center() + QPoint(2, 0)));
  form->FormActivate();
  EXPECT_EQ(Eval("drawn.calls"), "['activate']");
  EXPECT_EQ(text->Editor->textCursor().block().blockNumber(), 1);
}

TEST_F(FormTextTest, NoDrawOutsideTheViewSlots) {
  form->SetTag(16);
  EXPECT_EQ(form->Bind("drawn"), -200);
  form->TavikText1->Redraw();
  EXPECT_EQ(Eval("drawn.calls"), "[]");
}

}  // namespace
}  // namespace tavik::testing

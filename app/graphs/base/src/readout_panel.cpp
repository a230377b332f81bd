#include "graphs/readout_panel.h"

#include <optional>

#include "tavik/color_names.h"

namespace tavik::graphs {
namespace {


std::string Suffix(int column) { return column == 2 ? "2" : ""; }

}  // namespace

void ReadoutPanel::Build(ui::TPanel* panel, GraphLabels& labels, std::vector<std::string> rows) {
  panel_ = panel;
  labels_ = &labels;
  rows_ = std::move(rows);
  for (const std::string& name : Names()) labels.Add(panel, name.c_str());
  for (const char* name : {"LabelDeltaTitle", "LabelDeltaTitle2"}) {
    ui::TFont font = labels.Label(name)->Font();
    font.name = "Symbol";
    labels.Label(name)->SetFont(font);
  }
}

std::vector<std::string> ReadoutPanel::Names() const {
  std::vector<std::string> names;
  for (int column : {1, 2}) {
    names.push_back("LabelMarkerTitle" + Suffix(column));
    names.push_back("LabelDeltaTitle" + Suffix(column));
    for (const std::string& row : rows_) names.push_back("LabelMarker" + row + Suffix(column));
  }
  return names;
}

void ReadoutPanel::Layout(int minSecondWidth) {
  const int half = panel_->Width() / 2;
  for (const char* name : {"LabelDeltaTitle", "LabelDeltaTitle2"}) {
    ui::TFont font = labels_->Label(name)->Font();
    font.height = panel_->Font().height;
    labels_->Label(name)->SetFont(font);
  }
  for (int column : {1, 2}) {
    ui::TLabel* delta = labels_->Label("LabelDeltaTitle" + Suffix(column));
    ui::TLabel* title = labels_->Label("LabelMarkerTitle" + Suffix(column));
    const int left = column == 2 ? half : 0;
    delta->SetBounds(left, -2, delta->Width(), delta->Height());
    const int titleLeft = left + (delta->Caption().empty() ? 0 : delta->Width());
    title->SetBounds(titleLeft, -2, title->Width(), title->Height());
    const int textLeft = titleLeft + title->Width();
    int top = -2;
    for (const std::string& row : rows_) {
      ui::TLabel* text = labels_->Label("LabelMarker" + row + Suffix(column));
      text->SetBounds(textLeft, top, text->Width(), text->Height());
      top += kLabelStep;
    }
  }
  const bool second = panel_->Width() >= minSecondWidth;
  for (const std::string& name : Names())
    if (name.back() == '2') labels_->Label(name)->SetVisible(second);
}

void ReadoutPanel::Clear(ui::TColor color) { Show({}, {}, {}, color); }

void ReadoutPanel::Show(const ReadoutTitles& titles, const std::vector<std::string>& first,
                        const std::vector<std::string>& second, ui::TColor color) {
  for (const std::string& name : Names()) labels_->Label(name)->SetFontColor(color);
  labels_->Label("LabelDeltaTitle")->SetCaption(titles.deltaTitle);
  labels_->Label("LabelMarkerTitle")->SetCaption(titles.markerTitle);
  labels_->Label("LabelDeltaTitle2")->SetCaption("");
  labels_->Label("LabelMarkerTitle2")->SetCaption(titles.title2);
  for (size_t i = 0; i < rows_.size(); ++i) {
    labels_->Label("LabelMarker" + rows_[i])->SetCaption(i < first.size() ? first[i] : "");
    labels_->Label("LabelMarker" + rows_[i] + "2")->SetCaption(i < second.size() ? second[i] : "");
  }
}

ui::TColor ReadoutColor(int ret, ui::TColor fontColor, bool blackBackground,
                        const std::function<void(std::string& colorName)>& ask) {
  if (ret & 1) return blackBackground ? ui::clGray : ui::clSilver;
  if (ret & 8) return ui::clRed;
  if (!ask) return fontColor;
  std::string colorStr = ui::ColorToName(fontColor);
  ask(colorStr);
  // A colour name ("Red"), else any identifier or number the colour
  // conversion takes ("clLime", "$0000FF").
  std::optional<ui::TColor> named = ui::IdentToColor(ColorNameToIdent(colorStr));
  return named ? *named : ui::IdentToColor(colorStr).value_or(fontColor);
}

}  // namespace tavik::graphs

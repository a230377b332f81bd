#include "graphs/graph_panels.h"

#include <QFontMetrics>

namespace tavik::graphs {

ui::TPanel* MakeGraphPanel(QWidget* parent, ui::Align align, int size) {
  auto* panel = new ui::TPanel(parent);
  panel->SetBevelOuter(ui::BevelCut::None);
  panel->SetCaption("");
  if (align == ui::Align::Top || align == ui::Align::Bottom)
    panel->SetHeight(size);
  else if (align == ui::Align::Left || align == ui::Align::Right)
    panel->SetWidth(size);
  panel->SetAlign(align);
  return panel;
}

void ShowXAxisLabels(ui::TLabel& left, ui::TLabel& right, const XAxisCaptions& t, int availableWidth) {
  left.SetCaption(t.leftCaption.empty() ? t.left : t.leftCaption + ": " + t.left);
  right.SetCaption(t.rightCaption.empty() ? t.right : t.rightCaption + ": " + t.right);
  if (availableWidth < left.Width() + right.Width() + 10) {
    left.SetCaption(t.left);
    right.SetCaption(t.right);
  }
}

void MakePlot(ui::TPanel* panel, ui::TPaintBox*& box, ui::TShape*& frame) {
  box = new ui::TPaintBox(panel);
  box->SetColor(ui::clBlack);
  frame = new ui::TShape(panel);
  frame->brush.style = ui::BrushStyle::Clear;
  frame->Widget()->setAttribute(Qt::WA_TransparentForMouseEvents);
  frame->Hide();
}

void PlacePlot(ui::TPaintBox& box, ui::TShape& frame, int width, int height) {
  box.SetBounds(kPlotMargin, 1, width, height);
  frame.SetBounds(kPlotMargin - 1, 0, width + 2, height + 2);
}

void LayoutYLabels(const GraphLabels& labels, ui::TPanel& panelY, ui::TPanel& panelYM, int labelHeight) {
  const int h = labelHeight, w = panelY.Width(), ph = panelY.Height();
  labels.Label("LabelYT")->SetBounds(0, -1, w, h);
  labels.Label("LabelYTU")->SetBounds(0, -1 + kLabelStep, w, h);
  labels.Label("LabelYBU")->SetBounds(0, ph - h - 1, w, h);
  labels.Label("LabelYB")->SetBounds(0, ph - h - 1 - kLabelStep, w, h);
  labels.Label("LabelXL")->SetLeft(w + kPlotMargin);
  const int top = labels.Label("LabelYTU")->Top() + h, bottom = labels.Label("LabelYB")->Top();
  if (bottom - top >= 30) {
    panelYM.SetBounds(0, top, w, bottom - top);
    panelYM.Show();
  } else {
    panelYM.Hide();
  }
}

void LayoutYMiddleLabels(const GraphLabels& labels, ui::TPanel& panelYM, int labelHeight, int offset) {
  const int w = panelYM.Width(), top = (panelYM.Height() - offset) / 2;
  labels.Label("LabelYM")->SetBounds(0, top, w, labelHeight);
  labels.Label("LabelYMU")->SetBounds(0, top + kLabelStep, w, labelHeight);
}

void LayoutXLabels(const GraphLabels& labels, ui::TPanel& panelX) {
  ui::TLabel* right = labels.Label("LabelXR");
  labels.Label("LabelXL")->SetTop(-2);
  right->SetBounds(panelX.Width() - right->Width(), -2, right->Width(), right->Height());
}

int LineHeight(const ui::TLabel& label) { return QFontMetrics(ui::ToQFont(label.Font())).height(); }

YLabelPanels MakeYLabelPanels(QWidget* parent, GraphLabels& labels) {
  YLabelPanels panels{MakeGraphPanel(parent, ui::Align::Left, kSideLabelsWidth), nullptr};
  for (const char* name : {"LabelYT", "LabelYTU", "LabelYB", "LabelYBU"}) labels.Add(panels.side, name, true);
  panels.middle = MakeGraphPanel(panels.side, ui::Align::None, 0);
  for (const char* name : {"LabelYM", "LabelYMU"}) labels.Add(panels.middle, name, true);
  return panels;
}

TriggerStrip MakeTriggerStrip(QWidget* parent, GraphLabels& labels) {
  TriggerStrip strip{MakeGraphPanel(parent, ui::Align::Top, kTriggerPanelHeight), nullptr, nullptr};
  strip.panel->Hide();
  ui::TLabel* timing = labels.Add(strip.panel, "LabelTrigger");
  timing->SetCaption("Timing:");
  timing->SetBounds(5, 2, timing->Width(), timing->Height());
  strip.frame = new ui::TShape(strip.panel);
  strip.frame->brush.style = ui::BrushStyle::Clear;
  strip.frame->SetAlign(ui::Align::Client);
  strip.frame->Widget()->setAttribute(Qt::WA_TransparentForMouseEvents);
  strip.box = new ui::TPaintBox(strip.panel);
  strip.box->SetColor(ui::clBlack);
  strip.box->SetBounds(0, 1, 0, kTriggerPanelHeight - 2);
  return strip;
}

ui::TLabel* GraphLabels::Add(QWidget* parent, const char* name, bool fixed) {
  auto* label = new ui::TLabel(parent);
  label->SetTransparent(true);
  label->SetHeight(LineHeight(*label));
  if (fixed) {
    label->SetAutoSize(false);
    label->SetCaptionAlignment(ui::Alignment::Right);
  }
  labels_.emplace_back(name, label);
  return label;
}

ui::TLabel* GraphLabels::Label(std::string_view name) const {
  for (const auto& [labelName, label] : labels_)
    if (labelName == name) return label;
  return nullptr;
}

std::string GraphLabels::Text(std::string_view name) const {
  ui::TLabel* label = Label(name);
  return label ? label->Caption() : std::string();
}

}  // namespace tavik::graphs

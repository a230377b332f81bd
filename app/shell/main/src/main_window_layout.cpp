// The look of the main window: a navy title strip with the logo, the product,
// the clock and the indicator panels, and the strip of the two progress bars
// below it; its place on the screen.

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "forms/floating_form.h"
#include "shell/main_window.h"
#include "shell/window_placement.h"

namespace tavik {
namespace {

constexpr int kClientWidth = 650;
constexpr int kClientHeight = 32;
constexpr int kLogoHeight = 23;
constexpr int kProgressHeight = 9;
constexpr int kIndicatorTop = 2;
constexpr int kIndicatorHeight = 19;
constexpr int kIndicatorGap = 2;
constexpr int kLogoWidth = 44;

// The logo: a drawn text mark, white on navy.
QImage LogoPicture() {
  QImage picture(kLogoWidth, kLogoHeight, QImage::Format_RGB32);
  picture.fill(ui::ToQColor(ui::clNavy));
  QPainter painter(&picture);
  QFont font("Tahoma");
  font.setPixelSize(15);
  font.setBold(true);
  font.setItalic(true);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(picture.rect(), Qt::AlignCenter, "Tavik");
  return picture;
}

// An indicator: a right-anchored coloured panel with its caption as a
// centred label over the whole panel.
ui::TPanel* MakeIndicator(QWidget* parent, int right, int width, ui::TColor color, ui::TLabel*& label,
                          const std::string& caption, ui::TColor fontColor) {
  auto* panel = new ui::TPanel(parent);
  panel->SetBevelOuter(ui::BevelCut::None);
  panel->SetColor(color);
  panel->SetBounds(right - width, kIndicatorTop, width, kIndicatorHeight);
  panel->anchorRight = true;
  label = MakeFormLabel(panel, caption, fontColor, true);
  label->SetAutoSize(false);
  label->SetCaptionAlignment(ui::Alignment::Center);
  label->SetBounds(0, 0, width, kIndicatorHeight);
  return panel;
}

// A progress bar: a lowered frame with the blue bar inside.
ui::TPanel* MakeProgressBar(QWidget* parent, ui::TShape*& bar) {
  auto* frame = new ui::TPanel(parent);
  frame->SetBevelOuter(ui::BevelCut::Lowered);
  bar = new ui::TShape(frame);
  bar->pen.color = ui::clBlue;
  bar->brush.color = ui::clBlue;
  bar->SetBounds(1, 1, 0, kProgressHeight - 2);
  return frame;
}

}  // namespace

void TForm1::BuildControls() {
  SetColor(ui::clNavy);
  SetFont(FormFont());
  SetClientSize(kClientWidth, kClientHeight);

  PanelLogo = new ui::TPanel(this);
  PanelLogo->SetBevelOuter(ui::BevelCut::None);
  PanelLogo->SetColor(ui::clNavy);
  PanelLogo->SetHeight(kLogoHeight);
  PanelLogo->SetAlign(ui::Align::Top);

  ImageLogo = new ui::TImage(PanelLogo);
  ImageLogo->SetPicture(LogoPicture());
  ImageLogo->SetBounds(0, 0, kLogoWidth, kLogoHeight);

  LabelProduct = new ui::TLabel(PanelLogo);
  ui::TFont productFont = FormFont(ui::clWhite, true);
  productFont.SetSize(13);
  LabelProduct->SetFont(productFont);
  LabelProduct->SetBounds(kLogoWidth + 4, 1, 0, 0);

  // From the right end: state, input, UNCAL, then the two overflow alarms
  // over the clock.
  int right = kClientWidth - kIndicatorGap;
  PanelState = MakeIndicator(PanelLogo, right, 81, ui::clWhite, LabelState, "PAUSE", ui::clBlack);
  right -= 81 + kIndicatorGap;
  PanelInput = MakeIndicator(PanelLogo, right, 97, ui::clWhite, LabelInput, "INPUT: CAL", ui::clBlack);
  PanelInput->Hide();
  right -= 97 + kIndicatorGap;
  PanelUncal = MakeIndicator(PanelLogo, right, 61, ui::clYellow, LabelUncal, "UNCAL", ui::clBlack);
  PanelUncal->Hide();
  right -= 61 + kIndicatorGap;
  LabelTime = MakeFormLabel(PanelLogo, "", ui::clWhite, false);
  LabelTime->SetAutoSize(false);
  LabelTime->SetCaptionAlignment(ui::Alignment::Right);
  LabelTime->SetBounds(right - 200, kIndicatorTop, 200, kIndicatorHeight);
  LabelTime->anchorRight = true;
  PanelOverDG = MakeIndicator(PanelLogo, right, 207, ui::clRed, LabelOverDG, "DIGITAL GAIN OVERFLOW", ui::clWhite);
  PanelOverDG->Hide();
  PanelOver = MakeIndicator(PanelLogo, right, 130, ui::clRed, LabelOver, "A/D OVERFLOW", ui::clWhite);
  PanelOver->Hide();

  PanelProgress = new ui::TPanel(this);
  PanelProgress->SetBevelOuter(ui::BevelCut::None);
  PanelProgress->SetHeight(kProgressHeight);
  PanelProgress->SetAlign(ui::Align::Bottom);
  ProgressBar1 = MakeProgressBar(PanelProgress, Bar1);
  ProgressBar1->SetAlign(ui::Align::Left);
  ProgressBar2 = MakeProgressBar(PanelProgress, Bar2);
  ProgressBar2->SetAlign(ui::Align::Client);
  ProgressBar1->OnResize = [this] { ProgressBar1Resize(); };
  ProgressBar2->OnResize = [this] { ProgressBar2Resize(); };
  PanelProgress->OnResize = [this] { PanelProgressResize(); };
  PanelProgressResize();
  ProgressBar1Resize();
  ProgressBar2Resize();
}

void TForm1::PlaceOnScreen() {
  QScreen* screen = QGuiApplication::primaryScreen();
  const QSize area = screen ? screen->geometry().size() : QSize(800, 600);
  const int caption = geometry().top() - frameGeometry().top();
  const MainWindowPlace place = PlaceMainWindow(area.width(), area.height(), caption);
  if (place.borderless) {
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  } else {
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  }
  // The client area goes to the top left of the 800 by 600 area; before the
  // window is shown its frame is not known yet.
  const int frameLeft = geometry().left() - frameGeometry().left();
  SetBounds(place.left + frameLeft, place.top + (place.borderless ? 0 : caption), Width(), Height());
}

void TForm1::PanelProgressResize() { ProgressBar1->SetWidth(PanelProgress->ClientWidth() / 2); }

void TForm1::ProgressBar1Resize() { Bar1->SetWidth(ProgressBar1->ClientWidth() - 2); }

void TForm1::ProgressBar2Resize() { Bar2->SetWidth(ProgressBar2->ClientWidth() - 2); }

}  // namespace tavik

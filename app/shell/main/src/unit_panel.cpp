// The on-screen front panels: the drawn panel, the key buttons over it, the
// labels printed on it, and where the window goes.

#include "shell/unit_panel.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <array>

#include "forms/floating_form.h"
#include "shell/main_window.h"
#include "tavik/key_codes.h"
#include "tavik/text_helpers.h"
#include "widgets/knob_picture.h"
#include "win/window.h"

namespace tavik {
namespace {

constexpr int kClientWidth = 528;
// The strip at the left holds the HIDE and More buttons. Key positions count from the window's
// left edge, positions in the picture from the strip's right edge, so the two differ by 48.
constexpr int kStripWidth = 48;
constexpr int kPlacementGap = 80;
// Lies between the folded height of 243 and the larger heights of both designs, so the window's
// height alone tells whether it is unfolded. A new design must keep to this.
constexpr int kMoreThreshold = 250;
const QColor kPanelColor(72, 76, 84);
const QColor kKeyColor(208, 208, 200);

// Function keys: tens digit 1 to 7 is the column, units digit 1 to 5 the row.
QRect FunctionKeyBounds(int32_t tag) {
  // Tag 123 gives column 12 - 11 = 1 and row 3 - 1 = 2, so the key stands at x 140, y 24 + 2 * 42
  // = 108. The first column is wider, 76 against 56, and so is placed apart from the even 64-pixel
  // steps of the others.
  const int column = tag / 10 - 11, row = tag % 10 - 1;
  const int left = column == 0 ? 56 : 140 + (column - 1) * 64;
  return QRect(left, 24 + row * 42, column == 0 ? 76 : 56, 36);
}

// Data-entry keys: the keypad (tens digit 3 to 5), the unit keys (6) and
// BKSP and ENTER (7) in columns, units digit 1 to 4 the row.
QRect EntryKeyBounds(int32_t tag) {
  // Tag 252 gives column 25 - 23 = 2 and row 1, so the key stands at x 56 + 112 = 168, y 256 + 40
  // = 296.
  const int column = tag / 10 - 23, row = tag % 10 - 1;
  return QRect(56 + column * 56, 256 + row * 40, 50, 34);
}

constexpr QRect kArrowDown(370, 256, 50, 30);  // 211
constexpr QRect kArrowUp(430, 256, 50, 30);    // 221
// Used twice: PanelPicture draws the knob here and BuildKeys lays two clear buttons over it, so
// both follow a change of this rectangle.
constexpr QRect kKnob(370, 296, 110, 110);

constexpr std::array<int32_t, 16> kLabelledKeys = {241, 251, 242, 232, 252, 233, 243, 253,
                                                   234, 244, 254, 231, 261, 262, 263, 264};

// The bytes are read as Latin-1, not UTF-8, and each CR LF pair becomes the single line break that
// Qt's text drawing expects.
QString CaptionText(const std::string& caption) {
  return QString::fromLatin1(caption.data(), qsizetype(caption.size())).replace("\r\n", "\n");
}

// The panel's picture: the dark front with the key areas framed and the knob.
QImage PanelPicture(int height) {
  QImage picture(kClientWidth - kStripWidth, height, QImage::Format_RGB32);
  picture.fill(kPanelColor);
  QPainter painter(&picture);
  painter.setPen(QColor(140, 144, 152));
  painter.drawRect(QRect(2, 18, picture.width() - 5, 222 - 18));
  painter.drawRect(QRect(2, 248, 290, 168));
  // From window to picture coordinates: x 370 becomes 322.
  const QRect knob = kKnob.translated(-kStripWidth, 0);
  painter.drawImage(knob.topLeft(), ui::KnobPicture(knob.width(), knob.height(), kPanelColor.rgb()));
  return picture;
}

// "/p x y" or "/m x y" at position i (with at least two more arguments).
bool PositionSwitch(const std::vector<std::string>& arguments, size_t i, const char* lower, const char* upper,
                    QPoint& place) {
  if (arguments[i] != lower && arguments[i] != upper) return false;
  // Both coordinates must follow the switch: "/p 10" at the end of the arguments is refused, and
  // place stays untouched.
  if (i + 2 >= arguments.size()) return false;
  // A coordinate that is not a number counts as 0, so "/p 100 x" gives (100, 0).
  place = QPoint(StrToIntDef(arguments[i + 1], 0), StrToIntDef(arguments[i + 2], 0));
  return true;
}

// Captions are found by key tag, so their order is free. BuildKeys also makes keys for tags that
// are not listed, such as 134 and 143; FormCreate gives those no caption.
const FrontPanelDesign kStandardDesign{
    389, 243, 423, false,
    {{111, "FREQUENCY/\r\nCHANNEL"}, {112, "SPAN"}, {113, "AMPLITUDE"}, {114, "TIMING"}, {115, "MEASURE"},
     {121, "RUN/\r\nSTOP"}, {122, "TRIG"}, {123, "RBW/\r\nFFT"}, {124, "TRACE/\r\nAVG"}, {125, "MEAS\r\nSETUP"},
     {131, "S/A"}, {132, "DEMOD"}, {133, "TIME"}, {135, "MARKER\r\n"}, {141, "SELECT"}, {142, "SCALE"},
     {144, "PEAK"}, {151, "DEFINE"}, {152, "LINES"}, {153, "SELECT"}, {155, "MARKER\r\nSETUP"}, {161, "HELP"},
     {162, "INPUT"}, {163, "CAL"}, {164, "SYSTEM"}, {165, "MACRO"}, {171, "PRESET"}, {172, "LOAD"},
     {173, "SAVE"}, {174, "PRINT"}, {175, "MACRO\r\nSETUP"}},
    {"ABC", "DEF", "s", "UNLOCK", "GHI", "JKL", "MNO", "ms", "PQRS", "TUV", "WXYZ", "\xB5s", "#%&/", "CAPS LOCK",
     "ns / dBm", "NEXT"},
    {"MEASUREMENT", "DISPLAY", "UTILITY", "MODE", "VIEW", "MARKERS"}};

const FrontPanelDesign kLuxDesign{
    394, 243, 428, true,
    {{111, "Frequency/\r\nChannel"}, {112, "Span"}, {113, "Amplitude"}, {114, "Acquisition/\r\nAnalysis"},
     {115, "Measure"}, {121, "Run/\r\nStop"}, {122, "Trig"}, {123, "RBW/\r\nFFT"}, {124, "Trace/\r\nAvg"},
     {125, "Meas\r\nSetup"}, {131, "S/A"}, {132, "Demod"}, {133, "Time"}, {135, "Marker\r\n"}, {141, " LUX "},
     {142, "Scale/\r\nLines"}, {144, "Peak"}, {151, "Select"}, {152, "Define"}, {153, "Select"},
     {155, "Marker\r\nSetup"}, {161, "Help"}, {162, "Input"}, {163, "Cal"}, {164, "System"}, {165, "Macro"},
     {171, "Preset"}, {172, "Load"}, {173, "Save"}, {174, "Print"}, {175, "Macro\r\nSetup"}},
    {"ABC", "DEF", "s", "Unlock", "GHI", "JKL", "MNO", "ms", "PQRS", "TUV", "WXYZ", "\xB5s", "#%&/", "Caps Lock",
     "ns / dBm", "Next"},
    {"Settings", "View", "Utility", "Mode", "Markers"}};

// The data-entry keys' captions, the same on both panels.
const std::pair<int32_t, const char*> kEntryCaptions[] = {
    {231, "7"},   {232, "4"},   {233, "1"},   {234, "0"},     {241, "8"},   {242, "5"},
    {243, "2"},   {244, "."},   {251, "9"},   {252, "6"},     {253, "3"},   {254, "+/-"},
    {261, "GHz"}, {262, "MHz"}, {263, "kHz"}, {264, "Hz"},    {271, "BKSP\r\n"}, {272, "ENTER\r\n"}};

}  // namespace

TSpeedButton::TSpeedButton(QWidget* parent) : QWidget(parent), ui::TControl(this) {}

void TSpeedButton::SetCaption(const std::string& caption) {
  caption_ = caption;
  Changed();
}

void TSpeedButton::SetItalic(bool italic) {
  ui::TFont font = Font();
  font.italic = italic;
  SetFont(font);
}

// A button without a handler ignores the click.
void TSpeedButton::Click() {
  if (OnClick) OnClick();
}

// The key acts on the press, not on the release, and holding it down does not repeat it.
void TSpeedButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) Click();
}

void TSpeedButton::paintEvent(QPaintEvent*) {
  // The knob halves are clear: the knob of the picture shows through.
  if (Tag == KEY_SCROLL_DOWN || Tag == KEY_SCROLL_UP) return;
  QPainter painter(this);
  const QRect face = rect().adjusted(0, 0, -1, -1);
  painter.fillRect(face, kKeyColor);
  // Light edges at the top and left and dark ones at the bottom and right make the key look
  // raised.
  painter.setPen(Qt::white);
  painter.drawLine(face.topLeft(), face.topRight());
  painter.drawLine(face.topLeft(), face.bottomLeft());
  painter.setPen(Qt::darkGray);
  painter.drawLine(face.bottomLeft(), face.bottomRight());
  painter.drawLine(face.topRight(), face.bottomRight());
  QFont font("Tahoma");
  font.setPixelSize(10);
  font.setBold(true);
  // Only the italic flag comes from the control's own font; family, size and weight are fixed
  // here, so other changes made through SetFont do not show on the key.
  font.setItalic(Font().italic);
  painter.setFont(font);
  painter.setPen(Qt::black);
  // Trimming drops the line break at the end of captions such as "MARKER\r\n"; kept, it would add
  // an empty second line and push the text off centre.
  painter.drawText(face, Qt::AlignCenter, CaptionText(caption_).trimmed());
}

// The order matters. Qt stacks later children above earlier ones, so the picture comes first, then
// the keys, then the labels. FormCreate runs last because it looks up keys that BuildKeys has
// made.
TFrontPanelForm::TFrontPanelForm(AppShell& shell, const FrontPanelDesign& design,
                                 const std::vector<std::string>& arguments)
    : shell_(shell), design_(design) {
  setWindowTitle("Front Panel");
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
  SetColor(ui::clBtnFace);
  SetFont(FormFont());
  SetClientSize(kClientWidth, design_.clientHeight);

  imageFrontPanel = new ui::TImage(this);
  // The picture reaches down to the knob also where the window grows past
  // its design height.
  const int pictureHeight = std::max(design_.clientHeight, design_.moreHeight);
  imageFrontPanel->SetBounds(kStripWidth, 0, kClientWidth - kStripWidth, pictureHeight);
  imageFrontPanel->SetPicture(PanelPicture(pictureHeight));
  // Mouse presses on the bare picture go to the form behind it.
  imageFrontPanel->setAttribute(Qt::WA_TransparentForMouseEvents);

  // HIDE and More have their own handlers and stay out of keys_, so Key() never finds them and
  // they post no key event.
  SpeedButton1 = new TSpeedButton(this);
  SpeedButton1->SetBounds(4, 4, 40, 24);
  SpeedButton1->SetCaption("HIDE");
  SpeedButton1->OnClick = [this] { SpeedButton1Click(); };
  SpeedButton4 = new TSpeedButton(this);
  SpeedButton4->SetBounds(4, 200, 40, 24);
  SpeedButton4->SetCaption("More");
  SpeedButton4->OnClick = [this] { SpeedButton4Click(); };

  BuildKeys();
  BuildLabels();
  FormCreate(arguments);
}

// The form owns the button as its Qt parent; keys_ only refers to it. The handler passes the
// button itself, so one method serves every key and tells them apart by Tag.
TSpeedButton* TFrontPanelForm::AddButton(int32_t tag, const QRect& bounds) {
  auto* button = new TSpeedButton(this);
  button->Tag = tag;
  button->SetBounds(bounds.left(), bounds.top(), bounds.width(), bounds.height());
  button->OnClick = [this, button] { SpeedButton111Click(button); };
  keys_.push_back(button);
  return button;
}

void TFrontPanelForm::BuildKeys() {
  for (int32_t column = 1; column <= 7; ++column)
    for (int32_t row = 1; row <= 5; ++row) AddButton(100 + column * 10 + row, FunctionKeyBounds(100 + column * 10 + row));
  for (const auto& [tag, caption] : kEntryCaptions) AddButton(tag, EntryKeyBounds(tag));
  AddButton(KEY_DOWN, kArrowDown);
  AddButton(KEY_UP, kArrowUp);
  // The knob is split into halves of 55 pixels: the left one scrolls down, the right one up.
  AddButton(KEY_SCROLL_DOWN, QRect(kKnob.left(), kKnob.top(), kKnob.width() / 2, kKnob.height()));
  AddButton(KEY_SCROLL_UP, QRect(kKnob.left() + kKnob.width() / 2, kKnob.top(), kKnob.width() / 2, kKnob.height()));
}

void TFrontPanelForm::BuildLabels() {
  // The letters and units printed beside the keypad's keys.
  for (size_t i = 0; i < design_.labels.size() && i < kLabelledKeys.size(); ++i) {
    const QRect key = EntryKeyBounds(kLabelledKeys[i]);
    ui::TLabel* label = MakeFormLabel(this, design_.labels[i], ui::clWhite, false);
    ui::TFont font = label->Font();
    font.height = -9;
    label->SetFont(font);
    label->SetBounds(key.left() + 1, key.bottom() - 10, 0, 0);
    // The label lies over the lower part of its key, so it must let presses through to the key.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  for (size_t i = 0; i < design_.groups.size(); ++i) {
    ui::TLabel* title = MakeFormLabel(this, design_.groups[i], ui::clWhite, true);
    ui::TFont font = title->Font();
    font.height = -10;
    title->SetFont(font);
    // The title takes the left edge of a function column: index 2 gives tag 131 and so x 204.
    title->SetBounds(FunctionKeyBounds(static_cast<int32_t>(111 + 10 * i)).left(), 4, 0, 0);
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
}

// The default place is set before the arguments are read, so that a position switch can override
// it.
void TFrontPanelForm::FormCreate(const std::vector<std::string>& arguments) {
  SetPanelHeight(design_.lessHeight);
  if (TForm1* main = shell_.MainWindow()) {
    const QRect outer = main->frameGeometry();
    // Centred under the main window, 80 pixels below its frame. With the main window at x 100 and
    // 800 wide, a panel frame 530 wide goes to x 100 + 400 - 265 = 235.
    move(outer.left() + outer.width() / 2 - frameGeometry().width() / 2, outer.top() + outer.height() + kPlacementGap);
  }
  // A later switch overrides an earlier one of the same kind. "/p" also shows the panel, while
  // "/m" moves only the main window; the panel keeps its place.
  for (size_t i = 0; i < arguments.size(); ++i) {
    QPoint place;
    if (PositionSwitch(arguments, i, "/p", "/P", place)) {
      move(place);
      show();
    } else if (PositionSwitch(arguments, i, "/m", "/M", place)) {
      if (TForm1* main = shell_.MainWindow()) main->move(place);
    }
  }
  for (const auto& [tag, caption] : design_.captions)
    if (TSpeedButton* key = Key(tag)) key->SetCaption(caption);
  // No null check is needed here, since BuildKeys makes a button for each entry of this same
  // table.
  for (const auto& [tag, caption] : kEntryCaptions) Key(tag)->SetCaption(caption);
  // This tag must belong to a key made by BuildKeys, as the result of Key() is used unchecked.
  Key(KEY_LUX_VIEW_LUX)->SetItalic(design_.italicLuxKey);
}

// Returns the first key with the tag, or null when there is none.
TSpeedButton* TFrontPanelForm::Key(int32_t tag) const {
  for (TSpeedButton* key : keys_)
    if (key->Tag == tag) return key;
  return nullptr;
}

void TFrontPanelForm::SpeedButton111Click(TSpeedButton* sender) {
  const int32_t tag = sender->Tag;
  const bool knob = tag == KEY_SCROLL_DOWN || tag == KEY_SCROLL_UP;
  // Posted, not sent: the click returns at once and the main window handles the key from its
  // message queue. Knob steps go out as WM_USER + 1, because HandleMessage drops the steps of that
  // message that piled up during handling; each click is one step.
  win::PostMessage(shell_.MainWindowHandle(), knob ? win::WM_USER + 1 : win::WM_USER, kEventClassKey,
                   knob ? KnobCode(tag, 1) : tag);
}

void TFrontPanelForm::SpeedButton4Click() {
  // The state is read from the height, with no flag to keep in step. The caption names what the
  // next click will do: at 423 the panel folds to 243 and the button then says "More".
  if (Height() >= kMoreThreshold) {
    SpeedButton4->SetCaption("More");
    SetPanelHeight(design_.lessHeight);
  } else {
    SpeedButton4->SetCaption("Less");
    SetPanelHeight(design_.moreHeight);
  }
}

// Resized in place: the window keeps its frame's position.
void TFrontPanelForm::SetPanelHeight(int height) { resize(width(), height); }

// The two panel forms differ only in the design table they pass on; it must outlive the form if
// the base keeps a reference to it.
TFormPanel::TFormPanel(AppShell& shell, const std::vector<std::string>& arguments)
    : TFrontPanelForm(shell, kStandardDesign, arguments) {}

TFormPanelLUX::TFormPanelLUX(AppShell& shell, const std::vector<std::string>& arguments)
    : TFrontPanelForm(shell, kLuxDesign, arguments) {}

}  // namespace tavik

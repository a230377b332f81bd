// measexe: drawing on the canvases the view forms hand to their script
// events. A canvas is found by its handle; a handle that names no live
// canvas (for CanvasCopyRect either one) raises a ValueError and nothing is
// drawn. The functions run on the GUI thread, which owns the canvases: a
// script worker's call waits for it there (or is refused once shutdown has
// begun), and a canvas whose drawing event has ended by then is not found.

#include <QRect>

#include <cstring>
#include <string>

#include "color_text.h"
#include "measexe_parts.h"
#include "widgets/canvas.h"
#include "widgets/canvas_registry.h"

namespace tavik::measexe {
namespace {

ui::TCanvas* CanvasOf(int handle) {
  ui::TCanvas* canvas = ui::CanvasRegistry::Instance().Find(handle);
  if (!canvas) PyErr_SetString(PyExc_ValueError, "invalid canvas handle");
  return canvas;
}

// The colour of a colour text; nothing with the ValueError set otherwise.
bool ColorArgument(const char* text, ui::TColor& color) {
  const std::optional<ui::TColor> read = ReadColorText(text);
  if (!read) {
    PyErr_SetString(PyExc_ValueError, (std::string(text) + " is not color").c_str());
    return false;
  }
  color = *read;
  return true;
}

// A style named in any case from a list of names and values; false when
// the name is not in it.
template <typename Style, size_t N>
bool StyleOfName(const char* name, const std::pair<const char*, Style> (&styles)[N], Style& style) {
  for (const auto& [styleName, value] : styles) {
    if (::strcasecmp(styleName, name) == 0) {
      style = value;
      return true;
    }
  }
  return false;
}

// A canvas and one text argument.
template <const char* Format>
struct CanvasText {
  ui::TCanvas* canvas = nullptr;
  frame::Text text;
  bool Parse(PyObject* args) {
    int handle = 0;
    if (!PyArg_ParseTuple(args, Format, &handle, frame::Text::Convert, &text)) return false;
    canvas = CanvasOf(handle);
    return canvas != nullptr;
  }
};

constexpr char kTextWidthFormat[] = "iO&:CanvasGetTextWidth";
constexpr char kTextHeightFormat[] = "iO&:CanvasGetTextHeight";
constexpr char kFontColorFormat[] = "iO&:CanvasFontColor";
constexpr char kBrushColorFormat[] = "iO&:CanvasBrushColor";
constexpr char kPenColorFormat[] = "iO&:CanvasPenColor";
constexpr char kFontStyleFormat[] = "iO&:CanvasFontStyle";
constexpr char kBrushStyleFormat[] = "iO&:CanvasBrushStyle";
constexpr char kPenStyleFormat[] = "iO&:CanvasPenStyle";

PyObject* CanvasGetTextWidth(PyObject*, PyObject* args) {
  CanvasText<kTextWidthFormat> call;
  if (!call.Parse(args)) return nullptr;
  return PyLong_FromLong(call.canvas->TextWidth(call.text.c_str()));
}

PyObject* CanvasGetTextHeight(PyObject*, PyObject* args) {
  CanvasText<kTextHeightFormat> call;
  if (!call.Parse(args)) return nullptr;
  return PyLong_FromLong(call.canvas->TextHeight(call.text.c_str()));
}

PyObject* CanvasTextOut(PyObject*, PyObject* args) {
  int handle = 0, x = 0, y = 0;
  frame::Text text;
  if (!PyArg_ParseTuple(args, "iiiO&:CanvasTextOut", &handle, &x, &y, frame::Text::Convert, &text)) return nullptr;
  ui::TCanvas* canvas = CanvasOf(handle);
  if (!canvas) return nullptr;
  canvas->TextOut(x, y, text.c_str());
  Py_RETURN_NONE;
}

PyObject* CanvasTransparent(PyObject*, PyObject* args) {
  int handle = 0, flag = 0;
  if (!PyArg_ParseTuple(args, "ii:CanvasTransparent", &handle, &flag)) return nullptr;
  ui::TCanvas* canvas = CanvasOf(handle);
  if (!canvas) return nullptr;
  canvas->opaqueBackground = !Flag(flag);
  Py_RETURN_NONE;
}

// Sets one colour of the canvas from a colour text.
template <const char* Format, ui::TColor& (*Member)(ui::TCanvas&)>
PyObject* SetColor(PyObject*, PyObject* args) {
  CanvasText<Format> call;
  if (!call.Parse(args)) return nullptr;
  ui::TColor color = 0;
  if (!ColorArgument(call.text.c_str(), color)) return nullptr;
  Member(*call.canvas) = color;
  Py_RETURN_NONE;
}
ui::TColor& FontColor(ui::TCanvas& canvas) { return canvas.font.color; }
ui::TColor& BrushColor(ui::TCanvas& canvas) { return canvas.brush.color; }
ui::TColor& PenColor(ui::TCanvas& canvas) { return canvas.pen.color; }

PyObject* CanvasFontHeight(PyObject*, PyObject* args) {
  int handle = 0, height = 0;
  if (!PyArg_ParseTuple(args, "ii:CanvasFontHeight", &handle, &height)) return nullptr;
  ui::TCanvas* canvas = CanvasOf(handle);
  if (!canvas) return nullptr;
  canvas->font.height = height;
  Py_RETURN_NONE;
}

// Capital letters switch styles on; a missing letter switches its style off.
PyObject* CanvasFontStyle(PyObject*, PyObject* args) {
  CanvasText<kFontStyleFormat> call;
  if (!call.Parse(args)) return nullptr;
  const std::string letters = call.text.c_str();
  ui::TFont& font = call.canvas->font;
  font.bold = letters.find('B') != std::string::npos;
  font.italic = letters.find('I') != std::string::npos;
  font.underline = letters.find('U') != std::string::npos;
  font.strikeOut = letters.find('S') != std::string::npos;
  Py_RETURN_NONE;
}

constexpr std::pair<const char*, ui::BrushStyle> kBrushStyles[] = {
    {"Solid", ui::BrushStyle::Solid},         {"Clear", ui::BrushStyle::Clear},
    {"Horizontal", ui::BrushStyle::Horizontal}, {"Vertical", ui::BrushStyle::Vertical},
    {"FDiagonal", ui::BrushStyle::FDiagonal}, {"BDiagonal", ui::BrushStyle::BDiagonal},
    {"Cross", ui::BrushStyle::Cross},         {"DiagCross", ui::BrushStyle::DiagCross},
};
constexpr std::pair<const char*, ui::PenStyle> kPenStyles[] = {
    {"Solid", ui::PenStyle::Solid},     {"Dash", ui::PenStyle::Dash},
    {"Dot", ui::PenStyle::Dot},         {"DashDot", ui::PenStyle::DashDot},
    {"DashDotDot", ui::PenStyle::DashDotDot}, {"Clear", ui::PenStyle::Clear},
    {"InsideFrame", ui::PenStyle::InsideFrame},
};

PyObject* CanvasBrushStyle(PyObject*, PyObject* args) {
  CanvasText<kBrushStyleFormat> call;
  if (!call.Parse(args)) return nullptr;
  StyleOfName(call.text.c_str(), kBrushStyles, call.canvas->brush.style);
  Py_RETURN_NONE;
}

PyObject* CanvasPenStyle(PyObject*, PyObject* args) {
  CanvasText<kPenStyleFormat> call;
  if (!call.Parse(args)) return nullptr;
  StyleOfName(call.text.c_str(), kPenStyles, call.canvas->pen.style);
  Py_RETURN_NONE;
}

// A canvas and two coordinates.
template <void (*Draw)(ui::TCanvas&, int, int)>
PyObject* PointFunction(PyObject*, PyObject* args, const char* format) {
  int handle = 0, x = 0, y = 0;
  if (!PyArg_ParseTuple(args, format, &handle, &x, &y)) return nullptr;
  ui::TCanvas* canvas = CanvasOf(handle);
  if (!canvas) return nullptr;
  Draw(*canvas, x, y);
  Py_RETURN_NONE;
}
void MoveTo(ui::TCanvas& canvas, int x, int y) { canvas.MoveTo(x, y); }
void LineTo(ui::TCanvas& canvas, int x, int y) { canvas.LineTo(x, y); }
PyObject* CanvasMoveTo(PyObject* self, PyObject* args) { return PointFunction<MoveTo>(self, args, "iii:CanvasMoveTo"); }
PyObject* CanvasLineTo(PyObject* self, PyObject* args) { return PointFunction<LineTo>(self, args, "iii:CanvasLineTo"); }

// A canvas and a rectangle.
template <void (*Draw)(ui::TCanvas&, int, int, int, int)>
PyObject* RectFunction(PyObject*, PyObject* args, const char* format) {
  int handle = 0, x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  if (!PyArg_ParseTuple(args, format, &handle, &x1, &y1, &x2, &y2)) return nullptr;
  ui::TCanvas* canvas = CanvasOf(handle);
  if (!canvas) return nullptr;
  Draw(*canvas, x1, y1, x2, y2);
  Py_RETURN_NONE;
}
void FillRect(ui::TCanvas& canvas, int x1, int y1, int x2, int y2) { canvas.FillRect(x1, y1, x2, y2); }
void Rectangle(ui::TCanvas& canvas, int x1, int y1, int x2, int y2) { canvas.Rectangle(x1, y1, x2, y2); }
void Ellipse(ui::TCanvas& canvas, int x1, int y1, int x2, int y2) { canvas.Ellipse(x1, y1, x2, y2); }
PyObject* CanvasFillRect(PyObject* self, PyObject* args) {
  return RectFunction<FillRect>(self, args, "iiiii:CanvasFillRect");
}
PyObject* CanvasRectangle(PyObject* self, PyObject* args) {
  return RectFunction<Rectangle>(self, args, "iiiii:CanvasRectangle");
}
PyObject* CanvasEllipse(PyObject* self, PyObject* args) {
  return RectFunction<Ellipse>(self, args, "iiiii:CanvasEllipse");
}

// A canvas, the ellipse's rectangle and the two ray points.
template <void (ui::TCanvas::*Draw)(int, int, int, int, int, int, int, int)>
PyObject* ArcFunction(PyObject*, PyObject* args, const char* format) {
  int handle = 0, p[8] = {};
  if (!PyArg_ParseTuple(args, format, &handle, &p[0], &p[1], &p[2], &p[3], &p[4], &p[5], &p[6], &p[7]))
    return nullptr;
  ui::TCanvas* canvas = CanvasOf(handle);
  if (!canvas) return nullptr;
  (canvas->*Draw)(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
  Py_RETURN_NONE;
}
PyObject* CanvasArc(PyObject* self, PyObject* args) {
  return ArcFunction<&ui::TCanvas::Arc>(self, args, "iiiiiiiii:CanvasArc");
}
PyObject* CanvasChord(PyObject* self, PyObject* args) {
  return ArcFunction<&ui::TCanvas::Chord>(self, args, "iiiiiiiii:CanvasChord");
}

QRect RectOf(int left, int top, int right, int bottom) { return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)); }

PyObject* CanvasCopyRect(PyObject*, PyObject* args) {
  int handle = 0, sourceHandle = 0, d[4] = {}, s[4] = {};
  if (!PyArg_ParseTuple(args, "iiiiiiiiii:CanvasCopyRect", &handle, &d[0], &d[1], &d[2], &d[3], &sourceHandle,
                        &s[0], &s[1], &s[2], &s[3]))
    return nullptr;
  ui::TCanvas* canvas = CanvasOf(handle);
  if (!canvas) return nullptr;
  ui::TCanvas* source = CanvasOf(sourceHandle);
  if (!source) return nullptr;
  canvas->CopyRect(RectOf(d[0], d[1], d[2], d[3]), *source, RectOf(s[0], s[1], s[2], s[3]));
  Py_RETURN_NONE;
}

// The canvas functions in their table order.
const ModuleRow kCanvasRows[] = {
    {"CanvasGetTextWidth", GuiFunction<CanvasGetTextWidth>},
    {"CanvasGetTextHeight", GuiFunction<CanvasGetTextHeight>},
    {"CanvasTextOut", GuiFunction<CanvasTextOut>},
    {"CanvasTransparent", GuiFunction<CanvasTransparent>},
    {"CanvasFontColor", GuiFunction<SetColor<kFontColorFormat, FontColor>>},
    {"CanvasFontHeight", GuiFunction<CanvasFontHeight>},
    {"CanvasFontStyle", GuiFunction<CanvasFontStyle>},
    {"CanvasBrushColor", GuiFunction<SetColor<kBrushColorFormat, BrushColor>>},
    {"CanvasBrushStyle", GuiFunction<CanvasBrushStyle>},
    {"CanvasMoveTo", GuiFunction<CanvasMoveTo>},
    {"CanvasLineTo", GuiFunction<CanvasLineTo>},
    {"CanvasPenColor", GuiFunction<SetColor<kPenColorFormat, PenColor>>},
    {"CanvasPenStyle", GuiFunction<CanvasPenStyle>},
    {"CanvasCopyRect", GuiFunction<CanvasCopyRect>},
    {"CanvasFillRect", GuiFunction<CanvasFillRect>},
    {"CanvasRectangle", GuiFunction<CanvasRectangle>},
    {"CanvasArc", GuiFunction<CanvasArc>},
    {"CanvasChord", GuiFunction<CanvasChord>},
    {"CanvasEllipse", GuiFunction<CanvasEllipse>},
};

}  // namespace

void FillCanvasRows(ModuleRows& rows) { rows.Fill(kCanvasRows); }

}  // namespace tavik::measexe

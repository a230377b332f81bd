/*
 * Plots vectors by copying them to an engine variable and then sending plot commands as text. Each
 * Plot form passes a Shape and a small sending lambda to PlotWith, which prepares the figure,
 * sends the data through a Send overload, draws it and adds title and labels. The Send overloads
 * fill the staging vectors m_re and m_im and hand them to the client; GetVecCplx32 reads back
 * through the same two vectors, so calls on one object must not overlap. The figure counter and
 * the time stamp also carry over from one plot to the next. Engine results of sends and plots are
 * dropped, and only the read-back checks one.
 */
#include "sorrel/MGraph.h"

#include "matlab/engine_text.h"

#include "sorrel/MatlabAutomation.h"
#include "sorrel/SorrelException.h"
#include "sorrel/UnitTestRecorder.h"
#include "sorrel/VecCplx32.h"
#include "sorrel/VecCplx64.h"
#include "sorrel/VecReal32.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <numbers>

namespace Sorrel {
namespace {

// Limit on the caption after backslashes are added but before quotes are doubled, so the text
// finally sent can be longer.
constexpr std::size_t kCaptionLength = 63;

// A text inside a single-quoted engine string.
std::string Quote(const char* text) { return matlab::EscapeQuotes(text ? text : ""); }

// The caption with a backslash before every backslash and underscore, so
// that the engine's text interpreter prints them as they are.
std::string EscapeCaption(const char* caption) {
  // A null caption gives an empty text, because the loop tests the pointer before reading it. For
  // example, a_b becomes a\_b.
  std::string out;
  for (const char* c = caption; c && *c; ++c) {
    if (*c == '\\' || *c == '_') out += '\\';
    out += *c;
  }
  // The cut comes before Quote, so it cannot split a doubled quote and end the engine string
  // early.
  if (out.size() > kCaptionLength) out.resize(kCaptionLength);
  return Quote(out.c_str());
}

// Output beyond 255 characters is cut by snprintf. The title, label and caption commands are
// joined as strings instead, which has no such limit.
std::string Format(const char* format, auto... values) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, format, values...);
  return buffer;
}

// Turns "09:15:02" into "9:15:02". A lone "0" stays, so the result is not emptied. The returned
// pointer points into the argument, which must outlive it.
const char* DropLeadingZero(const char* text) { return text[0] == '0' && text[1] ? text + 1 : text; }

}  // namespace

// Asks for a shared engine (single is false) and leaves the checks and the ownership of the new
// client to the other constructor.
MGraph::MGraph(const char* caption) : MGraph(caption, new MatlabAutomation(false)) {}

// Takes over the client. A constructor that throws never runs its own destructor, so the
// unconnected client has to be deleted here before the throw.
MGraph::MGraph(const char* caption, MatlabAutomation* client) : m_client(client), m_caption(EscapeCaption(caption)) {
  if (m_client == nullptr) SORREL_THROW(SORREL_MEMORY_ALLOCATION_ERROR);
  if (!m_client->IsConnected()) {
    delete m_client;
    SORREL_THROW(SORREL_MATLAB_ACCESS_ERROR);
  }
  UpdateTimeStamp();
}

// Ends the engine session as well as the client, so a graph must not be destroyed while other code
// still needs that session.
MGraph::~MGraph() {
  if (m_client->IsConnected()) m_client->Quit();
  delete m_client;
}

// Returns the engine's result, which the plotting methods ignore: a failed command does not stop
// the ones after it.
long MGraph::Command(const std::string& command) { return m_client->Execute(command.c_str()); }

long MGraph::Say(const char* text) { return m_client->Execute(text); }

// Stages n values and sends them as one column. Both vectors are sized first because fill writes
// into them by index. The row copy is made in the engine from the column already sent: "zz" with 4
// values gives "zzt = reshape(zz,1,4);". The return value is n even when the engine refuses the
// data.
template <typename Fill>
int MGraph::SendColumn(const char* name, int n, bool complex, Fill fill) {
  m_re.Resize(n);
  m_im.Resize(complex ? n : 0);
  for (int i = 0; i < n; ++i) fill(i);
  if (complex)
    m_client->PutFullMatrix(name, m_re, m_im, n, 1);
  else
    m_client->PutFullMatrix(name, m_re, n, 1);
  Command(Format("%st = reshape(%s,1,%d);", name, name, n));
  return n;
}

// Stages the pairs interleaved, x0, y0, x1, y1 and so on, which is the row-by-row layout
// PutFullMatrix expects for n rows of 2. The staging vector therefore needs 2 * n elements before
// fill runs.
template <typename Fill>
int MGraph::SendPairs(const char* name, int n, bool reshape, Fill fill) {
  m_re.Resize(2 * n);
  for (int i = 0; i < n; ++i) fill(i);
  m_client->PutFullMatrix(name, m_re, n, 2);
  if (reshape) Command(Format("%st = reshape(%s,1,%d);", name, name, n));
  return n;
}

int MGraph::Send(const char* name, const VecCplx32& v) {
  return SendColumn(name, v.GetSize(), true, [&](int i) { m_re[i] = v[i].re, m_im[i] = v[i].im; });
}
int MGraph::Send(const char* name, const VecCplx64& v) {
  return SendColumn(name, v.GetSize(), true, [&](int i) { m_re[i] = v[i].re, m_im[i] = v[i].im; });
}
int MGraph::Send(const char* name, const VecReal32& v) {
  return SendColumn(name, v.GetSize(), false, [&](int i) { m_re[i] = v[i]; });
}
int MGraph::Send(const char* name, const VecReal64& v) {
  return SendColumn(name, v.GetSize(), false, [&](int i) { m_re[i] = v[i]; });
}
int MGraph::Send(const char* name, const float* v, int n) {
  return SendColumn(name, n, false, [&](int i) { m_re[i] = v[i]; });
}
int MGraph::Send(const char* name, const double* v, int n) {
  return SendColumn(name, n, false, [&](int i) { m_re[i] = v[i]; });
}
// The count comes from x alone, so y must have at least as many elements.
int MGraph::Send(const char* name, const VecReal32& x, const VecReal32& y) {
  return SendPairs(name, x.GetSize(), true, [&](int i) { m_re[2 * i] = x[i], m_re[2 * i + 1] = y[i]; });
}
int MGraph::Send(const char* name, const VecReal64& x, const VecReal64& y) {
  return SendPairs(name, x.GetSize(), true, [&](int i) { m_re[2 * i] = x[i], m_re[2 * i + 1] = y[i]; });
}
int MGraph::Send(const char* name, const float* x, const float* y, int n) {
  return SendPairs(name, n, false, [&](int i) { m_re[2 * i] = x[i], m_re[2 * i + 1] = y[i]; });
}
int MGraph::Send(const char* name, const double* x, const double* y, int n) {
  return SendPairs(name, n, false, [&](int i) { m_re[2 * i] = x[i], m_re[2 * i + 1] = y[i]; });
}

// Resolves figure 0 and keeps m_lastFigure at the highest number used. After figure 7, a 0 gives
// 8; an explicit 3 leaves the mark at 8, so the next 0 gives 9.
void MGraph::UpdateFigNum(int& figure) {
  if (figure == 0) figure = m_lastFigure + 1;
  if (figure > m_lastFigure) m_lastFigure = figure;
}

// Builds the stamp in local time on a 12-hour clock: 14:07:09 is formatted as "02:07:09" and shown
// as "2:07:09pm". Only the first letter of the locale's %p text is tested, in lower case, so "PM"
// and "pm" give the same suffix.
void MGraph::UpdateTimeStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char date[32], time[32], half[8];
  std::strftime(date, sizeof date, "%d-%b-%y", &local);
  std::strftime(time, sizeof time, "%I:%M:%S", &local);
  std::strftime(half, sizeof half, "%p", &local);
  const char* suffix = std::tolower(static_cast<unsigned char>(half[0])) == 'p' ? "pm" : "am";
  char stamp[80];
  std::snprintf(stamp, sizeof stamp, "[%s @ %s%s]", DropLeadingZero(date), DropLeadingZero(time), suffix);
  m_timeStamp = stamp;
}

// Makes figure n current in the engine, which the later gcf and gca commands rely on, and renews
// the stamp so that it shows the time of this plot.
void MGraph::Figure(int n) {
  Command(Format("figure(%d);", n));
  UpdateTimeStamp();
}

// The order matters: the number is resolved first, the figure is then made current, and only after
// that do the commands that act on gcf follow. The resolved number goes back through the reference
// because the caller names its variable after it.
void MGraph::PrePlot(int& figure) {
  UpdateFigNum(figure);
  Figure(figure);
  Command("set(gcf,'DoubleBuffer','on');");
  PlotTimeDate(figure);
}

// Writes the time stamp at the lower right and the caption at the lower left, each as the title of
// a tiny axes of its own. The engine variables ax<n> and fax<n> remember these axes per figure, so
// the next plot can hide the old texts before drawing new ones. On a figure's first plot they may
// not exist yet; the failing command is ignored and the next one creates them.
void MGraph::PlotTimeDate(int n) {
  Command("oldunits = get( gcf, 'Units' ); oldaxes = (gca);");
  Command(Format("set(get(ax%d,'Title'),'Visible','off')", n));
  Command(Format("ax%d=axes('Units','Normal','Position',[ 0.99 -0.02 .01 .01] ,'Visible','off');", n));
  // The new axes are invisible, so their title has to be switched on by itself.
  Command(Format("set(get(ax%d,'Title'),'Visible','on')", n));
  Command("title('" + m_timeStamp + "','HorizontalAlignment','right','Color','blue');");
  Command(Format("set(get(fax%d,'Title'),'Visible','off')", n));
  Command(Format("fax%d=axes('Units','Normal','Position',[ 0 -0.02 .01 .01] ,'Visible','off');", n));
  Command(Format("set(get(fax%d,'Title'),'Visible','on')", n));
  Command("title('" + m_caption + "','HorizontalAlignment','left','Color','blue');");
  // Makes the saved axes current again. Without this the plot would be drawn into the tiny caption
  // axes.
  Command("set( gcf, 'Units', oldunits ); axes(oldaxes);");
}

void MGraph::PlotXlabel(const char* text) {
  Command("xlabel('" + (text ? Quote(text) : std::string("x-axis")) + "','FontSize',12,'FontWeight','bold');");
}

void MGraph::PlotYlabel(const char* text) {
  Command("ylabel('" + (text ? Quote(text) : std::string("y-axis")) + "','FontSize',12,'FontWeight','bold');");
}

// The default text holds no quote and goes in unescaped: figure 3 with 50 points reads "Figure 3:
// n=50". An empty but non-null text gives an empty title, not the default.
void MGraph::PlotTitle(int figure, int n, const char* text) {
  const std::string title = text ? Quote(text) : Format("Figure %d: n=%d", figure, n);
  Command("title('" + title + "','FontSize',13,'Color','red');");
}

// The common path of the plots. PrePlot must come first because it replaces figure 0 by the real
// number, from which the variable name is made: figure 4 uses f4. The data must reach the engine
// before the plot command that names it. Title and labels come last, since plot resets those of
// the axes it draws into.
template <typename SendData>
void MGraph::PlotWith(int figure, Shape shape, const Labels& labels, SendData send) {
  PrePlot(figure);
  const std::string name = Format("f%d", figure);
  const int n = send(name.c_str());
  // Adds the style as one more quoted argument: "*-" becomes , '*-' after the data, and a null
  // style adds nothing.
  const std::string style = labels.style ? ", '" + Quote(labels.style) + "'" : std::string();
  const char* v = name.c_str();
  switch (shape) {
    case Shape::kComplex: Command(Format("plot(real(%s), imag(%s)%s); grid on; zoom on;", v, v, style.c_str())); break;
    case Shape::kReal: Command(Format("plot(real(%s)%s); grid on; zoom on;", v, style.c_str())); break;
    case Shape::kImag: Command(Format("plot(imag(%s)%s); grid on; zoom on;", v, style.c_str())); break;
    case Shape::kValues: Command(Format("plot(%s%s); grid on; zoom on;", v, style.c_str())); break;
    case Shape::kPairs: Command(Format("plot(%s(:,1), %s(:,2)%s); grid on; zoom on;", v, v, style.c_str())); break;
  }
  PlotTitle(figure, n, labels.title);
  PlotXlabel(labels.xlabel);
  PlotYlabel(labels.ylabel);
}

// Collects the four text parameters by name, so each function that uses it must call them title,
// xlabel, ylabel and style. The lambdas below capture by reference, which holds because PlotWith
// calls them before it returns.
#define LABELS Labels{title, xlabel, ylabel, style}

void MGraph::Plot(const VecCplx64& v, int figure, const char* title, const char* xlabel, const char* ylabel,
                  const char* style) {
  PlotWith(figure, Shape::kComplex, LABELS, [&](const char* name) { return Send(name, v); });
}
void MGraph::Plot(const VecCplx32& v, int figure, const char* title, const char* xlabel, const char* ylabel,
                  const char* style) {
  PlotWith(figure, Shape::kComplex, LABELS, [&](const char* name) { return Send(name, v); });
}
void MGraph::Plot(const VecReal32& v, int figure, const char* title, const char* xlabel, const char* ylabel,
                  const char* style) {
  PlotWith(figure, Shape::kValues, LABELS, [&](const char* name) { return Send(name, v); });
}
void MGraph::PlotReal(const VecCplx32& v, int figure, const char* title, const char* xlabel, const char* ylabel,
                      const char* style) {
  PlotWith(figure, Shape::kReal, LABELS, [&](const char* name) { return Send(name, v); });
}
void MGraph::PlotImag(const VecCplx32& v, int figure, const char* title, const char* xlabel, const char* ylabel,
                      const char* style) {
  PlotWith(figure, Shape::kImag, LABELS, [&](const char* name) { return Send(name, v); });
}
void MGraph::Plot(const double* v, int n, int figure, const char* title, const char* xlabel, const char* ylabel,
                  const char* style) {
  PlotWith(figure, Shape::kValues, LABELS, [&](const char* name) { return Send(name, v, n); });
}
void MGraph::Plot(const float* v, int n, int figure, const char* title, const char* xlabel, const char* ylabel,
                  const char* style) {
  PlotWith(figure, Shape::kValues, LABELS, [&](const char* name) { return Send(name, v, n); });
}
void MGraph::Plot(const VecReal32& x, const VecReal32& y, int figure, const char* title, const char* xlabel,
                  const char* ylabel, const char* style) {
  PlotWith(figure, Shape::kPairs, LABELS, [&](const char* name) { return Send(name, x, y); });
}
void MGraph::Plot(const VecReal64& x, const VecReal64& y, int figure, const char* title, const char* xlabel,
                  const char* ylabel, const char* style) {
  PlotWith(figure, Shape::kPairs, LABELS, [&](const char* name) { return Send(name, x, y); });
}
void MGraph::Plot(const float* x, const float* y, int n, int figure, const char* title, const char* xlabel,
                  const char* ylabel, const char* style) {
  PlotWith(figure, Shape::kPairs, LABELS, [&](const char* name) { return Send(name, x, y, n); });
}
void MGraph::Plot(const double* x, const double* y, int n, int figure, const char* title, const char* xlabel,
                  const char* ylabel, const char* style) {
  PlotWith(figure, Shape::kPairs, LABELS, [&](const char* name) { return Send(name, x, y, n); });
}

#undef LABELS

// Overwrites the staging vectors. For a real matrix the client fills m_im with zeros, so both
// parts can be indexed up to rows * columns. Values are narrowed from double to float.
void MGraph::GetVecCplx32(const char* name, VecCplx32& out, const char*) {
  int rows = 0, columns = 0;
  if (m_client->GetMatrix(name, rows, columns, m_re, m_im) != 0) {
    out.Resize(0);
    return;
  }
  out.Resize(rows * columns);
  for (int k = 0; k < rows * columns; ++k) out[k] = Cplx32{static_cast<float>(m_re[k]), static_cast<float>(m_im[k])};
}

// Passes only when a complex column survives the trip to the engine and back; the sine plot before
// it is drawn but not checked. The expected parts are small integers, which float holds exactly,
// so they are compared with ==.
bool MGraph::UnitTest(UnitTestRecorder& recorder) {
  bool passed = false;
  try {
    MGraph graph("MGraph::UnitTest");
    constexpr int kPoints = 50;
    VecReal32 degrees(kPoints), sine(kPoints);
    for (int i = 0; i < kPoints; ++i) {
      // 50 points make steps of 7.2 degrees, from 0 to 352.8.
      degrees[i] = static_cast<float>(i * 360.0 / kPoints);
      sine[i] = static_cast<float>(std::sin(degrees[i] * std::numbers::pi / 180.0));
    }
    graph.Plot(degrees, sine, 0, nullptr, "x, deg", "sin(x)", "*-");
    graph.Say("mgraph_unit_test = [1+2i; 3-4i];");
    VecCplx32 back;
    graph.GetVecCplx32("mgraph_unit_test", back, nullptr);
    passed = back.GetSize() == 2 && back[0].re == 1 && back[0].im == 2 && back[1].re == 3 && back[1].im == -4;
  } catch (const SorrelException& e) {
    std::fprintf(stderr, "%s (code %d) in %s, line %d\n", e.message ? e.message : "", static_cast<int>(e.code),
                 e.sourceFile, e.line);
  }
  // Recorded after the try block, so a missing engine, which makes the constructor throw, counts
  // as a failed test.
  recorder.AddTestRecord("MGraph", "Plot", passed);
  return passed;
}

}  // namespace Sorrel

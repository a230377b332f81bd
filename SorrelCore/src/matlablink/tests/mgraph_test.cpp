/*
 * Tests the graph and the client against a backend that only records, so no engine is needed.
 * Commands are stored as text and never run, which means a variable that a command would create
 * must be put into the matrices map by the test. Most checks compare exact command strings or the
 * column-major data that reached the backend. The backend belongs to the client and the client to
 * the graph, so the tests look at the backend only while its owner is alive.
 */
#include "matlab/automation.h"
#include "sorrel/MGraph.h"
#include "sorrel/MatlabAutomation.h"
#include "sorrel/UnitTestRecorder.h"
#include "sorrel/VecCplx32.h"
#include "sorrel/VecReal32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace Sorrel {
namespace {

// Records every command and matrix; holds the variables a test gives it.
class RecordingBackend : public matlab::AutomationBackend {
 public:
  // Values column by column, as the client hands them over; im is empty for a real matrix.
  struct Matrix {
    std::vector<double> re, im;
    int rows = 0, columns = 0;
  };

  bool IsConnected() const override { return connected; }
  // Echoes the command as its output, so tests can tell which command's text came back. A command
  // that begins with "error" fails, which gives tests a way to cause an engine error.
  long Execute(const std::string& command, std::string& output) override {
    commands.push_back(command);
    output = "out:" + command;
    return command.rfind("error", 0) == 0 ? matlab::kException : matlab::kOk;
  }
  long PutMatrix(const std::string& name, const std::vector<double>& re, const std::vector<double>& im, int rows,
                 int columns) override {
    matrices[name] = {re, im, rows, columns};
    return matlab::kOk;
  }
  // An unknown name fails like an undefined engine variable and leaves the outputs as they were.
  long GetMatrix(const std::string& name, std::vector<double>& re, std::vector<double>& im, int& rows,
                 int& columns) override {
    auto it = matrices.find(name);
    if (it == matrices.end()) return matlab::kException;
    re = it->second.re;
    im = it->second.im;
    rows = it->second.rows;
    columns = it->second.columns;
    return matlab::kOk;
  }
  long PutText(const std::string& name, const std::string& text) override {
    texts[name] = text;
    return matlab::kOk;
  }
  long SetVisible(bool v) override {
    visible = v;
    return matlab::kOk;
  }
  bool IsVisible() const override { return visible; }
  // Drops the connection, so later client calls return 1. The outside counter can still be read
  // after the backend has been destroyed.
  long Quit() override {
    ++quits;
    if (quitsOut) ++*quitsOut;
    connected = false;
    return matlab::kOk;
  }

  bool Has(const std::string& command) const {
    return std::find(commands.begin(), commands.end(), command) != commands.end();
  }

  bool connected = true;
  bool visible = false;
  int quits = 0;
  int* quitsOut = nullptr;  // outlives the backend
  std::vector<std::string> commands;
  std::map<std::string, Matrix> matrices;
  std::map<std::string, std::string> texts;
};

// Frees nothing itself: the client owns the backend, and a test must hand the client to one
// MGraph, which deletes both. The backend member must stay first because the client's initializer
// uses it.
struct Recorded {
  RecordingBackend* backend = new RecordingBackend;
  MatlabAutomation* client = new MatlabAutomation(backend);
};

TEST(MGraph, WithoutAnEngineThrowsMatlabAccessError) {
  // The test needs this variable unset, so that the default client finds no engine.
  unsetenv("TAVIK_MATLAB");
  try {
    MGraph graph("x");
    FAIL() << "no engine, yet a graph";
  } catch (const SorrelException& e) {
    EXPECT_EQ(e.code, SORREL_MATLAB_ACCESS_ERROR);
    EXPECT_STREQ(e.message, "MATLAB access error");
  }
  // Unlike the graph, a client can be built without an engine; its operations then return 1. The
  // vector fits 2 x 1, so the refusal below comes from the missing connection and not from the
  // size.
  MatlabAutomation client(false);
  EXPECT_FALSE(client.IsConnected());
  EXPECT_EQ(client.Execute("1"), 1);
  VecReal64 re(2);
  EXPECT_EQ(client.PutFullMatrix("a", re, 2, 1), 1);

  UnitTestRecorder recorder;
  // The self-test catches the constructor's exception and still adds its record, hence exactly one
  // failure.
  EXPECT_FALSE(MGraph::UnitTest(recorder));
  EXPECT_EQ(recorder.GetFailureCount(), 1);
}

TEST(MGraph, NumbersFiguresFromTheLastOne) {
  Recorded r;
  MGraph graph("c", r.client);
  VecReal32 v(4);
  v.SetZero();
  struct Case {
    int given;
    const char* expected;
  };
  // The highest number used runs 1, 2, 7, 8, stays 8 for the explicit 3, and then becomes 9.
  for (Case c : {Case{0, "figure(1);"}, Case{0, "figure(2);"}, Case{7, "figure(7);"}, Case{0, "figure(8);"},
                 Case{3, "figure(3);"}, Case{0, "figure(9);"}}) {
    // Cleared for each case so that front() is the figure command, the first one a plot sends.
    r.backend->commands.clear();
    graph.Plot(v, c.given);
    EXPECT_EQ(r.backend->commands.front(), c.expected);
  }
}

TEST(MGraph, PlotCommandsTitlesAndLabels) {
  Recorded r;
  // The caption holds a single backslash; the C++ literal doubles it. In the expected command both
  // it and the underscore have gained a backslash.
  MGraph graph("my_run\\7", r.client);
  std::vector<double> values(50, 1.0);
  graph.Plot(values.data(), 50, 3);
  const auto& cmds = r.backend->commands;
  EXPECT_TRUE(r.backend->Has("title('Figure 3: n=50','FontSize',13,'Color','red');"));
  EXPECT_TRUE(r.backend->Has("xlabel('x-axis','FontSize',12,'FontWeight','bold');"));
  EXPECT_TRUE(r.backend->Has("ylabel('y-axis','FontSize',12,'FontWeight','bold');"));
  EXPECT_TRUE(r.backend->Has("plot(f3); grid on; zoom on;"));
  EXPECT_TRUE(r.backend->Has("f3t = reshape(f3,1,50);"));
  EXPECT_TRUE(r.backend->Has("title('my\\_run\\\\7','HorizontalAlignment','left','Color','blue');"));
  EXPECT_TRUE(r.backend->Has("ax3=axes('Units','Normal','Position',[ 0.99 -0.02 .01 .01] ,'Visible','off');"));
  // The constructor sends no command, so index 0 is the plot's first. Index 1 sets double
  // buffering, and 2 to 11 are the ten stamp and caption commands, which have to end by restoring
  // the axes before anything is drawn.
  EXPECT_EQ(cmds[0], "figure(3);");
  EXPECT_EQ(cmds[2], "oldunits = get( gcf, 'Units' ); oldaxes = (gca);");
  EXPECT_EQ(cmds[11], "set( gcf, 'Units', oldunits ); axes(oldaxes);");
  // The text depends on the clock, so only its opening and its separator are checked.
  const std::string stamp = cmds[6];
  EXPECT_EQ(stamp.rfind("title('[", 0), 0u) << stamp;
  EXPECT_NE(stamp.find(" @ "), std::string::npos);

  r.backend->commands.clear();
  VecReal32 x(5), y(5);
  for (int i = 0; i < 5; ++i) x[i] = static_cast<float>(i), y[i] = static_cast<float>(10 * i);
  // Figure 0 after figure 3 becomes 4, so the data is expected in f4.
  graph.Plot(x, y, 0, "it's", "x, deg", "sin(x)", "*-");
  EXPECT_TRUE(r.backend->Has("plot(f4(:,1), f4(:,2), '*-'); grid on; zoom on;"));
  EXPECT_TRUE(r.backend->Has("title('it''s','FontSize',13,'Color','red');"));  // quotes doubled
  EXPECT_TRUE(r.backend->Has("xlabel('x, deg','FontSize',12,'FontWeight','bold');"));
  // The reference stays valid during the later plots, since adding entries to a std::map does not
  // move existing ones.
  const RecordingBackend::Matrix& m = r.backend->matrices["f4"];
  EXPECT_EQ(m.rows, 5);
  EXPECT_EQ(m.columns, 2);
  EXPECT_EQ(m.re, (std::vector<double>{0, 1, 2, 3, 4, 0, 10, 20, 30, 40}));  // column-major rows (x, y)
  EXPECT_TRUE(m.im.empty());

  VecCplx32 z(3);
  for (int i = 0; i < 3; ++i) z[i] = Cplx32{static_cast<float>(i), static_cast<float>(-i)};
  // The complex plots take the next numbers, 5 and 6. Without a style the plot command has no
  // extra argument.
  graph.PlotImag(z, 0);
  EXPECT_TRUE(r.backend->Has("plot(imag(f5)); grid on; zoom on;"));
  graph.Plot(z, 0);
  EXPECT_TRUE(r.backend->Has("plot(real(f6), imag(f6)); grid on; zoom on;"));
}

TEST(MGraph, SendMakesAColumnAndItsRowCopy) {
  Recorded r;
  // A null caption is accepted and becomes an empty one.
  MGraph graph(nullptr, r.client);
  VecCplx32 z(4);
  for (int i = 0; i < 4; ++i) z[i] = Cplx32{static_cast<float>(i + 1), static_cast<float>(-2 * i)};
  EXPECT_EQ(graph.Send("zz", z), 4);
  const RecordingBackend::Matrix& m = r.backend->matrices["zz"];
  EXPECT_EQ(m.rows, 4);
  EXPECT_EQ(m.columns, 1);
  EXPECT_EQ(m.re, (std::vector<double>{1, 2, 3, 4}));
  EXPECT_EQ(m.im, (std::vector<double>{0, -2, -4, -6}));
  EXPECT_EQ(r.backend->commands.back(), "zzt = reshape(zz,1,4);");

  const float xs[2] = {1, 2}, ys[2] = {3, 4};
  // Removes the row copy command of the first Send, so an empty list proves that this one sent no
  // command.
  r.backend->commands.clear();
  EXPECT_EQ(graph.Send("pp", xs, ys, 2), 2);
  EXPECT_TRUE(r.backend->commands.empty());  // the array form makes no row copy
}

TEST(MGraph, ReadsAComplexMatrixBack) {
  Recorded r;
  r.backend->matrices["v"] = {{1, 3, 2, 4}, {5, 7, 6, 8}, 2, 2};
  // The recorder does not run "vSize=size(v);", so its result, 2 rows and 2 columns, is supplied
  // here.
  r.backend->matrices["vSize"] = {{2, 2}, {}, 1, 2};
  MGraph graph("g", r.client);
  VecCplx32 out;
  graph.GetVecCplx32("v", out, "ignored");
  ASSERT_EQ(out.GetSize(), 4);
  // Real and imaginary parts must stay paired: the second value of each part, 3 and 7, meets in
  // the same element.
  EXPECT_EQ(out[1].re, 3);
  EXPECT_EQ(out[1].im, 7);
  EXPECT_TRUE(r.backend->Has("vSize=size(v);"));

  // No size is stored for this name, so the read fails, and the four values from before must be
  // gone.
  graph.GetVecCplx32("missing", out, nullptr);
  EXPECT_EQ(out.GetSize(), 0);
}

TEST(MGraph, DestructorQuitsTheEngine) {
  Recorded r;
  int quits = 0;
  r.backend->quitsOut = &quits;
  { MGraph graph("q", r.client); }
  // The inner scope has already destroyed graph, client and backend, so the count is read from the
  // local variable.
  EXPECT_EQ(quits, 1);
}

TEST(MatlabAutomation, RefusesShortOrUnequalPartsAndReportsErrors) {
  auto* backend = new RecordingBackend;
  MatlabAutomation client(backend);
  VecReal64 re(5), im(4);
  re.SetZero();
  im.SetZero();
  // Three refusals that must not reach the backend: 5 values are too few for 3 x 2, the parts
  // differ in length (5 and 4), and a name contains a space.
  EXPECT_EQ(client.PutFullMatrix("a", re, 3, 2), 1);
  EXPECT_EQ(client.PutFullMatrix("a", re, im, 2, 2), 1);
  EXPECT_EQ(client.PutFullMatrix("bad name", re, 1, 1), 1);
  EXPECT_TRUE(backend->matrices.empty());
  // Four of the five values are enough for 2 x 2; a longer vector is allowed.
  EXPECT_EQ(client.PutFullMatrix("a", re, 2, 2), 0);
  EXPECT_EQ(backend->matrices["a"].rows, 2);

  VecReal64 keep(1);
  keep[0] = 42;
  backend->matrices["m"] = {{1, 2, 3}, {}, 3, 1};
  // The stored matrix has 3 elements and the request asks for 4.
  EXPECT_EQ(client.GetFullMatrix("m", 2, 2, keep), 1);  // other size: output unchanged
  EXPECT_EQ(keep[0], 42);
  EXPECT_EQ(client.GetFullMatrix("m", 3, 1, keep), 0);
  EXPECT_EQ(keep.GetSize(), 3);

  EXPECT_EQ(client.Execute("error('x')"), matlab::kException);
  // Reporting returns the stored result unchanged, so it can end a chain of calls.
  EXPECT_EQ(client.ReportError(), matlab::kException);
  EXPECT_STREQ(client.GetLastOutput(), "out:error('x')");

  char* text = nullptr;
  EXPECT_EQ(client.GetCharArray("t", text), 0);
  ASSERT_NE(text, nullptr);
  // The recorder's echo stands in for the printed text, which shows both the command sent and that
  // its output was copied.
  EXPECT_STREQ(text, "out:printf('%s', num2str(t));");
  delete[] text;
  EXPECT_EQ(client.PutCharArray("t", "hello"), 0);
  EXPECT_EQ(backend->texts["t"], "hello");
  EXPECT_EQ(client.SetVisible(true), 0);
  EXPECT_TRUE(client.IsVisible());
  EXPECT_EQ(client.Quit(), 0);
  EXPECT_FALSE(client.IsConnected());
  // The first Quit ended the connection, so the second is refused with 1.
  EXPECT_EQ(client.Quit(), 1);
}

}  // namespace
}  // namespace Sorrel

#pragma once

#include "sorrel/SorrelApi.h"
#include "sorrel/VecReal64.h"

#include <string>

namespace Sorrel {

class MatlabAutomation;
class UnitTestRecorder;
class VecCplx32;
class VecCplx64;
class VecReal32;

// Debug plots in the numeric engine: vectors become engine variables and
// plot commands in numbered figures with a title, axis labels, a time stamp
// and the graph's caption. Exists only while an engine is connected: the
// constructor throws 8035 otherwise, and callers go on without plots. Plot
// results are not checked; a plot never changes the data it shows. Use on
// one thread.
class SORREL_API MGraph {
 public:
  explicit MGraph(const char* caption = nullptr);
  // Over a given client (owned, also when the constructor throws).
  MGraph(const char* caption, MatlabAutomation* client);
  virtual ~MGraph();
  MGraph(const MGraph&) = delete;
  MGraph& operator=(const MGraph&) = delete;

  long Say(const char* text);

  // An n x 1 variable (complex or real) and its 1 x n copy "<name>t"; n.
  int Send(const char* name, const VecCplx32& v);
  int Send(const char* name, const VecCplx64& v);
  int Send(const char* name, const VecReal32& v);
  int Send(const char* name, const VecReal64& v);
  int Send(const char* name, const float* v, int n);
  int Send(const char* name, const double* v, int n);
  // An n x 2 variable of rows (x[i], y[i]); the vector forms also make the
  // 1 x n copy. n is the length of x.
  int Send(const char* name, const VecReal32& x, const VecReal32& y);
  int Send(const char* name, const VecReal64& x, const VecReal64& y);
  int Send(const char* name, const float* x, const float* y, int n);
  int Send(const char* name, const double* x, const double* y, int n);

  // Figure 0 is the next one after the last used. Null texts give the
  // default title ("Figure <figure>: n=<points>") and labels; a null style
  // none.
  void Plot(const VecCplx64& v, int figure = 0, const char* title = nullptr, const char* xlabel = nullptr,
            const char* ylabel = nullptr, const char* style = nullptr);
  void Plot(const VecCplx32& v, int figure = 0, const char* title = nullptr, const char* xlabel = nullptr,
            const char* ylabel = nullptr, const char* style = nullptr);
  void Plot(const VecReal32& v, int figure = 0, const char* title = nullptr, const char* xlabel = nullptr,
            const char* ylabel = nullptr, const char* style = nullptr);
  void PlotReal(const VecCplx32& v, int figure = 0, const char* title = nullptr, const char* xlabel = nullptr,
                const char* ylabel = nullptr, const char* style = nullptr);
  void PlotImag(const VecCplx32& v, int figure = 0, const char* title = nullptr, const char* xlabel = nullptr,
                const char* ylabel = nullptr, const char* style = nullptr);
  void Plot(const double* v, int n, int figure = 0, const char* title = nullptr, const char* xlabel = nullptr,
            const char* ylabel = nullptr, const char* style = nullptr);
  void Plot(const float* v, int n, int figure = 0, const char* title = nullptr, const char* xlabel = nullptr,
            const char* ylabel = nullptr, const char* style = nullptr);
  void Plot(const VecReal32& x, const VecReal32& y, int figure = 0, const char* title = nullptr,
            const char* xlabel = nullptr, const char* ylabel = nullptr, const char* style = nullptr);
  void Plot(const VecReal64& x, const VecReal64& y, int figure = 0, const char* title = nullptr,
            const char* xlabel = nullptr, const char* ylabel = nullptr, const char* style = nullptr);
  void Plot(const float* x, const float* y, int n, int figure = 0, const char* title = nullptr,
            const char* xlabel = nullptr, const char* ylabel = nullptr, const char* style = nullptr);
  void Plot(const double* x, const double* y, int n, int figure = 0, const char* title = nullptr,
            const char* xlabel = nullptr, const char* ylabel = nullptr, const char* style = nullptr);

  // The complex matrix name as rows x columns values; out empty on failure.
  // The text is not used.
  void GetVecCplx32(const char* name, VecCplx32& out, const char* text);

  static bool UnitTest(UnitTestRecorder& recorder);

 private:
  struct Labels {
    const char* title;
    const char* xlabel;
    const char* ylabel;
    const char* style;
  };
  enum class Shape { kComplex, kReal, kImag, kValues, kPairs };

  template <typename Fill>
  int SendColumn(const char* name, int n, bool complex, Fill fill);
  template <typename Fill>
  int SendPairs(const char* name, int n, bool reshape, Fill fill);
  template <typename SendData>
  void PlotWith(int figure, Shape shape, const Labels& labels, SendData send);
  void UpdateFigNum(int& figure);
  void Figure(int n);
  void UpdateTimeStamp();
  void PrePlot(int& figure);
  void PlotTimeDate(int n);
  void PlotXlabel(const char* text);
  void PlotYlabel(const char* text);
  void PlotTitle(int figure, int n, const char* text);
  long Command(const std::string& command);

  MatlabAutomation* m_client;
  VecReal64 m_re, m_im;  // staging, reused from call to call
  int m_lastFigure = 0;
  std::string m_caption;
  std::string m_timeStamp;
};

}  // namespace Sorrel

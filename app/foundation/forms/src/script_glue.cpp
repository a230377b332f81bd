/*
 * Builds the Python source lines that connect a script object's handlers to functions with a
 * prefixed name. Each builder returns plain text and runs nothing, so the caller joins the blocks
 * and executes them.
 */
#include "forms/script_glue.h"

namespace tavik {
namespace {

std::string Join(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
  return text;
}

}  // namespace

// The generated function first only reads the object's On handler. If that fails, it calls the
// OnMg handler with Graph in front; otherwise it calls On without Graph. The call sits in the else
// branch, so an error raised inside the On handler is not mistaken for a missing one. For prefix
// View2 and event A with argument X, the first line is "def View2A(Graph, X):".
std::vector<std::string> EventFunctionLines(const std::string& prefix, const std::string& object,
                                            const GlueEvent& event) {
  std::vector<std::string> withGraph = {"Graph"};
  withGraph.insert(withGraph.end(), event.args.begin(), event.args.end());
  std::string call = event.returnsResult ? "return " : "";
  return {
      "def " + prefix + event.name + "(" + Join(withGraph) + "):",
      "  try:",
      "    " + object + ".On" + event.name,
      "  except:",
      "    " + call + object + ".OnMg" + event.name + "(" + Join(withGraph) + ")",
      "  else:",
      "    " + call + object + ".On" + event.name + "(" + Join(event.args) + ")",
  };
}

// A typecode other than the two keys raises KeyError in the script.
std::vector<std::string> ZerosFunctionLines(const std::string& prefix) {
  // Arrays are NumPy arrays with explicit element types: 32-bit integers and
  // doubles on every platform.
  return {
      "import numpy",
      "def " + prefix + "zeros(n, typecode):",
      "  return numpy.zeros((n,), {108: numpy.int32, 100: numpy.float64}[typecode])",
  };
}

std::vector<std::string> ViewBaseGlueLines(const std::string& prefix, const std::string& object) {
  std::vector<std::string> lines = {
      "def " + prefix + "Activate():",
      "  " + object + ".OnActivate()",
  };
  std::vector<std::string> notes =
      EventFunctionLines(prefix, object, {"DrawNotes", {"Width", "Height", "BitmapCanvas"}, false});
  lines.insert(lines.end(), notes.begin(), notes.end());
  return lines;
}

}  // namespace tavik

#include "readout/console_prompt.h"

#include <string_view>

namespace tavik {
namespace {

bool HasPrefix(std::string_view line, std::string_view prefix) { return line.substr(0, prefix.size()) == prefix; }

// True when every line is blank or a comment.
bool OnlyBlanksAndComments(const std::string& text) {
  for (const std::string& line : SplitLines(text)) {
    size_t first = line.find_first_not_of(" \t\f\r\v");
    if (first != std::string::npos && line[first] != '#') return false;
  }
  return true;
}

pyengine::Ref Compile(const std::string& source) {
  PyCompilerFlags flags = {PyCF_DONT_IMPLY_DEDENT | PyCF_ALLOW_INCOMPLETE_INPUT, PY_MINOR_VERSION};
  return pyengine::Ref::Steal(Py_CompileStringExFlags(source.c_str(), "<console>", Py_single_input, &flags, -1));
}

// True when the error set is a syntax error whose text names incomplete input.
bool SyntaxErrorOfIncompleteInput(PyObject* error) {
  if (!error || !PyErr_GivenExceptionMatches(error, PyExc_SyntaxError)) return false;
  pyengine::Ref text = pyengine::Ref::Steal(PyObject_Str(error));
  if (!text) {
    PyErr_Clear();
    return false;
  }
  const char* utf8 = PyUnicode_AsUTF8(text.Get());
  if (!utf8) {
    PyErr_Clear();
    return false;
  }
  return std::string_view(utf8).find("incomplete input") != std::string_view::npos;
}

}  // namespace

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    size_t lineBreak = text.find('\n', start);
    lines.push_back(text.substr(start, lineBreak == std::string::npos ? std::string::npos : lineBreak - start));
    if (lineBreak == std::string::npos) return lines;
    start = lineBreak + 1;
  }
}

PromptAction ReadPromptLine(const std::vector<std::string>& lines) {
  PromptAction action;
  if (lines.empty()) return action;
  const std::string& last = lines.back();
  if (last.size() >= 5 && HasPrefix(last, kPrompt)) {
    action.kind = PromptAction::Kind::Statement;
    action.statement = last.substr(4);
    return action;
  }
  if (last != kContinuationPrompt) return action;
  std::vector<std::string> collected;
  for (size_t index = lines.size(); index-- > 0;) {
    const std::string& line = lines[index];
    if (HasPrefix(line, kContinuationPrompt)) {
      collected.insert(collected.begin(), line.substr(4));
    } else if (HasPrefix(line, kPrompt)) {
      collected.insert(collected.begin(), line.substr(4));
      action.kind = PromptAction::Kind::Block;
      action.lines = std::move(collected);
      return action;
    } else {
      return action;
    }
  }
  return action;
}

StatementState CompileInteractive(const std::string& statement, pyengine::Ref& code) {
  const std::string source = OnlyBlanksAndComments(statement) ? "pass" : statement;
  code = Compile(source);
  if (code) return StatementState::Complete;
  if (!PyErr_ExceptionMatches(PyExc_SyntaxError)) return StatementState::Invalid;
  PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;
  PyErr_Fetch(&type, &value, &traceback);
  // Source that compiles once one more line follows waits for that line.
  pyengine::Ref withLineEnd = Compile(source + "\n");
  bool incomplete = bool(withLineEnd);
  if (!incomplete) {
    PyObject *type2 = nullptr, *value2 = nullptr, *traceback2 = nullptr;
    PyErr_Fetch(&type2, &value2, &traceback2);
    PyErr_NormalizeException(&type2, &value2, &traceback2);
    incomplete = SyntaxErrorOfIncompleteInput(value2);
    Py_XDECREF(type2);
    Py_XDECREF(value2);
    Py_XDECREF(traceback2);
  }
  if (incomplete) {
    Py_XDECREF(type);
    Py_XDECREF(value);
    Py_XDECREF(traceback);
    return StatementState::Incomplete;
  }
  PyErr_Restore(type, value, traceback);
  return StatementState::Invalid;
}

}  // namespace tavik

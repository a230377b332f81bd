#pragma once

// The interactive prompt of an editable console: what the last line asks to
// run, and the interpreter's decision whether a statement is complete.

#include <string>
#include <vector>

#include "pyengine/ref.h"

namespace tavik {

inline constexpr const char* kPrompt = ">>> ";
inline constexpr const char* kContinuationPrompt = "... ";

struct PromptAction {
  enum class Kind { Nothing, Statement, Block };
  Kind kind = Kind::Nothing;
  // Statement: the text after ">>> ". Block: the collected lines without
  // their prompts, in console order.
  std::string statement;
  std::vector<std::string> lines;
};

// Reads the console's lines (last one last): a line of at least 5
// characters that begins with ">>> " is a statement; a last line that is
// exactly "... " ends a block, collected upward through the "... " lines up
// to and including the nearest ">>> " line (a line with neither prefix on
// the way means nothing is run); anything else runs nothing.
PromptAction ReadPromptLine(const std::vector<std::string>& lines);

enum class StatementState { Complete, Incomplete, Invalid };

// Compiles a statement as one interactive statement, the way the
// interpreter's own interactive console decides: text of blanks and comments
// counts as "pass"; a statement that fails but would compile with another
// line, or fails only for want of more input, is incomplete. Complete gives
// the code object; Invalid leaves the syntax error set. Needs the
// interpreter lock.
StatementState CompileInteractive(const std::string& statement, pyengine::Ref& code);

// Splits a text at "\n".
std::vector<std::string> SplitLines(const std::string& text);

}  // namespace tavik

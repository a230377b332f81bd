#pragma once

#include <cstdint>

namespace vond {

class StringCursor;

// The error object of the parse tree and of header-pattern parsing: a code
// with a fixed message and a detail text of at most 99 characters. The
// caller owns it and tests it after each call.
class PtError {
 public:
  enum Code : int32_t {
    kNone = 0,
    kConflictingCommand = 1,
    kConflictingKeyword = 2,
    kPromotedKeyword = 3,
    kConflictingDefaultNodes = 4,
    kIllegalKeywordDefinition = 5,
    kTooManyKeywords = 6,
    kNotConfiguredForPackages = 7,
    kFixedRule = 8,
    kBothInherit = 9,
    kIncompatibleRules = 10,
    kPackageIdConflict = 11,
    kTooManyPackageRequests = 12,
    // Refusals of a command's record and of its parameter grammars.
    kIllegalCommandRecord = 13,
    kIllegalParameterGrammar = 14,
  };
  static constexpr int kMaxTextLength = 99;
  // Room for the longest message, the detail text, the line feed and the
  // terminating zero.
  static constexpr int kTextBufferSize = 192;

  explicit PtError(int32_t code = kNone);
  // Keeps at most 99 characters of text.
  PtError(int32_t code, const char* text);
  // The text is the part of the cursor's text already read, "^" and the rest.
  PtError(int32_t code, const StringCursor& cursor);
  PtError(const PtError& other) = default;
  // Copies the code, and the text only when the code is not 0.
  PtError& operator=(const PtError& other);

  bool IsError() const { return code_ != kNone; }
  int32_t GetCode() const { return code_; }
  // Code 0; the text stays.
  void Clear() { code_ = kNone; }
  void SetCode(int32_t code) { code_ = code; }
  void ClearText();
  // Appends, keeping at most 99 characters.
  void AppendText(const char* text);
  const char* DetailText() const { return text_; }

  // The message of the code, the detail text and "\n", cut to size - 1
  // characters and a terminating zero. Returns buffer.
  char* GetText(char* buffer, int size) const;
  // The fixed message of a code; codes outside 1..14 share the last line.
  static const char* Message(int32_t code);

 private:
  int32_t code_ = kNone;
  char text_[kMaxTextLength + 1] = {};
};

}  // namespace vond

#pragma once

// TMyStringList: the ordered key=value table every settings owner keeps.
//
// Name=value rules: the name of a line is its text before the first "=", the
// value everything after it. Names compare without regard to case, the first
// matching line is the one read or replaced, reading a missing name gives the
// empty text, writing replaces the matching line in place (name as the caller
// wrote it) or appends, and writing the empty text deletes the line.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tavik {

class TMyStringList {
 public:
  TMyStringList() = default;

  // Lines.
  void Clear() { lines_.clear(); }
  int Count() const { return static_cast<int>(lines_.size()); }
  // Appends a line (no sorting, duplicates allowed); gives its index.
  int Add(std::string_view line);
  // Line access by index from 0; std::out_of_range outside 0 .. Count() - 1.
  const std::string& Get(int index) const;
  void Put(int index, std::string_view line);
  void Insert(int index, std::string_view line);  // 0 .. Count()
  void Delete(int index);
  const std::vector<std::string>& Lines() const { return lines_; }

  // Name=value access.
  int IndexOfName(std::string_view name) const;  // -1 when no line has it
  std::string Name(int index) const;             // empty when the line has no "="
  std::string Value(std::string_view name) const;
  void SetValue(std::string_view name, std::string_view value);
  int IndexOf(std::string_view line) const;      // whole line, without regard to case

  // All lines, each followed by CR LF.
  std::string Text() const;
  // Replaces the lines by those of the text, split at CR LF, LF or CR (a final
  // line break gives no empty line).
  void SetText(std::string_view text);

  // Lines joined by ","; a line holding a blank, a control character, a comma
  // or a double quote is enclosed in double quotes with inner quotes doubled.
  std::string CommaText() const;
  // Replaces the lines by the items of a comma text (split at commas and
  // blanks outside quotes, quotes removed).
  void SetCommaText(std::string_view text);

  // Replaces the lines by those of the file; false (lines untouched) when it
  // cannot be read.
  bool LoadFromFile(const std::string& path);
  // Creates or replaces the file with the lines, each ended by CR LF; false
  // when it cannot be written completely.
  bool SaveToFile(const std::string& path) const;

 private:
  std::vector<std::string> lines_;
};

}  // namespace tavik

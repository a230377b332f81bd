#include "tavik/string_list.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "tavik/text_helpers.h"

namespace tavik {
namespace {

bool NeedsQuotes(std::string_view item) {
  for (char c : item)
    if (static_cast<unsigned char>(c) <= ' ' || c == '"' || c == ',') return true;
  return false;
}

bool IsBlank(char c) { return c != 0 && static_cast<unsigned char>(c) <= ' '; }

}  // namespace

int TMyStringList::Add(std::string_view line) {
  lines_.emplace_back(line);
  return Count() - 1;
}

const std::string& TMyStringList::Get(int index) const {
  if (index < 0 || index >= Count()) throw std::out_of_range("TMyStringList index out of range");
  return lines_[size_t(index)];
}

void TMyStringList::Put(int index, std::string_view line) {
  if (index < 0 || index >= Count()) throw std::out_of_range("TMyStringList index out of range");
  lines_[size_t(index)] = line;
}

void TMyStringList::Insert(int index, std::string_view line) {
  if (index < 0 || index > Count()) throw std::out_of_range("TMyStringList index out of range");
  lines_.emplace(lines_.begin() + index, line);
}

void TMyStringList::Delete(int index) {
  if (index < 0 || index >= Count()) throw std::out_of_range("TMyStringList index out of range");
  lines_.erase(lines_.begin() + index);
}

int TMyStringList::IndexOfName(std::string_view name) const {
  // A line's name ends at its first "=": a name with "=" in it names no
  // line, and any other one can only match a line with "=" right after it.
  if (name.find('=') != std::string_view::npos) return -1;
  const size_t n = name.size();
  for (size_t i = 0; i < lines_.size(); ++i) {
    const std::string& line = lines_[i];
    if (line.size() > n && line[n] == '=' && SameText(std::string_view(line).substr(0, n), name))
      return static_cast<int>(i);
  }
  return -1;
}

std::string TMyStringList::Name(int index) const {
  const std::string& line = Get(index);
  size_t eq = line.find('=');
  return eq == std::string::npos ? std::string() : line.substr(0, eq);
}

std::string TMyStringList::Value(std::string_view name) const {
  int i = IndexOfName(name);
  if (i < 0) return {};
  const std::string& line = lines_[size_t(i)];
  return line.substr(line.find('=') + 1);
}

void TMyStringList::SetValue(std::string_view name, std::string_view value) {
  int i = IndexOfName(name);
  if (value.empty()) {
    if (i >= 0) Delete(i);
    return;
  }
  std::string line = std::string(name) + "=" + std::string(value);
  if (i < 0)
    lines_.push_back(std::move(line));
  else
    lines_[size_t(i)] = std::move(line);
}

int TMyStringList::IndexOf(std::string_view line) const {
  for (size_t i = 0; i < lines_.size(); ++i)
    if (SameText(lines_[i], line)) return static_cast<int>(i);
  return -1;
}

std::string TMyStringList::Text() const {
  std::string out;
  for (const std::string& line : lines_) out += line + "\r\n";
  return out;
}

void TMyStringList::SetText(std::string_view text) {
  lines_.clear();
  size_t i = 0;
  while (i < text.size()) {
    size_t end = text.find_first_of("\r\n", i);
    if (end == std::string_view::npos) end = text.size();
    lines_.emplace_back(text.substr(i, end - i));
    i = end;
    if (i < text.size() && text[i] == '\r') ++i;
    if (i < text.size() && text[i] == '\n') ++i;
  }
}

std::string TMyStringList::CommaText() const {
  if (lines_.size() == 1 && lines_[0].empty()) return "\"\"";
  std::string out;
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (i) out += ',';
    const std::string& item = lines_[i];
    if (!NeedsQuotes(item)) {
      out += item;
      continue;
    }
    out += '"';
    for (char c : item) {
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  return out;
}

void TMyStringList::SetCommaText(std::string_view text) {
  lines_.clear();
  size_t p = 0;
  auto at = [&](size_t i) { return i < text.size() ? text[i] : '\0'; };
  while (IsBlank(at(p))) ++p;
  while (p < text.size()) {
    std::string item;
    if (at(p) == '"') {
      ++p;
      while (p < text.size()) {
        if (text[p] == '"') {
          if (at(p + 1) != '"') {
            ++p;
            break;
          }
          ++p;
        }
        item += text[p++];
      }
    } else {
      size_t begin = p;
      while (p < text.size() && !IsBlank(text[p]) && text[p] != ',') ++p;
      item = text.substr(begin, p - begin);
    }
    lines_.push_back(std::move(item));
    while (IsBlank(at(p))) ++p;
    if (at(p) == ',') {
      if (p + 1 == text.size()) lines_.emplace_back();
      do {
        ++p;
      } while (IsBlank(at(p)));
    }
  }
}

bool TMyStringList::LoadFromFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return false;
  SetText(content);
  return true;
}

bool TMyStringList::SaveToFile(const std::string& path) const {
  // Written beside the target and renamed over it, so that a failed write
  // leaves the old file whole.
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    const std::string text = Text();
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (!out) {
      std::remove(temporary.c_str());
      return false;
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace tavik

/*
 * Measures menu text for a view whose characters all share one width, from character counts alone,
 * so no font is consulted. Escapes must be decoded before the text gets here.
 */
#include "menu/menu_view.h"

namespace tavik {

int CharCellView::CaptionTextHeight(std::string_view text, int width) const {
  // At least one character per line, even when the width is less than charWidth_.
  const int perLine = width / charWidth_ > 0 ? width / charWidth_ : 1;
  int lines = 0;
  size_t start = 0;
  while (true) {
    const size_t end = text.find('\n', start);
    const std::string_view paragraph = text.substr(start, end == std::string_view::npos ? end : end - start);
    // Greedy word wrap of one paragraph.
    int used = 0;
    int paragraphLines = 1;
    size_t pos = 0;
    while (pos < paragraph.size()) {
      const size_t blank = paragraph.find(' ', pos);
      const size_t wordEnd = blank == std::string_view::npos ? paragraph.size() : blank;
      const int word = static_cast<int>(wordEnd - pos);
      // With perLine 10, "hello world" needs 5 + 1 + 5 = 11 and wraps. A word longer than perLine
      // is not split and counts as one line.
      if (used > 0 && used + 1 + word > perLine) {
        ++paragraphLines;
        used = word;
      } else {
        used += (used > 0 ? 1 : 0) + word;
      }
      pos = wordEnd + 1;
    }
    lines += paragraphLines;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines * lineHeight_;
}

int CharCellView::ValueTextWidth(std::string_view text, bool small) const {
  return static_cast<int>(text.size()) * (small ? charWidth_ - 1 : charWidth_);
}

}  // namespace tavik

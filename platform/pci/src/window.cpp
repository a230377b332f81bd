#include "pci/window.h"

#include <algorithm>

namespace pci {
namespace {

bool Fits(uint64_t offset, uint64_t width, uint64_t size) {
  return offset % width == 0 && offset <= size && width <= size - offset;
}

}  // namespace

Window::~Window() = default;

uint32_t Window::Read32(uint64_t offset) {
  return Fits(offset, 4, Size()) ? DoRead32(static_cast<uint32_t>(offset)) : 0;
}

void Window::Write32(uint64_t offset, uint32_t value) {
  if (Fits(offset, 4, Size())) DoWrite32(static_cast<uint32_t>(offset), value);
}

uint16_t Window::Read16(uint64_t offset) {
  return Fits(offset, 2, Size()) ? DoRead16(static_cast<uint32_t>(offset)) : 0;
}

void Window::Write16(uint64_t offset, uint16_t value) {
  if (Fits(offset, 2, Size())) DoWrite16(static_cast<uint32_t>(offset), value);
}

void Window::ReadBlock32(uint64_t offset, std::span<uint32_t> words) {
  const uint64_t size = Size();
  const uint64_t inside = offset % 4 == 0 && offset < size ? std::min<uint64_t>(words.size(), (size - offset) / 4) : 0;
  if (inside > 0) DoReadBlock32(static_cast<uint32_t>(offset), words.first(inside));
  std::fill(words.begin() + static_cast<ptrdiff_t>(inside), words.end(), 0u);
}

void Window::ReadRepeated32(uint64_t offset, std::span<uint32_t> words) {
  if (Fits(offset, 4, Size()) && !words.empty())
    DoReadRepeated32(static_cast<uint32_t>(offset), words);
  else
    std::fill(words.begin(), words.end(), 0u);
}

void Window::DoReadBlock32(uint32_t offset, std::span<uint32_t> words) {
  for (size_t i = 0; i < words.size(); ++i) words[i] = DoRead32(offset + 4 * static_cast<uint32_t>(i));
}

void Window::DoReadRepeated32(uint32_t offset, std::span<uint32_t> words) {
  for (uint32_t& word : words) word = DoRead32(offset);
}

}  // namespace pci

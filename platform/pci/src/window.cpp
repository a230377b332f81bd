#include "pci/window.h"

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

}  // namespace pci

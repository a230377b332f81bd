#pragma once

// Ownership of the objects a DSP class holds (its window, its transform):
// a copy of the class gets copies of them, so copies never share, and never
// release, what their original holds.

#include <memory>
#include <utility>

namespace Sorrel {

// An owning pointer that copies its object when it is copied. Windows are
// copied through Clone() so that the derived shape and mode are kept.
template <typename T>
class OwnedCopy {
 public:
  OwnedCopy() = default;
  explicit OwnedCopy(T* p) : m_p(p) {}
  OwnedCopy(std::unique_ptr<T> p) : m_p(std::move(p)) {}
  OwnedCopy(const OwnedCopy& other) : m_p(Copy(other.m_p)) {}
  OwnedCopy& operator=(const OwnedCopy& other) {
    if (this != &other) m_p = Copy(other.m_p);
    return *this;
  }
  OwnedCopy(OwnedCopy&&) noexcept = default;
  OwnedCopy& operator=(OwnedCopy&&) noexcept = default;

  T* get() const { return m_p.get(); }
  T* operator->() const { return m_p.get(); }
  T& operator*() const { return *m_p; }
  explicit operator bool() const { return m_p != nullptr; }
  void reset(T* p = nullptr) { m_p.reset(p); }

 private:
  static std::unique_ptr<T> Copy(const std::unique_ptr<T>& p) {
    if (!p) return nullptr;
    if constexpr (requires { p->Clone(); })
      return std::unique_ptr<T>(p->Clone());
    else
      return std::make_unique<T>(*p);
  }

  std::unique_ptr<T> m_p;
};

}  // namespace Sorrel

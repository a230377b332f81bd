#pragma once

#include <cstdint>

namespace driver {

// The persistence engine's two overflow flags (A: the acquisition side,
// B: the engine's status bit) on their way to the status word: set as they
// happen, taken at the end of a frame, and latched when the frame is read.
class TLuxOverflow {
 public:
  void Clear() { *this = TLuxOverflow(); }
  void SetA() { current_.a = 1; }
  void SetB() { current_.b = 1; }
  void Take() {
    taken_ = current_;
    current_ = {};
  }
  void Latch() { reported_ = taken_; }

  bool ReportedA() const { return reported_.a != 0; }
  bool ReportedB() const { return reported_.b != 0; }
  bool TakenA() const { return taken_.a != 0; }
  bool TakenB() const { return taken_.b != 0; }
  bool CurrentA() const { return current_.a != 0; }
  bool CurrentB() const { return current_.b != 0; }

 private:
  struct Pair {
    uint8_t a = 0;
    uint8_t b = 0;
  };
  Pair current_;
  Pair taken_;
  Pair reported_;
};

}  // namespace driver

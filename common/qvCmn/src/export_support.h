#pragma once

// What every export of qvCmn shares: the export attribute, the control-word
// guard with a catch-all (no exception leaves the library), and text in and
// out of the caller's buffers.

#include <cstddef>
#include <string>
#include <string_view>

#include "tavik/fpu_control.h"

#define QVCMN_API extern "C" __attribute__((visibility("default")))

namespace cmn {

// The room every caller gives a text result, terminating zero included.
inline constexpr size_t kTextRoom = 1024;

// Copies at most kTextRoom - 1 bytes of the text and a terminating zero.
inline void PutText(const std::string& text, char* out) {
  if (!out) return;
  const size_t length = text.size() < kTextRoom ? text.size() : kTextRoom - 1;
  text.copy(out, length);
  out[length] = '\0';
}

// A caller's zero-terminated text; empty for a null pointer.
inline std::string_view TextArg(const char* text) { return text ? std::string_view(text) : ""; }

// Runs the work under the control-word guard; onFailure when it throws.
template <class Result, class Work>
Result Guarded(Result onFailure, Work&& work) {
  tavik::FpuGuard guard;
  try {
    return work();
  } catch (...) {
    return onFailure;
  }
}

template <class Work>
void Guarded(Work&& work) {
  tavik::FpuGuard guard;
  try {
    work();
  } catch (...) {
  }
}

}  // namespace cmn

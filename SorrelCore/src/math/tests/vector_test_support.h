#pragma once

// Small helpers the container tests share.

#include "sorrel/SorrelException.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace Sorrel {

// A vector of the class V holding the values.
template <typename V, typename T>
V Make(std::initializer_list<T> values) {
  V v(static_cast<int>(values.size()));
  int i = 0;
  for (const T& x : values) v[i++] = x;
  return v;
}

// What the action prints on standard output.
template <typename F>
std::string Printed(F action) {
  testing::internal::CaptureStdout();
  action();
  return testing::internal::GetCapturedStdout();
}

// The code of the SorrelException the action throws, 0 when none.
template <typename F>
int ThrownCode(F action) {
  try {
    action();
  } catch (const SorrelException& e) {
    return e.code;
  }
  return 0;
}

}  // namespace Sorrel

#pragma once

// The built-in checks every floating-point vector records with its UnitTest.

#include "sorrel/SorrelException.h"
#include "sorrel/UnitTestRecorder.h"

#include <type_traits>

namespace Sorrel {

template <typename Vector>
bool RunFloatVectorSelfTest(UnitTestRecorder& recorder, const char* className) {
  using T = std::remove_cvref_t<decltype(Vector()[0])>;
  using Part = typename Vector::Part;
  // Real x, or x + 0.5x j: magnitudes keep the order of x.
  auto element = [](double x) {
    if constexpr (Vector::kComplex)
      return T{static_cast<Part>(x), static_cast<Part>(x / 2)};
    else
      return static_cast<T>(x);
  };
  auto same = [](T p, T q) {
    if constexpr (Vector::kComplex)
      return p.re == q.re && p.im == q.im;
    else
      return p == q;
  };
  const double xs[] = {1, 4, 2, 3};
  const double ys[] = {2, 1, 8, 4};
  Vector a(4), b(4), sum(4), product(4), quotient(4);
  for (int i = 0; i < 4; ++i) {
    a[i] = element(xs[i]);
    b[i] = element(ys[i]);
    sum[i] = a[i] + b[i];
    product[i] = a[i] * b[i];
    quotient[i] = a[i] / b[i];
  }
  const float tolerance = 1e-5f;
  bool all = true;
  auto record = [&](const char* name, bool passed) {
    recorder.AddTestRecord(className, name, passed);
    all = all && passed;
  };

  Vector copy(a);
  copy[0] = element(9);
  record("Copy", same(a[0], element(1)) && same(copy[1], a[1]));
  record("Add", Vector(a).Add(b).IsEqual(sum, tolerance));
  record("Mul", Vector(a).Mul(b).IsEqual(product, tolerance));
  record("Div", Vector(a).Div(b).IsEqual(quotient, tolerance));
  bool threw = false;
  try {
    Vector(a).Div(T{});
  } catch (const SorrelException& e) {
    threw = e.code == SORREL_DIVIDE_BY_ZERO;
  }
  record("Div by 0", threw);
  const T total = a.Sum();
  record("Sum", same(total, element(10)));
  T largest{};
  int index = -1;
  a.Max(largest, index);
  record("Max", index == 1 && same(largest, element(4)));
  return all;
}

}  // namespace Sorrel

#pragma once

// Scalar types, status codes and hints of the signal-processing layer.

#include <cstdint>

using Ipp8u = std::uint8_t;
using Ipp8s = std::int8_t;
using Ipp16s = std::int16_t;
using Ipp32s = std::int32_t;
using Ipp32u = std::uint32_t;
using Ipp64s = std::int64_t;
using Ipp64u = std::uint64_t;
using Ipp32f = float;
using Ipp64f = double;

// Interleaved complex values, real part first.
struct Ipp32fc {
  Ipp32f re;
  Ipp32f im;
};
struct Ipp64fc {
  Ipp64f re;
  Ipp64f im;
};

// Negative values are errors (nothing written), positive values warnings
// (the operation completed).
enum IppStatus : int {
  ippStsFftFlagErr = -16,
  ippStsFftOrderErr = -15,
  ippStsDivByZeroErr = -10,
  ippStsMemAllocErr = -9,
  ippStsNullPtrErr = -8,
  ippStsSizeErr = -6,
  ippStsNoErr = 0,
  ippStsSqrtNegArg = 3,
  ippStsDivByZero = 6,
};

enum IppHintAlgorithm : int {
  ippAlgHintNone = 0,
  ippAlgHintFast = 1,
  ippAlgHintAccurate = 2,
};

// Windows of the filter-design functions.
enum IppWinType : int {
  ippWinBartlett = 0,
  ippWinBlackman = 1,
  ippWinHamming = 2,
  ippWinHann = 3,
  ippWinRect = 4,
};

enum IppBool : int {
  ippFalse = 0,
  ippTrue = 1,
};

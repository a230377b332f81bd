#pragma once

// Conversions between the power, voltage, current and field-strength units of
// a 50-ohm system, and between degrees and radians. Stateless; any thread.

#include "sorrel/AnalysisApi.h"
#include "sorrel/VecReal32.h"
#include "sorrel/VecReal64.h"

namespace Sorrel {

class UnitTestRecorder;

// Every conversion of the class, one name a row. Each exists as a float and a
// double scalar form and as (out, in) forms for VecReal32 and VecReal64; the
// vector forms resize out to the length of in and may be given one vector.
#define SORREL_UNIT_CONVERSIONS(X) \
  X(Watt2dBm)                      \
  X(dBm2Watt)                      \
  X(dBW2dBm)                       \
  X(dBm2dBW)                       \
  X(dBm2dBuW)                      \
  X(dBuW2dBm)                      \
  X(Volt2dBm)                      \
  X(dBm2Volt)                      \
  X(PeakVolt2dBm)                  \
  X(dBm2PeakVolt)                  \
  X(Volt2Watt)                     \
  X(Watt2Volt)                     \
  X(dBm2dBV)                       \
  X(dBV2dBm)                       \
  X(dBm2dBmV)                      \
  X(dBmV2dBm)                      \
  X(dBm2dBuV)                      \
  X(dBuV2dBm)                      \
  X(dBm2dBuVm)                     \
  X(dBuVm2dBm)                     \
  X(dBm2uA)                        \
  X(uA2dBm)                        \
  X(dBm2dBuA)                      \
  X(dBuA2dBm)                      \
  X(dBm2dBmA)                      \
  X(dBmA2dBm)                      \
  X(dBV2Volt)                      \
  X(Volt2dBV)                      \
  X(dBV2Watt)                      \
  X(Watt2dBV)                      \
  X(dBuAm2dBm)                     \
  X(dBm2dBuAm)

class ANALYSIS_API UnitConversion {
 public:
#define SORREL_DECLARE_UNIT_CONVERSION(name)              \
  static float name(float x);                             \
  static double name(double x);                           \
  static void name(VecReal32& out, const VecReal32& in); \
  static void name(VecReal64& out, const VecReal64& in);
  SORREL_UNIT_CONVERSIONS(SORREL_DECLARE_UNIT_CONVERSION)
#undef SORREL_DECLARE_UNIT_CONVERSION

  // Angles, vectors only: (out, in) and in place.
  static void Deg2Rad(VecReal32& out, const VecReal32& in);
  static void Deg2Rad(VecReal64& out, const VecReal64& in);
  static void Deg2Rad(VecReal32& v);
  static void Deg2Rad(VecReal64& v);
  static void Rad2Deg(VecReal32& out, const VecReal32& in);
  static void Rad2Deg(VecReal64& out, const VecReal64& in);
  static void Rad2Deg(VecReal32& v);
  static void Rad2Deg(VecReal64& v);

  // Self tests: every conversion and its inverse, and known values of 0 dBm.
  static bool UnitTest(UnitTestRecorder& recorder);
  static void TestReal32(UnitTestRecorder& recorder);
  static void TestReal64(UnitTestRecorder& recorder);
};

}  // namespace Sorrel

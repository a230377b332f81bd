#pragma once

// For each element type of the floating-point vectors: its allocator, the
// platform operations on it and its text formats. One row per type; the
// engine in FloatVectorImpl.h knows no type.

#include "ipp/ipps.h"
#include "sorrel/Cplx.h"
#include "sorrel/SorrelMemory.h"

namespace Sorrel {

struct VectorTextFormats {
  const char* consoleFirst;   // elements of the first block of a shortened listing
  const char* consoleOther;   // the last block and the full listing
  const char* separator;      // between the two blocks
  const char* fileLine;
  const char* records[3];     // scan formats of records of 1, 2 and 3 numbers
};

template <typename T>
struct FloatVectorTraits;

// The in-place arithmetic of one platform type suffix.
#define SORREL_IPP_ARITHMETIC(sfx)                                                                  \
  static constexpr auto Add = ippsAdd_##sfx##_I, Sub = ippsSub_##sfx##_I, Mul = ippsMul_##sfx##_I, \
                        Div = ippsDiv_##sfx##_I;                                                    \
  static constexpr auto AddC = ippsAddC_##sfx##_I, SubC = ippsSubC_##sfx##_I,                       \
                        MulC = ippsMulC_##sfx##_I, DivC = ippsDivC_##sfx##_I;

template <>
struct FloatVectorTraits<float> {
  using Platform = Ipp32f;
  static constexpr auto Allocate = SorrelAllocReal32;
  static constexpr const char* kAllocFailure = "Failed SorrelAllocReal32";
  static constexpr auto Copy = ippsCopy_32f;
  static constexpr auto FromOtherPrecision = ippsConvert_64f32f;  // over parts
  SORREL_IPP_ARITHMETIC(32f)
  static constexpr auto Max = ippsMax_32f, Min = ippsMin_32f;
  static constexpr auto MaxIndx = ippsMaxIndx_32f, MinIndx = ippsMinIndx_32f;
  static IppStatus Sum(const Ipp32f* p, int n, Ipp32f* r) { return ippsSum_32f(p, n, r, ippAlgHintAccurate); }
  static IppStatus Mean(const Ipp32f* p, int n, Ipp32f* r) { return ippsMean_32f(p, n, r, ippAlgHintAccurate); }
  static IppStatus StdDev(const Ipp32f* p, int n, Ipp32f* r) { return ippsStdDev_32f(p, n, r, ippAlgHintAccurate); }
  static constexpr VectorTextFormats kText = {"\n [%2d]= %g", "\n [%2d]= %g", "\n.................",
                                              "%10d        %.20f\n", {"%f", "%f %f", "%f %f %f"}};
};

template <>
struct FloatVectorTraits<double> {
  using Platform = Ipp64f;
  static constexpr auto Allocate = SorrelAllocReal64;
  static constexpr const char* kAllocFailure = "Failed SorrelAllocReal64";
  static constexpr auto Copy = ippsCopy_64f;
  static constexpr auto FromOtherPrecision = ippsConvert_32f64f;
  SORREL_IPP_ARITHMETIC(64f)
  static constexpr auto Max = ippsMax_64f, Min = ippsMin_64f;
  static constexpr auto MaxIndx = ippsMaxIndx_64f, MinIndx = ippsMinIndx_64f;
  static constexpr auto Sum = ippsSum_64f, Mean = ippsMean_64f, StdDev = ippsStdDev_64f;
  static constexpr VectorTextFormats kText = {"\n [%2d]= %g", "\n [%2d]= %g", "\n.............................",
                                              "%10d        %.16g\n", {"%lf", "%lf %lf", "%lf %lf %lf"}};
};

template <>
struct FloatVectorTraits<Cplx32> {
  using Platform = Ipp32fc;
  static constexpr auto Allocate = SorrelAllocCplx32;
  static constexpr const char* kAllocFailure = "Failed SorrelAllocCplx32";
  static constexpr auto Copy = ippsCopy_32fc;
  static constexpr auto FromOtherPrecision = ippsConvert_64f32f;
  SORREL_IPP_ARITHMETIC(32fc)
  static IppStatus Sum(const Ipp32fc* p, int n, Ipp32fc* r) { return ippsSum_32fc(p, n, r, ippAlgHintAccurate); }
  static IppStatus Mean(const Ipp32fc* p, int n, Ipp32fc* r) { return ippsMean_32fc(p, n, r, ippAlgHintAccurate); }
  static constexpr auto RealToCplx = ippsRealToCplx_32f;
  static constexpr auto Real = ippsReal_32fc, Imag = ippsImag_32fc;
  static constexpr auto PartCopy = ippsCopy_32f;
  static constexpr VectorTextFormats kText = {"\n [%2d]= %g  %g ", "\n [%2d]= %g  %g ", "\n.................",
                                              "%10d    %.20f  %.20f\n", {"%f", "%f %f", "%f %f %f"}};
};

template <>
struct FloatVectorTraits<Cplx64> {
  using Platform = Ipp64fc;
  static constexpr auto Allocate = SorrelAllocCplx64;
  static constexpr const char* kAllocFailure = "Failed SorrelAllocCplx64";
  static constexpr auto Copy = ippsCopy_64fc;
  static constexpr auto FromOtherPrecision = ippsConvert_32f64f;
  SORREL_IPP_ARITHMETIC(64fc)
  static constexpr auto Sum = ippsSum_64fc, Mean = ippsMean_64fc;
  static constexpr auto RealToCplx = ippsRealToCplx_64f;
  static constexpr auto Real = ippsReal_64fc, Imag = ippsImag_64fc;
  static constexpr auto PartCopy = ippsCopy_64f;
  static constexpr VectorTextFormats kText = {"\n [%2d]= %g %g ", "\n [%2d]= %g  %g ", "\n.................",
                                              "%10d    %.16g  %.16g\n", {"%lf", "%lf %lf", "%lf %lf %lf"}};
};

#undef SORREL_IPP_ARITHMETIC

}  // namespace Sorrel

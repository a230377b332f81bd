#pragma once

// For each element type of the integer vectors: its allocator, the platform
// operations on it and its text formats. One row per type; the engine in
// IntVectorImpl.h knows no type.

#include "ipp/ipps.h"
#include "sorrel/SorrelMemory.h"

#include <cstring>

namespace Sorrel {

template <typename T>
struct IntVectorTraits;

// Plain copy of 4-byte elements.
template <typename T>
IppStatus CopyWords(const T* src, T* dst, int n) {
  if (n > 0) std::memcpy(dst, src, sizeof(T) * static_cast<unsigned>(n));
  return ippStsNoErr;
}

template <>
struct IntVectorTraits<unsigned char> {
  static constexpr auto Allocate = SorrelAllocUInt8;
  static constexpr auto Copy = ippsCopy_8u;
  using Printed = int;
  static constexpr const char* kConsole = "\n [%2d]= %d";
};

template <>
struct IntVectorTraits<short> {
  static constexpr auto Allocate = SorrelAllocInt16;
  static constexpr auto Copy = ippsCopy_16s;
  static constexpr auto Add = ippsAdd_16s_I, Sub = ippsSub_16s_I, Mul = ippsMul_16s_I;
  static constexpr auto AddC = ippsAddC_16s_I, SubC = ippsSubC_16s_I, MulC = ippsMulC_16s_I;
  static constexpr auto Max = ippsMax_16s, Min = ippsMin_16s;
  static constexpr auto MaxIndx = ippsMaxIndx_16s, MinIndx = ippsMinIndx_16s;
  static IppStatus Sum(const Ipp16s* p, int n, Ipp16s* r) { return ippsSum_16s_Sfs(p, n, r, 0); }
  using Printed = int;
  static constexpr const char* kConsole = "\n [%2d]= %d";
  static constexpr bool kFileIndexed = true;  // the file line holds the index first
  static constexpr const char* kFileLine = "%10d        %d\n";
};

template <>
struct IntVectorTraits<int> {
  static constexpr auto Allocate = SorrelAllocInt32;
  static constexpr auto Copy = CopyWords<int>;
  static IppStatus Add(const Ipp32s* s, Ipp32s* d, int n) { return ippsAdd_32s_ISfs(s, d, n, 0); }
  static IppStatus Sub(const Ipp32s* s, Ipp32s* d, int n) { return ippsSub_32s_ISfs(s, d, n, 0); }
  static IppStatus Mul(const Ipp32s* s, Ipp32s* d, int n) { return ippsMul_32s_ISfs(s, d, n, 0); }
  static IppStatus AddC(Ipp32s c, Ipp32s* d, int n) { return ippsAddC_32s_ISfs(c, d, n, 0); }
  static IppStatus SubC(Ipp32s c, Ipp32s* d, int n) { return ippsSubC_32s_ISfs(c, d, n, 0); }
  // Wrapping product in 32 bits.
  static IppStatus MulC(Ipp32s c, Ipp32s* d, int n) {
    for (int i = 0; i < n; ++i) d[i] = static_cast<Ipp32s>(static_cast<Ipp32u>(d[i]) * static_cast<Ipp32u>(c));
    return ippStsNoErr;
  }
  static constexpr auto Max = ippsMax_32s, Min = ippsMin_32s;
  static constexpr auto MaxIndx = ippsMaxIndx_32s, MinIndx = ippsMinIndx_32s;
  static IppStatus Sum(const Ipp32s* p, int n, Ipp32s* r) { return ippsSum_32s_Sfs(p, n, r, 0); }
  using Printed = int;
  static constexpr const char* kConsole = "\n [%2d]= %d";
  static constexpr bool kFileIndexed = false;
  static constexpr const char* kFileLine = "%d\n";
};

template <>
struct IntVectorTraits<unsigned int> {
  static unsigned int* Allocate(int n) { return reinterpret_cast<unsigned int*>(SorrelAllocInt32(n)); }
  static constexpr auto Copy = CopyWords<unsigned int>;
  using Printed = unsigned int;
  static constexpr const char* kConsole = "\n [%2d]= %u";
  static constexpr bool kFileIndexed = false;
  static constexpr const char* kFileLine = "%u\n";
};

}  // namespace Sorrel

#include "sorrel/SorrelMemory.h"

#include "ipp/ipps.h"

namespace Sorrel {

unsigned char* SorrelAllocBit(int n) { return ippsMalloc_8u(n); }
unsigned char* SorrelAllocUInt8(int n) { return ippsMalloc_8u(n); }
char* SorrelAllocByte(int n) { return reinterpret_cast<char*>(ippsMalloc_8s(n)); }
short* SorrelAllocInt16(int n) { return ippsMalloc_16s(n); }
int* SorrelAllocInt32(int n) { return ippsMalloc_32s(n); }
float* SorrelAllocReal32(int n) { return ippsMalloc_32f(n); }
double* SorrelAllocReal64(int n) { return ippsMalloc_64f(n); }
// Cplx32 and Cplx64 share the layout of the platform's interleaved complex types.
Cplx32* SorrelAllocCplx32(int n) { return reinterpret_cast<Cplx32*>(ippsMalloc_32fc(n)); }
Cplx64* SorrelAllocCplx64(int n) { return reinterpret_cast<Cplx64*>(ippsMalloc_64fc(n)); }

void SorrelDelete(void* block) {
  if (block) ippsFree(block);
}

}  // namespace Sorrel

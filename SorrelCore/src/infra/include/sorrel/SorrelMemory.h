#pragma once

// Sample storage of the DSP libraries: uninitialised blocks aligned for the
// signal-processing operations. Each function returns null when the block
// cannot be had; none throws. Blocks go back only through SorrelDelete.

#include "sorrel/SorrelApi.h"

namespace Sorrel {

struct Cplx32;
struct Cplx64;

SORREL_API unsigned char* SorrelAllocBit(int n);  // one bit value per byte
SORREL_API unsigned char* SorrelAllocUInt8(int n);
SORREL_API char* SorrelAllocByte(int n);
SORREL_API short* SorrelAllocInt16(int n);
SORREL_API int* SorrelAllocInt32(int n);  // also holds unsigned 32-bit values
SORREL_API float* SorrelAllocReal32(int n);
SORREL_API double* SorrelAllocReal64(int n);
SORREL_API Cplx32* SorrelAllocCplx32(int n);
SORREL_API Cplx64* SorrelAllocCplx64(int n);

// Returns a block from the functions above; null is ignored.
SORREL_API void SorrelDelete(void* block);

// Writes "SorrelMemoryAllocError.txt" in the current directory anew: the
// requested byte count, the caller's text (left out when null) and the
// memory status of the machine. Writes nothing when the file cannot be made.
SORREL_API void DumpSorrelMemoryAllocError(int byteCount, const char* text);

}  // namespace Sorrel

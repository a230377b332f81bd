#pragma once

// The pipe channels (win/pipefile.h) for callers in C and through ctypes:
// a test playing the controller side, or an adapter between a socket and
// the channels. A channel is an opaque pointer from PipefileCreate or
// PipefileAttach, given back to PipefileClose.

#include <stddef.h>
#include <stdint.h>

#include "win/export.h"

extern "C" {

// Creates and publishes a channel as its owner; NULL when it is not open.
WIN_API void* PipefileCreate(const char* channelName);

// Attaches to a channel owned by another process of this user; NULL when it
// cannot (PipefileLastError says why: 2 no record or owner ended, 5 refused).
WIN_API void* PipefileAttach(const char* channelName);

// 1 when all bytes were written, else 0; *written gets the count.
WIN_API int PipefileWrite(void* channel, const void* data, size_t length, size_t* written);

// Reads exactly length bytes: 0 done, 3 aborted, 2 for a channel that is
// not open; *got gets the count.
WIN_API int PipefileRead(void* channel, void* buffer, size_t length, size_t* got);

WIN_API void PipefileAbort(void* channel);
WIN_API void PipefileDiscard(void* channel);
WIN_API void PipefileClose(void* channel);

// The calling thread's last error after a failed call above.
WIN_API uint32_t PipefileLastError(void);
}

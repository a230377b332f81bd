#pragma once

// For tests only.

extern "C" {

// Called by the block loop after each block (numbered from 0) and before it
// checks whether the run was interrupted; null for none.
void fspTestingSetBlockHook(void (*hook)(int block));

}  // extern "C"

#pragma once

#include <cstdint>

// table[k] = sin(2 pi k / N) for k = 0 .. N + N/4 - 1 (so table[N/4 + k] is
// the cosine), built by a trigonometric recurrence over the first octant.
// N is a multiple of 8, or 1, 2 or 4.
void fspMakeSinTable(int32_t N, double* table);

// table[i] = i with its log2(N) bits reversed, for N a power of two.
void fspMakeBitRevTable(int32_t N, int32_t* table);

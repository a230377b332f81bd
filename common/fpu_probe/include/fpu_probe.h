#pragma once

#include <cstdint>

// The division probes through which a caller learns whether divisions raise
// exceptions in a floating-point setting. Faults are found by explicit checks
// (divisor tests, exception flags with everything masked), never by letting
// the processor trap.
namespace fpu_probe {

// What the probes give in place of a quotient when the division faults.
inline constexpr int32_t kIntegerFault = 123;
inline constexpr double kFloatFault = 456.0;

// The floating-point exception flags (FE_INVALID, FE_DIVBYZERO, ...) that an
// x87 control word leaves unmasked, i.e. the ones that would trap under it.
int UnmaskedExceptions(uint16_t controlWord);

// The exception flags that would trap now: unmasked in the x87 control word
// or in MXCSR (the SSE unit does double arithmetic).
int TrappingNow();

// a / b, or kFloatFault when the division sets one of the flags in `trapping`
// (as it would have trapped). The caller's control words and pending flags
// are as before on return.
double DivideProbe(double a, double b, int trapping);

// a / b truncated toward zero, or kIntegerFault where the processor's integer
// division faults: a zero divisor, or the most negative value divided by -1.
int32_t IntDivideProbe(int32_t a, int32_t b);

}  // namespace fpu_probe

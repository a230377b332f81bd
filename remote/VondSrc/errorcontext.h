#pragma once

namespace vond {

class Driver;
class EeInfo;

// Gives an error the context it is queued with: the newest input of the
// current program message up to the end of the unit, at most 99 characters.
// The terminator or ";" the processor looked at last, and white space before
// it, are left out; every other control character (also with bit 7 set) is
// written in the memory drivers' escape form ("\n", "\r", "\" and two hex
// digits), so that an error text never carries a byte that a reader of the
// answer takes as its end.
void FillErrorContext(EeInfo& error, const Driver& driver);

}  // namespace vond

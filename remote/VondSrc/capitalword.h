#pragma once

#include "driver.h"

namespace vond {

// Reads the characters at the driver's look-ahead that accepts takes, as
// capitals, into word (length counts them; word is not terminated). Stops at
// the first message that is not such a character, or when word holds
// maxLength. Answers false when word is full and another accepted character
// follows: that character stays the look-ahead.
bool ReadCapitalWord(Driver& driver, char* word, int maxLength, int& length, bool (*accepts)(char));

}  // namespace vond

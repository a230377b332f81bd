/*
 * Moves accepted look-ahead characters into the word; the length is tested before each store, so a
 * word of exactly maxLength still succeeds.
 */
#include "capitalword.h"

#include "headercharclass.h"

namespace vond {

bool ReadCapitalWord(Driver& driver, char* word, int maxLength, int& length, bool (*accepts)(char)) {
  length = 0;
  while (driver.Current().IsChar() && accepts(driver.Current().GetChar())) {
    if (length == maxLength) return false;
    word[length++] = ToCapitalChar(driver.Current().GetChar());
    driver.Consume();
  }
  return true;
}

}  // namespace vond

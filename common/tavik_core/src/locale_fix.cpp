#include "tavik/locale_fix.h"

#include <clocale>

namespace tavik {

void FixLocaleFormats() { std::setlocale(LC_NUMERIC, "C"); }

}  // namespace tavik

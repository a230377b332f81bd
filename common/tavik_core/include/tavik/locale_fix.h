#pragma once

namespace tavik {

// Puts the process's number formatting back to "." as decimal separator
// (LC_NUMERIC "C"), e.g. after a toolkit has adopted the user's locale. Our
// own number texts never depend on the locale; this keeps the interpreter and
// other libraries in the process in line.
void FixLocaleFormats();

}  // namespace tavik

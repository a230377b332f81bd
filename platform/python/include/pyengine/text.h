#pragma once

#include <optional>
#include <string>

#include "pyengine/ref.h"

namespace pyengine {

// Texts are Latin-1 byte strings inside the system; these convert them at the
// interpreter's boundary. All need the interpreter lock.

// A Python str holding the Latin-1 text.
Ref Latin1ToStr(const std::string& text);

// The text of a str (characters outside Latin-1 become '?') or the bytes of a
// bytes object; empty when the object is neither.
std::optional<std::string> StrToLatin1(PyObject* object);

// str() of any object in Latin-1; a failing str() throws PythonError.
std::string ObjectText(PyObject* object);

// The Latin-1 text re-encoded as UTF-8, the encoding of script source.
std::string Latin1ToUtf8(const std::string& text);

}  // namespace pyengine

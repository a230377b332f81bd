#pragma once

#include <string>

#include "win/export.h"

namespace win {

// The environment setting whose value is put before every object name, so
// that tests, CI and a running instrument never see each other's objects.
inline constexpr const char* kObjectPrefixVariable = "TAVIK_OBJECT_PREFIX";

// The host name ("/tavik-<uid>-<prefix><name>", characters outside
// [A-Za-z0-9._-] written as %XX) under which a named object lives in
// /dev/shm; "" when the name is empty or too long.
WIN_API std::string HostObjectName(const std::string& name);

// Why the last failed create or open of a named object on this thread failed.
// Besides a missing object or a clash of kinds, an existing object is refused
// (and left as it is) when it belongs to another user, when its permissions
// let others read or write it, or when it is not one of ours at all.
WIN_API std::string LastObjectError();

}  // namespace win

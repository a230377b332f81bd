#pragma once

// Texts are Latin-1 byte strings inside the system and QStrings inside Qt.

#include <string>

#include <QString>

namespace tavik::ui {

QString FromLatin1(const std::string& text);
// Characters outside Latin-1 become "?".
std::string ToLatin1(const QString& text);

}  // namespace tavik::ui

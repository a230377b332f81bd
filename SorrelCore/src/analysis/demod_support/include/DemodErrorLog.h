#pragma once

namespace Sorrel {

// The demodulation engine's error log "C:\TEMP\FSP.TXT" (through the drive
// mapping): each call truncates the file and writes "ERROR: <message>\n", so
// the file holds only the last error. Nothing happens when the file cannot be
// opened.
void WriteDemodError(const char* message);

}  // namespace Sorrel

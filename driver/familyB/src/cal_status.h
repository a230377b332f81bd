#pragma once

#include <string>
#include <string_view>

#include "driver/cal_files.h"
#include "familyb/cal_record.h"

namespace driver::familyb {

// A looked-for file: its letter goes to Expected and to Loaded or Missing.
inline void NoteFile(CalFileStatus& status, std::string_view letter, bool loaded) {
  AppendText(status.Expected, letter);
  AppendText(loaded ? status.Loaded : status.Missing, letter);
}

inline void NoteFile(CalBandFileStatus& status, int band, std::string_view letter, bool loaded) {
  AppendText(status.Expected[band], letter);
  AppendText(loaded ? status.Loaded[band] : status.Missing[band], letter);
}

// Looks for a file and notes its letter; true when it exists.
inline bool LookFor(CalFileStatus& status, std::string_view letter, const std::string& hostPath) {
  const bool exists = CalFileExists(hostPath);
  NoteFile(status, letter, exists);
  return exists;
}

inline bool LookFor(CalBandFileStatus& status, int band, std::string_view letter, const std::string& hostPath) {
  const bool exists = CalFileExists(hostPath);
  NoteFile(status, band, letter, exists);
  return exists;
}

// A reset: the table is out of use and changed.
inline void ResetSwitch(CalSwitch& s) {
  s.On = 0;
  s.Changed = 1;
}

}  // namespace driver::familyb

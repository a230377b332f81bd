#pragma once

#include <string_view>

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

// A reset: the table is out of use and changed.
inline void ResetSwitch(CalSwitch& s) {
  s.On = 0;
  s.Changed = 1;
}

}  // namespace driver::familyb

#pragma once

// Writes an acquired I/Q record for outside analysis tools, as CSV text or
// as a MAT file, after correcting it in place for the signal path's
// frequency response with the module's conditioning framework. Calls must
// not overlap (the framework's state is module-wide).

#include <cstdint>
#include <ctime>
#include <string>

// The file kind a path names by its last four characters, letters of any case.
enum class RecordFileKind { Csv, Mat, Unknown };
RecordFileKind RecordFileKindOf(const char* path);

// The CSV header's time stamp of a local time and its milliseconds:
// "2007-03-05J 09:04:03:250:00", J the first letter of the standard
// time-zone name.
std::string RecordTimeStamp(const std::tm& local, int milliseconds, char zoneLetter);

struct IqRecord {
  double centerFreq;
  double sampFreq;
  double bw;
  double* i;  // Datalen samples each, corrected in place
  double* q;
  int32_t length;
  const double* amplitudeDb;  // flatness table of flatnessLen points
  const double* phaseDeg;
  int32_t flatnessLen;
};

// Result: 0 written; -1 flatness table refused, or the MAT file not opened
// or a variable not stored; -2 the CSV file not opened ("Can't open <path>"
// on the error stream); -3 neither ".csv" nor ".mat" (nothing done).
int32_t WriteIqRecord(const IqRecord& record, const char* path);

#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "driver/run_state.h"

namespace driver {

// Results of writing a saved frame file.
enum SaveResult : int32_t {
  kSaveDone = 0,
  kSaveRefused = -200,       // empty name, bad range, empty or oversized header
  kSaveStreamError = -250,   // any other failure of the stream
  kSaveWriteError = -254,    // the data could not be written
  kSaveCannotCreate = -258,  // the file could not be created
};

// Header texts of this length or more do not fit the four-digit prefix.
inline constexpr size_t kMaxHeaderText = 9999;

// The length prefix of a header or date-time block: "4" and the length in
// four zero-padded digits ("41234", "40087"); empty when it does not fit.
std::string LengthPrefix(size_t length);

// The header text, each line ended by carriage return and line feed.
std::string HeaderText(const std::vector<std::string>& lines);

// The lines of a saved-file header before its trigger lines: "Type=" and
// type, then the values value gives by name, the range's BlockSize and
// ValidFrames texts and its date-time text with blanks made "@".
std::vector<std::string> RangeHeaderLines(const std::string& type, const std::string& blockSize,
                                          const std::string& validFrames, const std::string& dateTime,
                                          const std::function<std::string(const char* name)>& value);

// A frame record's attributes with the trigger of a saved range: the
// trigger frame relative to the range in the low half of the word at 12,
// the trigger sample × 32 + 16 in the word at 0.
FrameAttr WithRangeTrigger(FrameAttr attr, int32_t frameOffset, int32_t sample);

// The trigger lines of a saved-file header in the Normal trigger mode: the
// position, the source, then the slope (source "Ext"), the IF trigger level
// ("IF") or the slope, the domain and for the domain "Time" the internal
// trigger level (any other source). value gives a header value by name.
void AppendTriggerLines(std::vector<std::string>& lines, const std::string& position,
                        const std::function<std::string(const char* name)>& value);

// The bytes of a header block: the prefix of the text's length, then the
// text. Empty when the text is empty or too long.
std::string HeaderBlock(const std::vector<std::string>& lines);

// The bytes of a date-time block: "DateTime=" and the text with every blank
// turned into "@", ended by CR LF, behind the prefix of that line's length.
std::string DateTimeBlock(const std::string& dateTimeText);

// A frame record: the 24 attribute bytes, then the sample words.
std::string FrameRecordBytes(const FrameAttr& attr, std::span<const uint32_t> samples);

// A flatness record: the attributes with words 2 and 4 set to -1 and 6 and
// 8 to 0, one word per point (amplitude code >> 8 in the low, phase code
// >> 8 in the high half), "40000", the low bytes of the amplitude codes and
// of the phase codes. Amplitude code FloorChecked(A * 32768 + 0.5), phase
// code -FloorChecked(phase * 32768 + 0.5). Throws tavik::IntOverflow when a
// code leaves 32 bits.
std::string FlatnessRecordBytes(FrameAttr attr, std::span<const double> ampl,
                                std::span<const double> phase);

// A flatness record in 1/128 steps: the attributes as above, then one word
// per point, FloorChecked(A * 128 + 0.5) in the low and -FloorChecked(phase *
// 128 + 0.5) in the high half. Throws tavik::IntOverflow when a code leaves
// 16 bits.
std::string CoarseFlatnessRecordBytes(FrameAttr attr, std::span<const double> ampl,
                                      std::span<const double> phase);

// Writes bytes to a new file (replacing one) or appends them to an existing
// one, opening it for reading and writing first and creating it when that
// fails. Results as SaveResult.
int32_t WriteNewFile(const std::string& path, const std::string& bytes);
int32_t AppendToFile(const std::string& path, const std::string& bytes);

}  // namespace driver

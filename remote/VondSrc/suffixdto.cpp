/*
 * Recognises a unit with an optional multiplier prefix in the input and writes it back in the same
 * notation. The constructor stores the allowed names in capitals; Parse reads one word of letters
 * in capitals, looks for a stored name at its end and takes what stands before it as the prefix.
 * Only a complete match sets the selected unit and multiplier, which FormatResponse and IsUnit
 * then use. The table of prefixes serves both directions.
 */
#include "suffixdto.h"

#include <cstring>

#include "assertfailed.h"
#include "capitalword.h"
#include "driver.h"
#include "driverMsg.h"
#include "headercharclass.h"
#include "helpbuffer.h"
#include "sparestorage.h"

namespace vond {
namespace {

constexpr int32_t kSuffixError = -130;
constexpr char kUnrecognizedSuffix[] = "Unrecognized suffix";

struct MultiplierPrefix {
  const char* prefix;
  double multiplier;
};

// Looked up exactly, in capitals; also the written form of each multiplier.
constexpr MultiplierPrefix kPrefixes[] = {
    {"EX", 1E18}, {"PE", 1E15}, {"T", 1E12}, {"G", 1E9},   {"MA", 1E6},  {"K", 1E3},
    {"M", 1E-3},  {"U", 1E-6},  {"N", 1E-9}, {"P", 1E-12}, {"F", 1E-15}, {"A", 1E-18},
};

// The units whose lone prefix "M" means mega (megahertz, megohm).
constexpr double kMega = 1E6;


}  // namespace

void* SuffixDto::operator new(std::size_t size) { return SpareStorage<SuffixDto>::New(size); }

void* SuffixDto::operator new(std::size_t size, const std::nothrow_t& tag) noexcept {
  return SpareStorage<SuffixDto>::New(size, tag);
}

void SuffixDto::operator delete(void* storage, std::size_t size) noexcept {
  SpareStorage<SuffixDto>::Delete(storage, size);
}

SuffixDto::SuffixDto(const char* name1, const char* name2, const char* name3, const char* name4, const char* name5,
                     const char* name6) {
  VOND_ASSERT(name1 != nullptr);
  for (const char* name : {name1, name2, name3, name4, name5, name6}) {
    if (name == nullptr) break;
    AddName(name);
  }
}

SuffixDto::SuffixDto(NamesOf, const SuffixDto& other)
    : count_(other.count_), hzIndex_(other.hzIndex_), ohmIndex_(other.ohmIndex_) {
  // The name table and its indices are all that is copied; the selection and multiplier keep their
  // initial values from the class.
  std::memcpy(names_, other.names_, sizeof names_);
}

void SuffixDto::AddName(const char* name) {
  // Looking one character past the limit is enough to detect a name that is too long: it yields 13
  // and fails the assertion. Twelve letters and the terminator fill a row.
  const std::size_t length = strnlen(name, kMaxNameLength + 1);
  VOND_ASSERT(length <= static_cast<std::size_t>(kMaxNameLength));
  char* stored = names_[count_];
  for (std::size_t i = 0; i < length; ++i) stored[i] = ToCapitalChar(name[i]);
  stored[length] = '\0';
  // Remembering the index lets Parse recognise these two units without comparing text.
  if (length == 2 && std::memcmp(stored, "HZ", 2) == 0) hzIndex_ = count_;
  if (length == 3 && std::memcmp(stored, "OHM", 3) == 0) ohmIndex_ = count_;
  ++count_;
}

int32_t SuffixDto::FindUnit(const char* name) const {
  for (int32_t i = 0; i < count_; ++i) {
    if (std::strcmp(names_[i], name) == 0) return i;
  }
  return -1;
}

void SuffixDto::Parse(Driver& driver, EeInfo& info, SuffixDto* unit) {
  VOND_ASSERT(unit == nullptr);
  driver.SkipWhite();
  info.Reset();
  const DriverMsg& first = driver.Current();
  if (CannotStartAt(first)) {
    info.SetMismatch(kSuffixError, kUnrecognizedSuffix);
    return;
  }
  if (!first.IsChar()) {
    if (!driver.ConsumeEvent(info)) info.SetMismatch(kSuffixError, kUnrecognizedSuffix);
    return;
  }
  // Cleared only once a letter has been seen, so a mismatch or event before it leaves the earlier
  // selection. The errors below leave no unit and multiplier 1, since the result is stored last.
  selected_ = -1;
  multiplier_ = 1.0;
  char word[kMaxNameLength + 1] = {};
  int length = 0;
  const bool tooLong = !ReadCapitalWord(driver, word, kMaxNameLength, length, IsLetterChar);
  if (tooLong) driver.Consume();  // the thirteenth letter
  // An event waiting behind the word takes precedence over the errors below.
  if (driver.ConsumeEvent(info)) return;
  if (tooLong) {
    info.SetError(-134, "Too many characters in suffix");
    return;
  }
  int32_t found = -1;
  int prefixLength = 0;
  // Tries the whole word first and then ever shorter endings, so the longest matching name wins.
  // With HZ in the list, MHZ fails at offset 0 and matches at 1; the loop still steps to 2, which
  // the decrement below takes back.
  for (; prefixLength < length && found < 0; ++prefixLength) found = FindUnit(word + prefixLength);
  if (found < 0) {
    info.SetError(kSuffixError, kUnrecognizedSuffix);
    return;
  }
  --prefixLength;
  double multiplier = 1.0;
  if (prefixLength > 0) {
    // An absent unit has index -1 and cannot equal found, which is at least 0 here.
    const bool megaUnit = found == hzIndex_ || found == ohmIndex_;
    // MHZ gives 1E6 here, while MV goes through the table and gives 1E-3. MAHZ also uses the table
    // and gives 1E6.
    if (megaUnit && prefixLength == 1 && word[0] == 'M') {
      multiplier = kMega;
    } else {
      // Cuts the unit off, so that the word holds the prefix alone for the exact comparison.
      word[prefixLength] = '\0';
      const MultiplierPrefix* prefix = nullptr;
      for (const MultiplierPrefix& row : kPrefixes) {
        if (std::strcmp(row.prefix, word) == 0) prefix = &row;
      }
      if (prefix == nullptr) {
        info.SetError(-102, "Invalid Suffix Multiplier");
        return;
      }
      multiplier = prefix->multiplier;
    }
  }
  selected_ = found;
  multiplier_ = multiplier;
}

void SuffixDto::GetTrailingError(int32_t& code, const char*& text) const {
  code = -131;
  text = "Invalid characters encountered in suffix";
}

void SuffixDto::AppendSyntax(HelpBuffer& help) const { help.AppendText("<amplitude_unit>"); }

void SuffixDto::CheckInvariants() const {
  CheckBaseInvariants();
  VOND_ASSERT(GetTypeCode() == kSuffixType);
  VOND_ASSERT(count_ >= 1 && count_ <= kMaxUnits);
  VOND_ASSERT(selected_ >= -1 && selected_ < count_);
}

void SuffixDto::FormatResponse(Driver& driver, EeInfo& info) {
  const char* prefix = "";
  if (multiplier_ != 1.0) {
    for (const MultiplierPrefix& row : kPrefixes) {
      // Exact comparison of doubles works because Parse stores the constants themselves. A parsed
      // MHZ has the multiplier 1E6 and is therefore written as MAHZ, which Parse reads back as the
      // same value.
      if (row.multiplier == multiplier_) prefix = row.prefix;
    }
  }
  driver.Write(prefix, static_cast<int>(std::strlen(prefix)));
  if (selected_ >= 0) driver.Write(names_[selected_], static_cast<int>(std::strlen(names_[selected_])));
  info.Reset();
}

bool SuffixDto::IsUnit(const char* name) const {
  if (selected_ < 0 || name == nullptr) return false;
  char capitals[kMaxNameLength + 2] = {};
  // Copies up to 13 characters, one more than a stored name can have, so a longer name differs at
  // the stored terminator instead of matching by its first twelve.
  for (int i = 0; i <= kMaxNameLength && name[i] != '\0'; ++i) capitals[i] = ToCapitalChar(name[i]);
  return std::strncmp(names_[selected_], capitals, kMaxNameLength + 1) == 0;
}

const char* SuffixDto::UnitName(int32_t index) const {
  VOND_ASSERT(index >= 0 && index < count_);
  return names_[index];
}

bool SuffixDto::CannotStartAt(const DriverMsg& message) { return message.IsChar() && !IsLetterChar(message.GetChar()); }

void SuffixDto::DiscardUnused(SuffixDto* unit) {
  if (unit != nullptr && unit->IsTransient() && !unit->IsBusy()) unit->Release();
}

}  // namespace vond

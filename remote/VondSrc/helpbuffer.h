#pragma once

namespace vond {

// A help or syntax text of at most 254 characters. An append that does not
// fit sets the overflow flag and appends nothing; after an overflow every
// append is ignored until Clear.
class HelpBuffer {
 public:
  static constexpr int kSize = 256;
  static constexpr int kMaxLength = 254;

  HelpBuffer() = default;
  virtual ~HelpBuffer() = default;

  void Clear();
  void AppendChar(char c);
  void AppendText(const char* text);
  // n in decimal.
  void AppendInt(int n);
  bool Overflowed() const { return overflow_ != 0; }

  const char* Text() const { return text_; }
  int Length() const { return length_; }

  // 0 <= length < 255 and a zero at the length.
  virtual void CheckInvariants() const;
  // True when count more characters fit.
  virtual bool HasRoom(int count) const;

 private:
  void Append(const char* text, int count);

  char text_[kSize] = {};
  int length_ = 0;
  int overflow_ = 0;
};

}  // namespace vond

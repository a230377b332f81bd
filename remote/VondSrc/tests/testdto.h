#pragma once

#include "basedto.h"
#include "helpbuffer.h"

namespace vondtest {

// Counts what happens to the data-type objects of a test.
struct DtoTracker {
  int resets = 0;
  int deletions = 0;
};

// The smallest concrete data type: parses nothing, writes nothing, and
// reports its resets and its deletion to a tracker.
class TestDto : public vond::BaseDto {
 public:
  explicit TestDto(DtoTracker* tracker = nullptr) : tracker_(tracker) {}
  ~TestDto() override {
    if (tracker_ != nullptr) ++tracker_->deletions;
  }
  void Parse(vond::Driver&, vond::EeInfo&, vond::SuffixDto*) override {}
  int32_t GetTypeCode() const override { return kCharType; }
  void GetTrailingError(int32_t& code, const char*& text) const override {
    code = -141;
    text = "Unexpected input following character data";
  }
  void AppendSyntax(vond::HelpBuffer& help) const override { help.AppendText("<test>"); }
  void ResetValue() override {
    if (tracker_ != nullptr) ++tracker_->resets;
  }
  void CheckInvariants() const override {
    CheckBaseInvariants();
    ++invariantChecks;
  }
  void FormatResponse(vond::Driver&, vond::EeInfo&) override {}

  using vond::BaseDto::Bind;

  mutable int invariantChecks = 0;

 private:
  DtoTracker* tracker_;
};

}  // namespace vondtest

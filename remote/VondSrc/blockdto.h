#pragma once

#include <cstdint>

#include "basedto.h"
#include "heldbytes.h"

namespace vond {

// Arbitrary block program data: a definite block "#<n><length><bytes>" or
// an indefinite block "#0<bytes>" that ends with a line feed at the end of
// the program message. Responses are always definite blocks.
class BlockDto : public BaseDto {
 public:
  // See HeldBytes::Init: capacity and length := length.
  BlockDto(const void* data, int32_t length, bool copy, bool owns);

  void Parse(Driver& driver, EeInfo& info, SuffixDto* unit) override;
  int32_t GetTypeCode() const override { return kBlockType; }
  void GetTrailingError(int32_t& code, const char*& text) const override;
  void AppendSyntax(HelpBuffer& help) const override;
  BlockDto* AsBlockDto() override { return this; }
  void CheckInvariants() const override;
  // "#", the number of length digits, the length and the bytes as they are.
  // A block with data stays busy until its response is done.
  void FormatResponse(Driver& driver, EeInfo& info) override;

  // See HeldBytes::Assign.
  void SetData(const void* data, int32_t length, bool copy, bool owns);
  const uint8_t* GetData() const { return reinterpret_cast<const uint8_t*>(bytes_.Data()); }
  int32_t GetLength() const { return bytes_.Length(); }
  int32_t GetCapacity() const { return bytes_.Capacity(); }

 private:
  // After "#n": reads the n length digits into length.
  void ReadLengthField(Driver& driver, EeInfo& info, int digits, int32_t& length);
  void ReadDefinite(Driver& driver, EeInfo& info, int32_t length);
  void ReadIndefinite(Driver& driver, EeInfo& info);

  HeldBytes bytes_;
};

}  // namespace vond

// Number texts: engineering notation, picture formats, integer readers and
// the binary text. Every text result fits the caller's 1024-byte buffer.

#include "cmn/int_to_bin.h"
#include "qvcmn_exports.h"
#include "tavik/eng_format.h"
#include "tavik/number_format.h"
#include "tavik/text_helpers.h"

using qvcmn::kTextRoom;

TAVIK_C_EXPORT void IntToBin(int32_t Value, int32_t Digits, char* BinStr) {
  tavik::Guarded([&] { tavik::CopyText(BinStr, cmn::IntToBin(Value, Digits, kTextRoom - 1), kTextRoom); });
}

TAVIK_C_EXPORT void Trunc1_2_5(double* Value) {
  tavik::Guarded([&] {
    if (Value) *Value = double(tavik::Trunc1_2_5(*Value));
  });
}

TAVIK_C_EXPORT void EngToFloatDef(const char* EngStr, double defaultValue, double* Value) {
  tavik::Guarded([&] {
    if (Value) *Value = double(tavik::EngToFloatDef(tavik::TextArg(EngStr), defaultValue));
  });
}

TAVIK_C_EXPORT void IsoSpace(const char* Str, char* IsoStr) {
  tavik::Guarded([&] { tavik::CopyText(IsoStr, tavik::IsoSpace(tavik::TextArg(Str)), kTextRoom); });
}

TAVIK_C_EXPORT void IsoFloatToEng(double Value, char* EngStr) {
  tavik::Guarded([&] { tavik::CopyText(EngStr, tavik::IsoFloatToEng(Value), kTextRoom); });
}

TAVIK_C_EXPORT void FloatToEng(double Value, char* EngStr) {
  tavik::Guarded([&] { tavik::CopyText(EngStr, tavik::FloatToEng(Value), kTextRoom); });
}

TAVIK_C_EXPORT void IsoFormatEng(const char* fmt, double Value, char* EngStr) {
  tavik::Guarded([&] { tavik::CopyText(EngStr, tavik::IsoFormatEng(tavik::TextArg(fmt), Value), kTextRoom); });
}

TAVIK_C_EXPORT void FormatEng(const char* fmt, double Value, char* EngStr) {
  tavik::Guarded([&] { tavik::CopyText(EngStr, tavik::FormatEng(tavik::TextArg(fmt), Value), kTextRoom); });
}

TAVIK_C_EXPORT void FormatFloat(const char* fmt, double Value, char* EngStr) {
  tavik::Guarded([&] { tavik::CopyText(EngStr, tavik::FormatFloat(tavik::TextArg(fmt), Value), kTextRoom); });
}

TAVIK_C_EXPORT int32_t StrToIntDef(const char* IntStr, int32_t defaultValue) {
  return tavik::Guarded(defaultValue,
                      [&] { return tavik::StrToIntDef(tavik::TextArg(IntStr), defaultValue); });
}

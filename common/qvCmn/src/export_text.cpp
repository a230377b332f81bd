// Number texts: engineering notation, picture formats, integer readers and
// the binary text. Every text result fits the caller's 1024-byte buffer.

#include "cmn/int_to_bin.h"
#include "export_support.h"
#include "tavik/eng_format.h"
#include "tavik/number_format.h"
#include "tavik/text_helpers.h"

QVCMN_API void IntToBin(int32_t Value, int32_t Digits, char* BinStr) {
  cmn::Guarded([&] { cmn::PutText(cmn::IntToBin(Value, Digits, cmn::kTextRoom - 1), BinStr); });
}

QVCMN_API void Trunc1_2_5(double* Value) {
  cmn::Guarded([&] {
    if (Value) *Value = double(tavik::Trunc1_2_5(*Value));
  });
}

QVCMN_API void EngToFloatDef(const char* EngStr, double defaultValue, double* Value) {
  cmn::Guarded([&] {
    if (Value) *Value = double(tavik::EngToFloatDef(cmn::TextArg(EngStr), defaultValue));
  });
}

QVCMN_API void IsoSpace(const char* Str, char* IsoStr) {
  cmn::Guarded([&] { cmn::PutText(tavik::IsoSpace(cmn::TextArg(Str)), IsoStr); });
}

QVCMN_API void IsoFloatToEng(double Value, char* EngStr) {
  cmn::Guarded([&] { cmn::PutText(tavik::IsoFloatToEng(Value), EngStr); });
}

QVCMN_API void FloatToEng(double Value, char* EngStr) {
  cmn::Guarded([&] { cmn::PutText(tavik::FloatToEng(Value), EngStr); });
}

QVCMN_API void IsoFormatEng(const char* fmt, double Value, char* EngStr) {
  cmn::Guarded([&] { cmn::PutText(tavik::IsoFormatEng(cmn::TextArg(fmt), Value), EngStr); });
}

QVCMN_API void FormatEng(const char* fmt, double Value, char* EngStr) {
  cmn::Guarded([&] { cmn::PutText(tavik::FormatEng(cmn::TextArg(fmt), Value), EngStr); });
}

QVCMN_API void FormatFloat(const char* fmt, double Value, char* EngStr) {
  cmn::Guarded([&] { cmn::PutText(tavik::FormatFloat(cmn::TextArg(fmt), Value), EngStr); });
}

QVCMN_API int32_t StrToIntDef(const char* IntStr, int32_t defaultValue) {
  return cmn::Guarded(defaultValue,
                      [&] { return tavik::StrToIntDef(cmn::TextArg(IntStr), defaultValue); });
}

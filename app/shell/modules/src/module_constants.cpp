#include "shell/module_constants.h"

#include <initializer_list>

#include "graphs/reasons.h"
#include "tavik/key_codes.h"

namespace tavik {
namespace {

using graphs::Reason;

void Append(ConstantRows& rows, const ConstantRows& family) { rows.insert(rows.end(), family.begin(), family.end()); }

// The named subset of the redraw reasons, in code order.
ConstantRows Reasons(std::initializer_list<Reason> subset) {
  static constexpr const char* kNames[] = {
      "REASON_NONE",      "REASON_USER",   "REASON_ROLL",    "REASON_BLOCK",   "REASON_OPEN",
      "REASON_OPEN2",     "REASON_Z",      "REASON_Z2",      "REASON_ENDUPDATE", "REASON_RESIZE",
      "REASON_VISIBLE",   "REASON_MONITOR", "REASON_TIMESTAMP",
  };
  ConstantRows rows;
  for (Reason reason : subset) rows.emplace_back(kNames[reason], long(reason));
  return rows;
}

}  // namespace

ConstantRows ObjectIdConstants() {
  ConstantRows rows = {{"OID_MACROSELECT", 1}, {"OID_MACRO", 2}, {"OID_MODESELECT", 3}, {"OID_MODE", 4},
                       {"OID_MEASURE", 5}};
  for (int n = 1; n <= 10; ++n) rows.emplace_back("OID_VIEW" + std::to_string(n), 5 + n);
  rows.emplace_back("OID_VIEW_LAST", 15);
  for (int n = 1; n <= 10; ++n) rows.emplace_back("OID_READOUT" + std::to_string(n), 15 + n);
  rows.emplace_back("OID_READOUT_LAST", 25);
  rows.emplace_back("OID_FILEDIALOG", 26);
  return rows;
}

ConstantRows ErrorNumberConstants() {
  return {
      {"ERR_NO_ERROR", 0},
      {"ERR_COMMAND_ERROR", -100},
      {"ERR_INVALID_CHARACTER", -101},
      {"ERR_SYNTAX_ERROR", -102},
      {"ERR_INVALID_SEPARATOR", -103},
      {"ERR_DATA_TYPE_ERROR", -104},
      {"ERR_GET_NOT_ALLOWED", -105},
      {"ERR_PARAMETER_NOT_ALLOWED", -108},
      {"ERR_MISSING_PARAMETER", -109},
      {"ERR_COMMAND_HEADER_ERROR", -110},
      {"ERR_HEADER_SEPARATOR_ERROR", -111},
      {"ERR_PROGRAM_MNEMONIC_TOO_LONG", -112},
      {"ERR_UNDEFINED_HEADER", -113},
      {"ERR_HEADER_SUFFIX_OUT_OF_RANGE", -114},
      {"ERR_NUMERIC_DATA_ERROR", -120},
      {"ERR_INVALID_CHARACTER_IN_NUMERIC", -121},
      {"ERR_EXPONENT_TOO_LARGE", -123},
      {"ERR_TOO_MANY_DIGITS", -124},
      {"ERR_NUMERIC_DATA_NOT_ALLOWED", -128},
      {"ERR_SUFFIX_ERROR", -130},
      {"ERR_INVALID_SUFFIX", -131},
      {"ERR_SUFFIX_TOO_LONG", -134},
      {"ERR_SUFFIX_NOT_ALLOWED", -138},
      {"ERR_CHARACTER_DATA_ERROR", -140},
      {"ERR_INVALID_CHARACTER_DATA", -141},
      {"ERR_CHARACTER_DATA_TOO_LONG", -144},
      {"ERR_CHARACTER_DATA_NOT_ALLOWED", -148},
      {"ERR_STRING_DATA_ERROR", -150},
      {"ERR_INVALID_STRING_DATA", -151},
      {"ERR_STRING_DATA_NOT_ALLOWED", -158},
      {"ERR_BLOCK_DATA_ERROR", -160},
      {"ERR_INVALID_BLOCK_DATA", -161},
      {"ERR_BLOCK_DATA_NOT_ALLOWED", -168},
      {"ERR_COMMAND_EXPRESSION_ERROR", -170},
      {"ERR_INVALID_EXPRESSION", -171},
      {"ERR_EXPRESSION_DATA_NOT_ALLOWED", -178},
      {"ERR_MACRO_ERROR", -180},
      {"ERR_INVALID_OUTSIDE_MACRO_DEFINITION", -181},
      {"ERR_INVALID_INSIDE_MACRO_DEFINITION", -183},
      {"ERR_MACRO_PARAMETER_ERROR", -184},
      {"ERR_EXECUTION_ERROR", -200},
      {"ERR_INVALID_WHILE_IN_LOCAL", -201},
      {"ERR_SETTINGS_LOST_DUE_TO_RTL", -202},
      {"ERR_TRIGGER_ERROR", -210},
      {"ERR_TRIGGER_IGNORED", -211},
      {"ERR_ARM_IGNORED", -212},
      {"ERR_INIT_IGNORED", -213},
      {"ERR_TRIGGER_DEADLOCK", -214},
      {"ERR_ARM_DEADLOCK", -215},
      {"ERR_PARAMETER_ERROR", -220},
      {"ERR_SETTINGS_CONFLICT", -221},
      {"ERR_DATA_OUT_OF_RANGE", -222},
      {"ERR_TOO_MUCH_DATA", -223},
      {"ERR_ILLEGAL_PARAMETER_VALUE", -224},
      {"ERR_OUT_OF_MEMORY", -225},
      {"ERR_LISTS_NOT_SAME_LENGTH", -226},
      {"ERR_DATA_CORRUPT_OR_STALE", -230},
      {"ERR_DATA_QUESTIONABLE", -231},
      {"ERR_HARDWARE_ERROR", -240},
      {"ERR_HARDWARE_MISSING", -241},
      {"ERR_MASS_STORAGE_ERROR", -250},
      {"ERR_MISSING_MASS_STORAGE", -251},
      {"ERR_MISSING_MEDIA", -252},
      {"ERR_CORRUPT_MEDIA", -253},
      {"ERR_MEDIA_FULL", -254},
      {"ERR_DIRECTORY_FULL", -255},
      {"ERR_FILENAME_NOT_FOUND", -256},
      {"ERR_FILENAME_ERROR", -257},
      {"ERR_MEDIA_PROTECTED", -258},
      {"ERR_EXECUTION_EXPRESSION_ERROR", -260},
      {"ERR_MATH_ERROR_IN_EXPRESSION", -261},
      {"ERR_EXECUTION_MACRO_ERROR", -270},
      {"ERR_MACRO_SYNTAX_ERROR", -271},
      {"ERR_MACRO_EXECUTION_ERROR", -272},
      {"ERR_ILLEGAL_MACRO_LABEL", -273},
      {"ERR_EXECUTION_MACRO_PARAMETER_ERROR", -274},
      {"ERR_MACRO_DEFINITION_TOO_LONG", -275},
      {"ERR_MACRO_RECURSION_ERROR", -276},
      {"ERR_MACRO_REDEFINITION_NOT_ALLOWED", -277},
      {"ERR_MACRO_HEADER_NOT_FOUND", -278},
      {"ERR_PROGRAM_ERROR", -280},
      {"ERR_CANNOT_CREATE_PROGRAM", -281},
      {"ERR_ILLEGAL_PROGRAM_NAME", -282},
      {"ERR_ILLEGAL_VARIABLE_NAME", -283},
      {"ERR_PROGRAM_CURRENTLY_RUNNING", -284},
      {"ERR_PROGRAM_SYNTAX_ERROR", -285},
      {"ERR_PROGRAM_RUNTIME_ERROR", -286},
      {"ERR_DEVICE_SPECIFIC_ERROR", -300},
      {"ERR_SYSTEM_ERROR", -310},
      {"ERR_MEMORY_ERROR", -311},
      {"ERR_PUD_MEMORY_LOST", -312},
      {"ERR_CALIBRATION_MEMORY_LOST", -313},
      {"ERR_SAVE_RECALL_MEMORY_LOST", -314},
      {"ERR_CONFIGURATION_MEMORY_LOST", -315},
      {"ERR_SELF_TEST_FAILED", -330},
      {"ERR_QUEUE_OVERFLOW", -350},
      {"ERR_QUERY_ERROR", -400},
      {"ERR_QUERY_INTERRUPTED", -410},
      {"ERR_QUERY_UNTERMINATED", -420},
      {"ERR_QUERY_DEADLOCKED", -430},
      {"ERR_QUERY_UNTERMINATED_AFTER_INDEFINITE_RESPONSE", -440},
      {"ERR_POWER_ON", -500},
      {"ERR_USER_REQUEST", -600},
      {"ERR_OPERATION_COMPLITE", -800},
  };
}

ConstantRows KeyCodeConstants() {
  ConstantRows rows;
  for (const KeyCodeRow& row : KeyCodeTable()) rows.emplace_back(std::string(row.name), long(row.code));
  return rows;
}

ConstantRows ColorConstants() {
  return {
      {"COLOR_NONE", 536870911},
      {"COLOR_DEFAULT", 536870912},
      {"COLOR_AQUA", 16776960},
      {"COLOR_BLACK", 0},
      {"COLOR_BLUE", 16711680},
      {"COLOR_DKGRAY", 8421504},
      {"COLOR_FUCHSIA", 16711935},
      {"COLOR_GRAY", 8421504},
      {"COLOR_GREEN", 32768},
      {"COLOR_LIME", 65280},
      {"COLOR_LTGRAY", 12632256},
      {"COLOR_MAROON", 128},
      {"COLOR_NAVY", 8388608},
      {"COLOR_OLIVE", 32896},
      {"COLOR_PURPLE", 8388736},
      {"COLOR_RED", 255},
      {"COLOR_SILVER", 12632256},
      {"COLOR_TEAL", 8421376},
      {"COLOR_WHITE", 16777215},
      {"COLOR_YELLOW", 65535},
  };
}

ConstantRows ConnectModeConstants() { return {{"GPIB_CONNECT_MODE_PHYSICAL", 1}, {"GPIB_CONNECT_MODE_VIRTUAL", 2}}; }

ConstantRows StartupStateConstants() {
  return {{"STARTUP_STATE_UNKNOWN", -1},
          {"STARTUP_STATE_INSTRUMENT", 0},
          {"STARTUP_STATE_DEVELOPMENT", 1},
          {"STARTUP_STATE_OFFLINE", 2}};
}

ConstantRows XyTimeConstants() {
  return {
      {"MAX_SYMBOL_DATA_NUM", 4096},
      {"MAX_DATA_NUM", 1000000},
      {"SYMBOL_MASK_DEFAULT", 0},
      {"SYMBOL_MASK_NOMASKED", 16384},
      {"SYMBOL_MASK_MASKED", 32768},
      {"SYMBOL_MASK_BOTH", 49152},
      {"SYMBOL_TYPE_LINE", 1},
      {"SYMBOL_TYPE_FILLRECT", 2},
      {"SYMBOL_TYPE_RECTANGLE", 3},
      {"SYMBOL_TYPE_ELLIPSE", 4},
      {"SYMBOL_TYPE_ARC", 5},
      {"SYMBOL_TYPE_CHORD", 6},
      {"SYMBOL_LENGTH_LINE", 4},
      {"SYMBOL_LENGTH_FILLRECT", 4},
      {"SYMBOL_LENGTH_RECTANGLE", 5},
      {"SYMBOL_LENGTH_ELLIPSE", 5},
      {"SYMBOL_LENGTH_ARC", 6},
      {"SYMBOL_LENGTH_CHORD", 7},
      {"SYMBOL_XY_TYPE_CURRENT", 1},
      {"SYMBOL_XY_TYPE_PREV", 2},
      {"SYMBOL_XY_TYPE_NEXT", 3},
      {"SYMBOL_XY_TYPE_ORIGIN", 4},
      {"SYMBOL_XY_TYPE_LEFT", 5},
      {"SYMBOL_XY_TYPE_TOP", 5},
      {"SYMBOL_XY_TYPE_RIGHT", 6},
      {"SYMBOL_XY_TYPE_BOTTOM", 6},
  };
}

ConstantRows MeasexeConstants() {
  ConstantRows rows;
  for (const ConstantRows& family : {ObjectIdConstants(), ErrorNumberConstants(), KeyCodeConstants(),
                                     ColorConstants(), ConnectModeConstants(), StartupStateConstants()}) {
    Append(rows, family);
  }
  return rows;
}

ConstantRows ColorReasonConstants() {
  using namespace graphs;
  return Reasons({REASON_NONE, REASON_USER, REASON_ROLL, REASON_BLOCK, REASON_OPEN, REASON_ENDUPDATE,
                  REASON_RESIZE, REASON_TIMESTAMP});
}

ConstantRows TimeReasonConstants() {
  using namespace graphs;
  return Reasons({REASON_NONE, REASON_USER, REASON_ROLL, REASON_BLOCK, REASON_OPEN, REASON_Z, REASON_ENDUPDATE,
                  REASON_RESIZE, REASON_VISIBLE});
}

ConstantRows WaveReasonConstants() {
  using namespace graphs;
  return Reasons({REASON_NONE, REASON_USER, REASON_ROLL, REASON_BLOCK, REASON_OPEN, REASON_OPEN2, REASON_Z,
                  REASON_Z2, REASON_ENDUPDATE, REASON_RESIZE, REASON_VISIBLE, REASON_MONITOR, REASON_TIMESTAMP});
}

}  // namespace tavik

// Reset values of the TD-SCDMA parameter records.

#include "sorrel/TDSCDMA_Parameters.h"

#include <cmath>

namespace Sorrel {
namespace {

// Gives the user, miscellaneous and automatic parameter records their starting values, and manages
// the two midamble vectors that the automatic record holds on the heap. Its constructors allocate
// them, assignment copies into them, Reset empties them without freeing them, and the destructor
// deletes them. Since values are copied field by field, a new field of the automatic record needs
// a line in CopyValues as well as in Reset.
constexpr float kPiOver4 = static_cast<float>(M_PI * 0.25);

// T is deduced from both the array and the value, so their types must match exactly: a float table
// needs 0.0f, not 0. N comes from the array itself, so a plain pointer is refused.
template <typename T, int N>
void Fill(T (&table)[N], T value) {
  for (T& entry : table) entry = value;
}

}  // namespace

void TypeUserP::Reset() {
  timeslot = 0;
  phaseReference = TDS_REF_MIDAMBLE;
  // The midamble search allows 8 chips either side of the nominal position with this reference and
  // 3 otherwise; at 3 samples per chip that is 24 samples against 9.
  timeReference = TDS_REF_TRIGGER;
  piOver4 = kPiOver4;
  switchingPoint = 6;
  analysisThreshold = -27.0f;
  freqOffset = 0;
  triggerPos = 5000;
  analysisStartingSamplePosition = 0;
  codeGroup = 1;
  basicMidambleCode = 0;
  // The midamble search accepts 1 to 16 shifts, so both defaults sit at the upper limit.
  kTs1to6 = 16;
  kTs0 = 16;
  scramblingCode = 0;
  syncDl = -1;
  syncUl = -1;
  // While this is set, the midamble search tries the four codes from 4 * detectedSyncDl and
  // ignores scramblingCode.
  flagAutoDetect = true;
  flagIncludeIQOffsetInEVM = false;
  flagAnalyzeAllTimeslots = true;
  analysisTimeslot = -1;
  demodFilter = TDS_DEMOD_FILTER_RRC;
  activeTimeslotThreshold = -30.0f;
  uplinkTimeslotPattern = 123;
}

void TypeMiscP::Reset() {
  syncDlTrimStart = 3;
  syncDlTrimEnd = 3;
  miscFlag1 = false;
  miscFlag2 = false;
  samplesPerChip = 3;
  miscValue = 0;
  midambleFreqEstimation = true;
}

// The vectors must exist before Reset, which dereferences both. midambleShiftKept is filled here
// because Reset leaves it as it is.
TypeAutoP::TypeAutoP() : periodicMidamble(new VecCplx32), midambleReference(new VecCplx32) {
  Fill(midambleShiftKept, 0);
  Reset();
}

TypeAutoP::TypeAutoP(const TypeAutoP& other)
    : periodicMidamble(new VecCplx32(*other.periodicMidamble)),
      midambleReference(new VecCplx32(*other.midambleReference)) {
  CopyValues(other);
}

// The vectors already allocated are reused and only their contents change, so pointers to them
// stay valid.
TypeAutoP& TypeAutoP::operator=(const TypeAutoP& other) {
  if (this != &other) {
    *periodicMidamble = *other.periodicMidamble;
    *midambleReference = *other.midambleReference;
    CopyValues(other);
  }
  return *this;
}

TypeAutoP::~TypeAutoP() {
  delete periodicMidamble;
  delete midambleReference;
}

// Every value but the two owned vectors, which stay this record's own.
void TypeAutoP::CopyValues(const TypeAutoP& other) {
  // Two records holding the same vector would both delete it, so the pointers are kept here and
  // written back at the end.
  VecCplx32* const periodic = periodicMidamble;
  VecCplx32* const reference = midambleReference;
  codeGroupNumber = other.codeGroupNumber;
  detectedSyncUl = other.detectedSyncUl;
  detectedSyncDl = other.detectedSyncDl;
  upPtsPosition = other.upPtsPosition;
  syncDlPosition = other.syncDlPosition;
  autoValue1 = other.autoValue1;
  timingDelay = other.timingDelay;
  estFreqOffset = other.estFreqOffset;
  estPhase = other.estPhase;
  phaseQuadrupleType = other.phaseQuadrupleType;
  phaseQuadrupleOffset = other.phaseQuadrupleOffset;
  autoValue2 = other.autoValue2;
  detectedMidambleCode = other.detectedMidambleCode;
  midambleStart = other.midambleStart;
  midambleShiftCount = other.midambleShiftCount;
  // The bound is written out, so these six tables must hold at least 16 entries.
  for (int i = 0; i < 16; ++i) {
    midambleShiftOffset[i] = other.midambleShiftOffset[i];
    midambleShiftGain[i] = other.midambleShiftGain[i];
    midambleShiftKept[i] = other.midambleShiftKept[i];
    codeWork1[i] = other.codeWork1[i];
    codeWork2[i] = other.codeWork2[i];
    autoTable[i] = other.autoTable[i];
  }
  detectedScramblingCode = other.detectedScramblingCode;
  midamblePowerDb = other.midamblePowerDb;
  syncDlDetected = other.syncDlDetected;
  syncUlDetected = other.syncUlDetected;
  syncDlSpanStart = other.syncDlSpanStart;
  syncDlSpanEnd = other.syncDlSpanEnd;
  for (int i = 0; i < 5; ++i) subframeFreqOffset[i] = other.subframeFreqOffset[i];
  subframeStart = other.subframeStart;
  autoValue3 = other.autoValue3;
  autoFlag = other.autoFlag;
  dwPtsRotation = other.dwPtsRotation;
  periodicMidamble = periodic;
  midambleReference = reference;
}

void TypeAutoP::Reset() {
  codeGroupNumber = 0;
  detectedSyncUl = 0;
  detectedSyncDl = 0;
  upPtsPosition = 0;
  syncDlPosition = 0;
  autoValue1 = 0;
  timingDelay = 0;
  estFreqOffset = 0;
  estPhase = 0;
  phaseQuadrupleType = 0;
  phaseQuadrupleOffset = 0;
  autoValue2 = 0;
  detectedMidambleCode = 0;
  midambleStart = 0;
  periodicMidamble->Resize(0);
  midambleReference->Resize(0);
  midambleShiftCount = 0;
  // Placeholders only: midambleShiftCount tells how many entries are valid, and the midamble
  // search fills them from index 0.
  Fill(midambleShiftOffset, -2000000000);
  Fill(midambleShiftGain, -2.0e9f);
  detectedScramblingCode = 0;
  Fill(codeWork1, 0);
  Fill(codeWork2, 0);
  midamblePowerDb = -1000.0f;
  syncDlDetected = false;
  syncUlDetected = false;
  syncDlSpanStart = 0;
  syncDlSpanEnd = 0;
  Fill(subframeFreqOffset, 0.0f);
  subframeStart = 0;
  Fill(autoTable, 0);
  autoValue3 = 0;
  autoFlag = false;
  dwPtsRotation = 0;
}

TDSCDMA_Parameters::TDSCDMA_Parameters() : piOver4(kPiOver4) {}

}  // namespace Sorrel

/*
 * Gives a new result record recognisable start values, so that a figure no analysis has filled in
 * can be told from a measured one when it is printed or compared.
 */
#include "sorrel/GPDemodTypes.h"

namespace Sorrel {

namespace {
// Zero would not do as a marker, since it is a plausible error or offset.
constexpr float kUnsetFloat = 999.0f;
constexpr int kUnsetInt = 99;
}  // namespace

// The sync indices start at -1 because 0 is a possible position.
GPDemodResults::GPDemodResults()
    : symbolOffset(kUnsetFloat),
      firstSymbolSample(0),
      frequencyError(kUnsetFloat),
      phaseOffset(kUnsetFloat),
      symbolAmplitude(kUnsetFloat),
      symbolFrequency(kUnsetFloat),
      dataLength(kUnsetInt),
      originOffsetI(kUnsetFloat),
      originOffsetQ(kUnsetFloat),
      originOffsetInDB(kUnsetFloat),
      iqGainImbalance(kUnsetFloat),
      iqQuadratureError(kUnsetFloat),
      rmsEVM(kUnsetFloat),
      peakEVM(kUnsetFloat),
      peakEVMIndex(kUnsetInt),
      peakEVMSymbol(0.0f),
      rmsMagError(kUnsetFloat),
      peakMagError(kUnsetFloat),
      peakMagIndex(kUnsetInt),
      peakMagSymbol(0.0f),
      rmsPhaseError(kUnsetFloat),
      peakPhaseError(kUnsetFloat),
      peakPhaseIndex(kUnsetInt),
      peakPhaseSymbol(0.0f),
      rho(kUnsetFloat),
      syncIndex(-1),
      syncIndex2(-1),
      syncPhase(0.0f),
      subSampleTiming(kUnsetFloat),
      symbolOffsetTime(0.0f) {}

GPDemodResults::~GPDemodResults() = default;

}  // namespace Sorrel

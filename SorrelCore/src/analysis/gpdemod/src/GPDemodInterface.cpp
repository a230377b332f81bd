// Construction, copying and the configuration of the demodulator front.
#include "sorrel/GPDemodInterface.h"

#include "GPDemodEngine.h"
#include "GPDemodFailure.h"
#include "sorrel/Utilities.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

namespace Sorrel {

namespace {

// The engine's name of each modulation type.
constexpr const char* kEngineModulation[] = {"QPSK",   "8PSK",  "8PSK",   "QPSK",   "1/4PI_QPSK", "BPSK",
                                             "OQPSK",  "16QAM", "32QAM",  "64QAM",  "128QAM",     "256QAM",
                                             "GMSK_HP", "GFSK", "FSK",    "FSK"};

// make_unique sets the elements to zero, so a block can be read or copied before an analysis has
// filled it. n must not be negative, as it would become a huge size_t.
std::unique_ptr<double[]> Block(int n) { return std::make_unique<double[]>(static_cast<size_t>(n)); }

// Copies n values into the existing block without allocating; both blocks must already hold at
// least n elements.
void CopyBlock(std::unique_ptr<double[]>& to, const std::unique_ptr<double[]>& from, int n) {
  std::copy(from.get(), from.get() + n, to.get());
}

// A vector of short values read from a text file, one value per line.
VecInt16 ReadValues(const char* file) {
  // The returned path is an array this function owns and releases. When it is null, the name is
  // used as it was given.
  std::unique_ptr<char[]> path(Utilities::GetAbsolutePath(file));
  VecInt16 values;
  values.Import(path ? path.get() : file, false);
  return values;
}

}  // namespace

// Every block gets its full fixed size here, so later code fills them without allocating. The
// value -1 in the two engine filter types marks a filter that was not yet given to the engine;
// ConfigureEngineLike skips it.
GPDemodInterface::GPDemodInterface()
    : m_iqDump(false),
      m_corrMagnitude(Block(kMaxAnalysisSize)),
      m_corrPhase(Block(kMaxAnalysisSize)),
      m_measI(Block(kWaveformCapacity)),
      m_measQ(Block(kWaveformCapacity)),
      m_refI(Block(kWaveformCapacity)),
      m_refQ(Block(kWaveformCapacity)),
      m_oqpskMeasI(Block(kMaxAnalysisSize)),
      m_oqpskMeasQ(Block(kMaxAnalysisSize)),
      m_oqpskRefI(Block(kMaxAnalysisSize)),
      m_oqpskRefQ(Block(kMaxAnalysisSize)),
      m_iqSwap(false),
      m_excludeIQError(false),
      m_modType(GP_QPSK),
      m_sampleRate(0),
      m_symbolRate(0),
      m_sampsPerSym(0),
      m_samplesNum(0),
      m_analysisStart(0),
      m_analysisLen(0),
      m_splineI(Block(kWaveformCapacity)),
      m_splineQ(Block(kWaveformCapacity)),
      m_correctionTableLen(0),
      m_settlings(0),
      m_evmReferenceType(EVM_REF_AMPLITUDE),
      m_ResultPointsPerSymbol(4),
      m_nofAnalysisSymbols(INT_MAX),
      m_meaFilterType(FILTER_NONE),
      m_refFilterType(FILTER_NONE),
      m_meaFreqParam(0),
      m_refFreqParam(0),
      m_meaTimeFilterType(FILTER_NONE),
      m_meaParam(0),
      m_refTimeFilterType(FILTER_NONE),
      m_refParam(0),
      m_channelFilterType(0),
      m_channelFilterParam(0),
      m_channelFilterParam2(0),
      m_correctionOn(false),
      m_savedSampleRate(0),
      m_savedSymbolRate(0),
      m_savedSampsPerSym(0),
      m_savedSamplesNum(0),
      m_savedAnalysisStart(0),
      m_savedAnalysisLen(0),
      m_engineFrequencyError(0),
      m_engineMaximumFrequencyError(0),
      m_engineAnalyzeLength(0),
      m_engineAnalyzeLengthSet(false),
      m_engineMeasFilterType(-1),
      m_engineRefFilterType(-1),
      m_engineMeasFilterParam(0),
      m_engineRefFilterParam(0),
      m_engineCorrectionLength(0) {
  try {
    m_engine = std::make_unique<GPDemodEngine>();
  } catch (const std::bad_alloc&) {
    GPDemodFailure::Throw(SORREL_MEMORY_ALLOCATION_ERROR, __LINE__);
  }
  // Read back from the new engine, so that a copy made before SetMaximumFrequencyError is called
  // passes on the engine's own default and not 0.
  m_engineMaximumFrequencyError = static_cast<float>(m_engine->GetMaximumFrequencyError());
}

// Defined in this file because deleting the engine through its unique_ptr needs the complete
// GPDemodEngine type.
GPDemodInterface::~GPDemodInterface() = default;

// Delegating to the default constructor allocates the blocks and the engine first; CopyFrom writes
// into them and relies on their being there.
GPDemodInterface::GPDemodInterface(const GPDemodInterface& other) : GPDemodInterface() { CopyFrom(other); }

GPDemodInterface& GPDemodInterface::operator=(const GPDemodInterface& other) {
  // On self-assignment the new engine would replace the very one whose settings are to be read,
  // and these would be lost.
  if (this != &other) {
    // A fresh engine is needed because ConfigureEngineLike leaves out settings the other object
    // was not given; on the old engine, earlier values would survive in their place.
    m_engine = std::make_unique<GPDemodEngine>();
    CopyFrom(other);
  }
  return *this;
}

// Expects allocated blocks and a newly made engine. The engine itself is not copied: its settings
// are replayed by ConfigureEngineLike, which comes last because it uses the correction blocks
// copied here.
void GPDemodInterface::CopyFrom(const GPDemodInterface& other) {
  m_iqDump = other.m_iqDump;
  CopyBlock(m_corrMagnitude, other.m_corrMagnitude, kMaxAnalysisSize);
  CopyBlock(m_corrPhase, other.m_corrPhase, kMaxAnalysisSize);
  // The pairs hold pointers to the unique_ptr members, since these cannot be copied into a list.
  // The whole capacity is copied, however much of it is in use.
  for (auto [to, from] : {std::pair{&m_measI, &other.m_measI}, {&m_measQ, &other.m_measQ}, {&m_refI, &other.m_refI},
                          {&m_refQ, &other.m_refQ}, {&m_splineI, &other.m_splineI}, {&m_splineQ, &other.m_splineQ}})
    CopyBlock(*to, *from, kWaveformCapacity);
  for (auto [to, from] : {std::pair{&m_oqpskMeasI, &other.m_oqpskMeasI}, {&m_oqpskMeasQ, &other.m_oqpskMeasQ},
                          {&m_oqpskRefI, &other.m_oqpskRefI}, {&m_oqpskRefQ, &other.m_oqpskRefQ}})
    CopyBlock(*to, *from, kMaxAnalysisSize);
  m_iqSwap = other.m_iqSwap;
  m_excludeIQError = other.m_excludeIQError;
  m_modType = other.m_modType;
  m_sampleRate = other.m_sampleRate;
  m_symbolRate = other.m_symbolRate;
  m_sampsPerSym = other.m_sampsPerSym;
  m_samplesNum = other.m_samplesNum;
  m_analysisStart = other.m_analysisStart;
  m_analysisLen = other.m_analysisLen;
  m_measSymbols = other.m_measSymbols;
  m_refSymbols = other.m_refSymbols;
  m_mskPoints = other.m_mskPoints;
  m_correctionTableLen = other.m_correctionTableLen;
  m_settlings = other.m_settlings;
  m_corrTableMag = other.m_corrTableMag;
  m_corrTablePhase = other.m_corrTablePhase;
  m_evmReferenceType = other.m_evmReferenceType;
  m_ResultPointsPerSymbol = other.m_ResultPointsPerSymbol;
  m_nofAnalysisSymbols = other.m_nofAnalysisSymbols;
  m_meaFilterType = other.m_meaFilterType;
  m_refFilterType = other.m_refFilterType;
  m_meaFreqParam = other.m_meaFreqParam;
  m_refFreqParam = other.m_refFreqParam;
  m_meaTimeFilterType = other.m_meaTimeFilterType;
  m_meaParam = other.m_meaParam;
  m_refTimeFilterType = other.m_refTimeFilterType;
  m_refParam = other.m_refParam;
  m_channelFilterType = other.m_channelFilterType;
  m_channelFilterParam = other.m_channelFilterParam;
  m_channelFilterParam2 = other.m_channelFilterParam2;
  m_evmCalculation = other.m_evmCalculation;
  m_decoder = other.m_decoder;
  m_iqErrorEstimator = other.m_iqErrorEstimator;
  m_correctionOn = other.m_correctionOn;
  m_savedSampleRate = other.m_savedSampleRate;
  m_savedSymbolRate = other.m_savedSymbolRate;
  m_savedSampsPerSym = other.m_savedSampsPerSym;
  m_savedSamplesNum = other.m_savedSamplesNum;
  m_savedAnalysisStart = other.m_savedAnalysisStart;
  m_savedAnalysisLen = other.m_savedAnalysisLen;
  m_lastInput = other.m_lastInput;
  ConfigureEngineLike(other);
}

// Gives this object's engine the settings the other object gave its own.
void GPDemodInterface::ConfigureEngineLike(const GPDemodInterface& other) {
  GPDemodEngine& e = *m_engine;
  const GPDemodEngine& o = *other.m_engine;
  // The range check keeps the index inside the name table.
  if (other.m_modType >= 0 && other.m_modType <= GP_4FSK) e.SetModulationType(kEngineModulation[other.m_modType]);
  const DemodSettings& settings = o.Settings();
  // An interval or symbol rate that is not positive counts as not set and is left out, so the
  // engine keeps its default.
  if (settings.samplingInterval > 0) e.SetSamplingInterval(settings.samplingInterval);
  // The saved rate is used because an analysis leaves m_symbolRate rescaled.
  if (other.m_savedSymbolRate > 0) e.SetSymbolRate(other.m_savedSymbolRate);
  e.SetFrequencyError(other.m_engineFrequencyError);
  e.SetMaximumFrequencyError(other.m_engineMaximumFrequencyError);
  // The settings hold the window's end while the setter takes a length: a start of 256 and an end
  // of 1280 are passed on as 256 and 1024.
  e.SetAnalysisWindow(settings.windowStart, settings.windowEnd - settings.windowStart);
  // A separate flag tells whether a length was given, so the 0 from the constructor is not
  // mistaken for a setting.
  if (other.m_engineAnalyzeLengthSet) e.SetAnalyzeLength(other.m_engineAnalyzeLength);
  if (other.m_engineMeasFilterType >= 0)
    e.SetMeasurementFilter(static_cast<FIRFilterTypeTag>(other.m_engineMeasFilterType), other.m_engineMeasFilterParam);
  if (other.m_engineRefFilterType >= 0)
    e.SetReferenceFilter(static_cast<FIRFilterTypeTag>(other.m_engineRefFilterType), other.m_engineRefFilterParam);
  e.SetChannelFilter(static_cast<FIRFilterTypeTag>(other.m_channelFilterType), other.m_channelFilterParam,
                     other.m_channelFilterParam2);
  // Passes this object's own blocks, already filled by CopyFrom, so that the engine is not handed
  // pointers into the other object.
  if (other.m_engineCorrectionLength > 0)
    e.SetCorrectionTable(m_corrMagnitude.get(), m_corrPhase.get(), other.m_engineCorrectionLength);
  // These two have no copy in the interface: their setters write straight into the engine, so they
  // are read from there.
  e.burstDetectionMode = o.burstDetectionMode;
  e.detectionThreshold = o.detectionThreshold;
  // The records of what the engine was given are taken over as well; without them a copy of this
  // copy would lose the settings.
  m_engineFrequencyError = other.m_engineFrequencyError;
  m_engineMaximumFrequencyError = other.m_engineMaximumFrequencyError;
  m_engineAnalyzeLength = other.m_engineAnalyzeLength;
  m_engineAnalyzeLengthSet = other.m_engineAnalyzeLengthSet;
  m_engineMeasFilterType = other.m_engineMeasFilterType;
  m_engineMeasFilterParam = other.m_engineMeasFilterParam;
  m_engineRefFilterType = other.m_engineRefFilterType;
  m_engineRefFilterParam = other.m_engineRefFilterParam;
  m_engineCorrectionLength = other.m_engineCorrectionLength;
}

// Call this before giving a user map or a sync word: it puts the type's default map in the decoder
// and clears both sync sequences.
void GPDemodInterface::SetModulationType(GPModulationTypeTag type) {
  if (type < GP_QPSK || type > GP_4FSK) GPDemodFailure::Throw(SORREL_INVALID_INPUT_PARAMETER, __LINE__);
  // GP_4FSK is treated as GP_FSK from here on, so the engine, the decoder and m_modType all see
  // the same type. The engine's name is "FSK" for both.
  if (type == GP_4FSK) type = GP_FSK;
  m_modType = type;
  if (m_engine->SetModulationType(kEngineModulation[type]) != 0)
    GPDemodFailure::Throw(SORREL_INVALID_INPUT_PARAMETER, __LINE__);
  m_decoder.SetDefaultMap(type);
  m_decoder.ClearSyncSymbolSequence();
  m_decoder.ClearSyncDataSequence();
  m_decoder.SetAttributes(type);
}

// Looks the standard up in a table closed by a WS_END row, which must stay last because the search
// has no other bound. A standard without a row changes nothing.
void GPDemodInterface::PresetWirelessStandard(WirelessStandardTypeTag standard) {
  const GPPresetTag* row = WirelessPresetTable;
  while (row->standard != standard && row->standard != WS_END) ++row;
  if (row->standard == WS_END) return;
  // The modulation has to come first, since it resets the map and the sync sequences that the
  // preset may fill in below.
  SetModulationType(static_cast<GPModulationTypeTag>(row->modulation));
  SetSymbolRate(row->symbolRate);
  SetFrequencyError(0);
  SetMeasurementFilter(static_cast<FIRFilterTypeTag>(row->measFilterType), row->measFilterParam);
  SetReferenceFilter(static_cast<FIRFilterTypeTag>(row->refFilterType), row->refFilterParam);
  // A local copy, because the preset functions take a pointer to a modifiable row.
  GPPresetTag preset = *row;
  if (preset.stdMap != nullptr) PresetStdMap(&preset);
  if (preset.syncWord != nullptr) PresetSyncWord(&preset);
  if (preset.dataCoding == 2) m_decoder.SetDataDifferential();
}

void GPDemodInterface::PresetStdMap(GPPresetTag* preset) { m_decoder.PresetStdMap(preset); }

// Does nothing without a preset or a word. A negative length counts as 0 and gives an empty word.
void GPDemodInterface::PresetSyncWord(GPPresetTag* preset) {
  if (preset == nullptr || preset->syncWord == nullptr) return;
  VecInt16 word;
  word.Create(std::max(preset->syncWordLength, 0));
  for (int i = 0; i < word.GetSize(); ++i) word[i] = preset->syncWord[i];
  // The same word serves as symbol and as data sequence, as in the file form of SetSyncWord.
  m_decoder.SetSyncSymbolSequence(word);
  m_decoder.SetSyncDataSequence(word);
}

void GPDemodInterface::SetDefaultMap() { m_decoder.SetDefaultMap(static_cast<GPModulationTypeTag>(m_modType)); }

// The map is stored for the modulation type in force, so the type has to be set first.
void GPDemodInterface::SetUserMap(const VecInt16& map) {
  m_decoder.SetUserMap(static_cast<GPModulationTypeTag>(m_modType), map);
}

void GPDemodInterface::SetUserMap(const char* file) { SetUserMap(ReadValues(file)); }

// This form sets the symbol sequence and leaves the data sequence as it is.
void GPDemodInterface::SetSyncWord(const VecInt16& word) { m_decoder.SetSyncSymbolSequence(word); }

void GPDemodInterface::SetSyncWord(const char* file) {
  const VecInt16 word = ReadValues(file);
  m_decoder.SetSyncSymbolSequence(word);
  m_decoder.SetSyncDataSequence(word);
}

void GPDemodInterface::ClearSyncWord() { m_decoder.ClearSyncSymbolSequence(); }
void GPDemodInterface::SetDataDifferential() { m_decoder.SetDataDifferential(); }
void GPDemodInterface::ClearDataDifferential() { m_decoder.ClearDataDifferential(); }
void GPDemodInterface::SetIQSwap(bool swap) { m_iqSwap = swap; }
void GPDemodInterface::SetExcludeIQError(bool exclude) { m_excludeIQError = exclude; }

// The engine checks the value first, so a refused interval throws before the rates change. An
// interval of 1.25e-6 s gives a rate of 800000 Hz.
void GPDemodInterface::SetSamplingInterval(double seconds) {
  if (m_engine->SetSamplingInterval(seconds) != 0) GPDemodFailure::Throw(SORREL_INVALID_INPUT_PARAMETER, __LINE__);
  m_sampleRate = m_savedSampleRate = 1.0 / seconds;
}

void GPDemodInterface::SetSymbolRate(double rate) {
  if (m_engine->SetSymbolRate(rate) != 0) GPDemodFailure::Throw(SORREL_INVALID_INPUT_PARAMETER, __LINE__);
  // The working and the saved rate start out equal; the saved one keeps the value given here when
  // an analysis rescales the other.
  m_symbolRate = m_savedSymbolRate = rate;
}

void GPDemodInterface::SetFrequencyError(float hz) {
  if (m_engine->SetFrequencyError(hz) != 0) GPDemodFailure::Throw(SORREL_INVALID_INPUT_PARAMETER, __LINE__);
  // Kept because ConfigureEngineLike replays it on the engine of a copy.
  m_engineFrequencyError = hz;
}

void GPDemodInterface::SetMaximumFrequencyError(float hz) {
  if (m_engine->SetMaximumFrequencyError(hz) != 0) GPDemodFailure::Throw(SORREL_INVALID_INPUT_PARAMETER, __LINE__);
  m_engineMaximumFrequencyError = hz;
}

// The second argument is a length, not an end: 256 and 1024 stand for the samples 256 to 1279. The
// saved pair is updated after the engine has accepted the window.
void GPDemodInterface::SetAnalysisWindow(int start, int length) {
  m_analysisLen = length;
  m_analysisStart = start;
  if (m_engine->SetAnalysisWindow(start, length) != 0)
    GPDemodFailure::Throw(SORREL_INVALID_INPUT_PARAMETER, __LINE__);
  m_savedAnalysisStart = start;
  m_savedAnalysisLen = length;
}

void GPDemodInterface::SetAnalyzeLength(int samples) {
  if (m_engine->SetAnalyzeLength(samples) != 0) GPDemodFailure::Throw(SORREL_INVALID_INPUT_PARAMETER, __LINE__);
  m_engineAnalyzeLength = samples;
  m_engineAnalyzeLengthSet = true;
}

// The fields of the time form keep their values, so they do not tell which filter is in force; the
// m_engineMeas fields do, as they hold the last one given by either setter.
void GPDemodInterface::SetMeasurementFilter(FIRFilterTypeTag type, float parameter) {
  m_meaFilterType = type;
  m_meaFreqParam = parameter;
  GiveEngineFilter(true, type, parameter);
}

void GPDemodInterface::SetMeasurementTimeFilter(FIRFilterTypeTag type, float parameter) {
  m_meaTimeFilterType = type;
  m_meaParam = parameter;
  GiveEngineFilter(true, type, parameter);
}

void GPDemodInterface::SetReferenceFilter(FIRFilterTypeTag type, float parameter) {
  m_refFilterType = type;
  m_refFreqParam = parameter;
  GiveEngineFilter(false, type, parameter);
}

void GPDemodInterface::SetReferenceTimeFilter(FIRFilterTypeTag type, float parameter) {
  m_refTimeFilterType = type;
  m_refParam = parameter;
  GiveEngineFilter(false, type, parameter);
}

// The engine has one measurement and one reference filter: the frequency and
// time forms of the setters replace each other's.
void GPDemodInterface::GiveEngineFilter(bool measurement, FIRFilterTypeTag type, float parameter) {
  // Each branch records what it passed on, which is what ConfigureEngineLike later gives to a
  // copy's engine.
  if (measurement) {
    m_engine->SetMeasurementFilter(type, parameter);
    m_engineMeasFilterType = type;
    m_engineMeasFilterParam = parameter;
  } else {
    m_engine->SetReferenceFilter(type, parameter);
    m_engineRefFilterType = type;
    m_engineRefFilterParam = parameter;
  }
}

// The engine is given half the bandwidth: 2e6 is stored and passed on as 1e6. The fields must
// match the arguments of the engine call, because a copy is configured from them.
void GPDemodInterface::SetChannelFilter(float bandwidth) {
  m_channelFilterType = 9;
  m_channelFilterParam2 = 0;
  m_channelFilterParam = bandwidth * 0.5f;
  m_engine->SetChannelFilter(static_cast<FIRFilterTypeTag>(9), m_channelFilterParam, 0);
}

void GPDemodInterface::ClearChannelFilter() {
  m_channelFilterType = 0;
  m_channelFilterParam = m_channelFilterParam2 = 0;
  m_engine->SetChannelFilter(FILTER_NONE, 0, 0);
}

// Both tables must have the same length, at most kMaxAnalysisSize. This is checked before anything
// is stored, as a longer table would run past the end of the correction blocks.
void GPDemodInterface::SetCorrectionTable(const VecReal32& magnitudeDb, const VecReal32& phaseDegrees) {
  const int n = magnitudeDb.GetSize();
  if (n > kMaxAnalysisSize || phaseDegrees.GetSize() != n)
    GPDemodFailure::Throw(SORREL_INVALID_INPUT_PARAMETER, __LINE__);
  m_corrTableMag = magnitudeDb;
  m_corrTablePhase = phaseDegrees;
  m_correctionTableLen = n;
  // The values are widened to double in this object's blocks, and it is these the engine receives.
  for (int i = 0; i < n; ++i) {
    m_corrMagnitude[i] = magnitudeDb[i];
    m_corrPhase[i] = phaseDegrees[i];
  }
  if (m_engine->SetCorrectionTable(m_corrMagnitude.get(), m_corrPhase.get(), n) != 0)
    GPDemodFailure::Throw(SORREL_INVALID_INPUT_PARAMETER, __LINE__);
  // Noted once the engine has accepted the table; a length above 0 makes ConfigureEngineLike pass
  // the table on to a copy.
  m_engineCorrectionLength = n;
  m_correctionOn = true;
}

// Just lowers the flag: the tables and their lengths stay, and SetCorrectionTable raises it again.
void GPDemodInterface::ClearCorrectionTable() { m_correctionOn = false; }
void GPDemodInterface::SetIQDump() { m_iqDump = true; }
void GPDemodInterface::ClearIQDump() { m_iqDump = false; }
void GPDemodInterface::SetResultPointsPerSymbol(int points) {
  // The traces and symbols are read on a grid of this many points per symbol.
  if (points < 1) GPDemodFailure::Throw(SORREL_INVALID_INPUT_PARAMETER, __LINE__);
  m_ResultPointsPerSymbol = points;
}
// Another name for SetResultPointsPerSymbol, with the same lower limit of 1.
void GPDemodInterface::SetVisualSamplesPerSymbol(int points) { SetResultPointsPerSymbol(points); }
void GPDemodInterface::SetEVMReferenceType(GPEVMReferenceTypeTag type) { m_evmReferenceType = type; }
void GPDemodInterface::SetNofAnalysisSymbols(int symbols) { m_nofAnalysisSymbols = symbols; }
void GPDemodInterface::SetBurstDetectionMode(GPBurstDetectionModeTag mode) { m_engine->burstDetectionMode = mode; }

void GPDemodInterface::SetDetectionThresholdInDBc(float dBc) {
  // Turns decibels into an amplitude ratio, 0.05 being 1/20: -20 dBc gives 10^-1 = 0.1, and 0 dBc
  // gives 1.
  m_engine->detectionThreshold = std::pow(10.0f, dBc * 0.05f);
}

void GPDemodInterface::RequestAbort() { m_engine->RequestAbort(); }

// Read from the engine at the time of the call. A copied object does not take the result over,
// because it has an engine of its own.
PDemodBurstDetectionResultTag GPDemodInterface::GetBurstDetectionResult() const {
  return static_cast<PDemodBurstDetectionResultTag>(m_engine->burstDetectionResult);
}

int GPDemodInterface::EstimateFilterPrecharge() const { return m_engine->EstimateFilterPrecharge(); }

// Like the two functions below, this works from its arguments alone and uses none of the settings
// held by m_engine.
float GPDemodInterface::GetRecommendedBW(GPModulationTypeTag type, float symbolRate, FIRFilterTypeTag filter,
                                         float alpha) {
  return GPDemodEngine::GetRecommendedBandwidth(type, symbolRate, filter, alpha);
}

float GPDemodInterface::GetMaxSymbolRate(GPModulationTypeTag type, double samplingInterval, FIRFilterTypeTag filter,
                                         float alpha) {
  return static_cast<float>(GPDemodEngine::GetMaxSymbolRate(type, samplingInterval, filter, alpha));
}

int GPDemodInterface::GetDefaultAnalysisSizeInSymbols(GPModulationTypeTag type) {
  return GPDemodEngine::GetDefaultAnalysisSize(type);
}

}  // namespace Sorrel

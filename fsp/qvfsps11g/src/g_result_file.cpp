// The result file of the 802.11a/b/g library: "W11G.1", the effective
// settings (80 bytes), the measurement selection (40) and the carrier
// selection (64), then per segment its 136-byte record, its arrays and its
// code bytes. Loading leaves the state of a finished analysis.

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "fsp/shared/wlan/result_file.h"
#include "g_library.h"
#include "win/drives.h"

namespace fsp::s11g {

using namespace fsp::wlan;

namespace {

constexpr char kSignature[6] = {'W', '1', '1', 'G', '.', '1'};
constexpr int32_t kMinimumRawSamples = 1024;
constexpr size_t kRecordBytes = 136;
constexpr size_t kCarrierBytes = 64;
constexpr size_t kSettingsIntBytes = offsetof(GSettings, samplingInterval);
constexpr size_t kSelectionIntBytes = offsetof(GMeasurementSelection, markerTime);

// The record's reals from offset 16, in order.
constexpr double WlanSegment::*kReals[9] = {&WlanSegment::timeBase,       &WlanSegment::start,
                                             &WlanSegment::length,         &WlanSegment::phase,
                                             &WlanSegment::phaseIncrement, &WlanSegment::referenceAmplitude,
                                             &WlanSegment::chipRms,        &WlanSegment::originI,
                                             &WlanSegment::originQ};
constexpr size_t kFirstCountAt = 88, kSecondCountAt = 108, kCodeSlotAt = 128;

bool HeaderAcceptable(const GSettings& s) {
  const int32_t t = s.standardType;
  return (t == 'a' || t == 'b' || t == 'g') && s.rawSampleCount >= kMinimumRawSamples && s.segmentCount >= 0 &&
         s.segmentCount <= WlanSegmentList::kMaxSegments;
}

bool WriteEntry(ResultFileWriter& out, const WlanSegment& s) {
  uint8_t record[kRecordBytes] = {};
  PutInt32(record, s.number);
  PutInt32(record + 4, s.signalType);
  for (size_t k = 0; k < 9; ++k) PutDouble(record + 16 + 8 * k, s.*kReals[k]);
  PutInt32(record + kFirstCountAt, s.firstCount);
  PutInt32(record + kSecondCountAt, s.secondCount);
  PutInt32(record + kCodeSlotAt, s.codes != nullptr ? 1 : 0);
  return out.Bytes(record, sizeof record) && WriteSegmentArrays(out, s);
}

bool ReadRecord(ResultFileReader& in, WlanSegment& s, bool& hasCodes) {
  uint8_t record[kRecordBytes];
  if (!in.Bytes(record, sizeof record)) return false;
  s = WlanSegment{};
  s.rxAntenna = s.txStream = s.mcs = s.giLength = s.packetMode = s.spatialMapping = -1;
  s.packetFormat = kPacketFormatNone;
  s.number = GetInt32(record);
  s.signalType = GetInt32(record + 4);
  for (size_t k = 0; k < 9; ++k) s.*kReals[k] = GetDouble(record + 16 + 8 * k);
  s.firstCount = GetInt32(record + kFirstCountAt);
  s.secondCount = GetInt32(record + kSecondCountAt);
  hasCodes = GetInt32(record + kCodeSlotAt) != 0;
  return s.firstCount >= 0 && s.secondCount >= 0;
}

}  // namespace

std::FILE* GLibrary::OpenResultFile(const char* name, const char* mode) {
  const std::string text = name != nullptr ? name : "";
  const std::optional<std::string> host = win::HostFilePath(text);
  std::FILE* file = host ? std::fopen(host->c_str(), mode) : nullptr;
  if (file == nullptr) state_.message.SetForFile(text.c_str(), host ? errno : ENOENT);
  return file;
}

int32_t GLibrary::SaveResult(const char* name) {
  if (state_.effective.rawSampleCount <= 0) {
    state_.message.Set("No result");
    return -1;
  }
  std::FILE* file = OpenResultFile(name, "wb");
  if (file == nullptr) return -1;
  ResultFileWriter out(file);
  uint8_t settings[sizeof(GSettings)], selection[sizeof(GMeasurementSelection)];
  EncodeBlock(state_.effective, kSettingsIntBytes, settings);
  EncodeBlock(state_.selection, kSelectionIntBytes, selection);
  errno = 0;
  bool ok = out.Bytes(kSignature, sizeof kSignature) && out.Bytes(settings, sizeof settings) &&
            out.Bytes(selection, sizeof selection) && out.Bytes(state_.carriers.measured, kCarrierBytes);
  const WlanSegment* s = analysis_.Segments().Head();
  for (int32_t k = 0; ok && s != nullptr && k < state_.effective.segmentCount; ++k, s = s->next)
    ok = WriteEntry(out, *s);
  const int writeError = errno;
  if (std::fclose(file) != 0 && ok) ok = false;
  if (!ok) {
    state_.message.SetForFile(name, writeError != 0 ? writeError : errno != 0 ? errno : EIO);
    if (const std::optional<std::string> host = win::HostFilePath(name)) std::remove(host->c_str());
    return -1;
  }
  return 0;
}

int32_t GLibrary::FailLoad(std::FILE* file, const char* message) {
  std::fclose(file);
  analysis_.Segments().Clear();
  analysis_.ClearResult();
  state_.message.Set(message);
  return -1;
}

int32_t GLibrary::LoadResult(const char* name) {
  if (analysis_.Initialize() != 0) return -1;
  std::FILE* file = OpenResultFile(name, "rb");
  if (file == nullptr) return -1;
  ResultFileReader in(file);
  constexpr const char* kIllegal = "Illegal result file";

  // The header: nothing changes when it is refused.
  char signature[sizeof kSignature];
  uint8_t bytes[sizeof(GSettings)];
  GSettings loaded{};
  const bool header = in.Bytes(signature, sizeof signature) &&
                      std::memcmp(signature, kSignature, sizeof kSignature) == 0 && in.Bytes(bytes, sizeof bytes);
  if (header) DecodeBlock(bytes, kSettingsIntBytes, loaded);
  if (!header || !HeaderAcceptable(loaded)) {
    std::fclose(file);
    state_.message.Set(kIllegal);
    return -1;
  }

  state_.effective = loaded;
  uint8_t selection[sizeof(GMeasurementSelection)];
  if (!in.Bytes(selection, sizeof selection)) return FailLoad(file, kIllegal);
  DecodeBlock(selection, kSelectionIntBytes, state_.selection);
  if (!in.Bytes(state_.carriers.measured, kCarrierBytes)) return FailLoad(file, kIllegal);

  state_.arena.Reset();
  WlanSegmentList& list = analysis_.Segments();
  list.Clear();
  analysis_.Measurements().Clear();
  for (int32_t k = 0; k < loaded.segmentCount; ++k) {
    WlanSegment* record = state_.arena.AllocArray<WlanSegment>(1);
    if (record == nullptr) return FailLoad(file, kIllegal);
    WlanSegment s;
    bool codes = false;
    if (!ReadRecord(in, s, codes)) return FailLoad(file, kIllegal);
    // Counts from the file, sized in 64 bits before the arena is asked.
    const int64_t size = SegmentArrayBytes(s, codes);
    if (size > int64_t(AnalysisArena::kSize)) return FailLoad(file, kIllegal);
    auto* block = static_cast<uint8_t*>(state_.arena.Alloc(size_t(size)));
    if (block == nullptr || !ReadSegmentArrays(in, s, codes, block)) return FailLoad(file, kIllegal);
    *record = s;
    list.Append(record);
  }
  std::fclose(file);

  analysis_.RestoreLoadedResult();
  analysis_.UpdateMeasurementList(true);
  SetMeasurementCarrierNumber(nullptr);
  return loaded.segmentCount;
}

}  // namespace fsp::s11g

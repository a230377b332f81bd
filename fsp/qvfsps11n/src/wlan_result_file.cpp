// The result file of the 802.11n library: "W11N.3", the effective
// settings, the measurement selection and the carrier selection, then one
// entry per segment (fsp/shared/wlan/result_file.h). Loading leaves the state of a
// finished analysis.

#include <cerrno>
#include <cstring>
#include <string>

#include "fsp/shared/wlan/result_file.h"
#include "wlan_library.h"
#include "win/drives.h"

namespace fsp::s11n {

using namespace fsp::wlan;

namespace {

constexpr char kSignature[6] = {'W', '1', '1', 'N', '.', '3'};
constexpr int32_t kMinimumRawSamples = 1024;

constexpr size_t kSettingsIntBytes = offsetof(WlanSettings, samplingInterval);
constexpr size_t kSelectionIntBytes = offsetof(WlanMeasurementSelection, markerTime);

bool HeaderAcceptable(const WlanSettings& s) {
  const int32_t t = s.standardType;
  return (t == 'a' || t == 'b' || t == 'g' || t == 'n') && s.rawSampleCount >= kMinimumRawSamples &&
         s.segmentCount >= 0 && s.segmentCount <= WlanSegmentList::kMaxSegments;
}

}  // namespace

std::FILE* WlanLibrary::OpenResultFile(const std::string& name, const char* mode, std::string& path) {
  const std::optional<std::string> host = win::HostFilePath(name);
  std::FILE* file = host ? std::fopen(host->c_str(), mode) : nullptr;
  if (file == nullptr) {
    state_.message.SetForFile(name.c_str(), host ? errno : ENOENT);
    return nullptr;
  }
  path = *host;
  return file;
}

int32_t WlanLibrary::SaveResult(const char* name) {
  if (state_.effective.rawSampleCount < 1) {
    state_.message.Set("No result");
    return -1;
  }
  const std::string text = name != nullptr ? name : "";
  std::string path;
  std::FILE* file = OpenResultFile(text, "wb", path);
  if (file == nullptr) return -1;
  ResultFileWriter out(file);
  uint8_t settings[sizeof(WlanSettings)], selection[sizeof(WlanMeasurementSelection)];
  EncodeBlock(state_.effective, kSettingsIntBytes, settings);
  EncodeBlock(state_.selection, kSelectionIntBytes, selection);
  errno = 0;
  bool ok = out.Bytes(kSignature, sizeof kSignature) && out.Bytes(settings, sizeof settings) &&
            out.Bytes(selection, sizeof selection) && out.Bytes(state_.carriers.measured, 128);
  const WlanSegment* s = stages_.Segments().Head();
  for (int32_t k = 0; ok && s != nullptr && k < state_.effective.segmentCount; ++k, s = s->next)
    ok = WriteSegmentEntry(out, *s);
  const int writeError = errno;
  if (std::fclose(file) != 0 && ok) ok = false;
  if (!ok) {
    state_.message.SetForFile(text.c_str(), writeError != 0 ? writeError : errno != 0 ? errno : EIO);
    std::remove(path.c_str());
    return -1;
  }
  return 0;
}

void WlanLibrary::ClearLoadedResult() {
  stages_.Segments().Clear();
  stages_.Measurements().Clear();
  driver_.ClearResult();
  state_.selection.areaStart = state_.selection.areaEnd = 0;
}

int32_t WlanLibrary::FailLoad(std::FILE* file, const char* message) {
  std::fclose(file);
  ClearLoadedResult();
  state_.message.Set(message);
  return -1;
}

int32_t WlanLibrary::LoadResult(const char* name) {
  if (driver_.Initialize() != 0) return -1;
  if (name == nullptr || name[0] == '\0') {
    ClearLoadedResult();
    return 0;
  }
  const std::string text = name;
  std::string path;
  std::FILE* file = OpenResultFile(text, "rb", path);
  if (file == nullptr) return -1;
  ResultFileReader in(file);

  // The header: nothing changes when it is refused.
  char signature[sizeof kSignature];
  uint8_t bytes[sizeof(WlanSettings)];
  WlanSettings loaded{};
  const bool header = in.Bytes(signature, sizeof signature) &&
                      std::memcmp(signature, kSignature, sizeof kSignature) == 0 && in.Bytes(bytes, sizeof bytes);
  if (header) DecodeBlock(bytes, kSettingsIntBytes, loaded);
  if (!header || !HeaderAcceptable(loaded)) {
    std::fclose(file);
    state_.message.Set("Illegal result file");
    return -1;
  }

  state_.effective = loaded;
  uint8_t selection[sizeof(WlanMeasurementSelection)];
  if (!in.Bytes(selection, sizeof selection)) return FailLoad(file, "Illegal result file");
  DecodeBlock(selection, kSelectionIntBytes, state_.selection);
  if (!in.Bytes(state_.carriers.measured, 128)) return FailLoad(file, "Illegal result file");

  state_.arena.Reset();
  WlanSegmentList& list = stages_.Segments();
  list.Clear();
  stages_.Measurements().Clear();
  for (int32_t k = 0; k < loaded.segmentCount; ++k) {
    WlanSegment* record = state_.arena.AllocArray<WlanSegment>(1);
    if (record == nullptr) return FailLoad(file, "Result file is too large");
    WlanSegment s;
    bool codes = false;
    if (!ReadSegmentRecord(in, s, codes)) return FailLoad(file, "Illegal result file");
    if (s.firstCount < 0 || s.secondCount < 0) return FailLoad(file, "Illegal result file");
    // Counts from the file, sized in 64 bits before the arena is asked.
    const int64_t size = SegmentArrayBytes(s, codes);
    if (size > int64_t(AnalysisArena::kSize)) return FailLoad(file, "Result file is too large");
    auto* block = static_cast<uint8_t*>(state_.arena.Alloc(size_t(size)));
    if (block == nullptr) return FailLoad(file, "Result file is too large");
    if (!ReadSegmentArrays(in, s, codes, block)) return FailLoad(file, "Illegal result file");
    *record = s;
    list.Append(record);
  }
  list.SetPacketCount(loaded.packetCount);
  std::fclose(file);

  driver_.RestoreLoadedResult();
  stages_.PassSettingsToReceivers(driver_);
  stages_.BuildMeasurementList(driver_);
  return loaded.segmentCount;
}

}  // namespace fsp::s11n

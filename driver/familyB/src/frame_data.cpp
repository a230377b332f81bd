// The frame data of family B: the source dispatch, where a frame lies in the
// acquisition memory, how it is read into this process, and the data reads.
#include "familyb/frame_data.h"

#include <algorithm>
#include <cstring>

#include "driver/frame_file_calls.h"
#include "driver/frame_records.h"
#include "driver/value_helpers.h"
#include "familyb/block_geometry.h"
#include "tavik/text_helpers.h"

namespace driver::familyb {

namespace {

constexpr int32_t kNoTriggerOffset = kNoTrigger;
constexpr uint32_t kNoData = FrameRecords::kStatusInvalid;
// Frames a single frame's command-46 fetch brings into the window.
constexpr uint16_t kFrameFetch = 2;

// Stops at the terminator or at the field's end, for fixed-size fields that are full and carry no
// terminator.
std::string FixedText(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

// Copies the bytes from the family's own entry type to the common one. The assertion compares only
// the sizes, so a field moved in one type must be moved in the other as well.
driver::FrameAttr AsFrameAttr(const FrameAttr& entry) {
  driver::FrameAttr attr;
  static_assert(sizeof attr == sizeof entry);
  std::memcpy(static_cast<void*>(&attr), &entry, sizeof attr);
  return attr;
}

}  // namespace

// The state is shared between processes. Only the one that created it sets the starting values; a
// later process takes over the source and frame it finds.
TData66::TData66(DataHost host) : host_(std::move(host)), state_("Data66State"), created_(state_.Created()) {
  if (created_) {
    *state_ = {};
    state_->CurrentFrame = -1;
    state_->TriggerFrameOffset = kNoTriggerOffset;
  }
}

// CurrentFrame and BlockEnds are shared, loadedFrame_ belongs to this process. Raising BlockEnds
// is what makes the other processes reload, because their EnsureLoaded compares it with the count
// they noted.
void TData66::DropCurrentFrame() {
  state_->CurrentFrame = -1;
  ++state_->BlockEnds;
  loadedFrame_ = -1;
}

// A name other than "Cal" or "Zoom" means the active source. Naming the same source again keeps
// the loaded frame, except for "Cal", which is set up anew and read again each time.
void TData66::SelectSource(std::string_view sourceName) {
  const Source wanted = tavik::SameText(sourceName, "Cal")    ? kCal
                        : tavik::SameText(sourceName, "Zoom") ? kZoom
                                                              : kActive;
  if (wanted != kCal && state_->Source == wanted) return;
  state_->Source = wanted;
  state_->SetupInUse = wanted == kCal ? 1 : 0;
  state_->CurrentFrame = -1;
  loadedFrame_ = -1;
}

const TSetupRecord& TData66::Setup() const {
  return state_->SetupInUse == 1 && host_.calibration ? *host_.calibration : *host_.current;
}

// Held to at least 1, so a zoom scale of 0 cannot turn the time stamps into 0.
int32_t TData66::TimeScale() const { return IsZoom() ? std::max(Setup().ZoomTimeScale, 1) : 1; }

int32_t TData66::FrameCount() const {
  if (IsCal()) return kCalFrames;
  return IsZoom() ? host_.run->ZoomValidFrames : host_.run->ValidFrames;
}

int32_t TData66::Points() const { return FramePoints(Setup().FFTPoints); }

SampleScaling TData66::Scaling() const {
  const TSetupRecord& s = Setup();
  return {s.IQScale, s.IOffset, s.QOffset, s.GainOffset, double(s.ReferenceLevel), s.LevelOffset};
}

uint32_t TData66::ReferenceTicks() const {
  return static_cast<uint32_t>(IsZoom() ? host_.run->ZoomBlockTicks : host_.run->BlockTicks);
}

// Speaks of the frame loaded last, through attr_; EnsureLoaded must have run for the wanted frame
// first.
double TData66::TimeStamp() const {
  return TickDelta(attr_.tick, ReferenceTicks(), Setup().UnitPeriod * TimeScale());
}

// The result points at a member that the next call overwrites, so a caller must copy what it wants
// to keep. The calibration and zoom sources have no extremes and give null.
const driver::FrameMinMax* TData66::Extremes(int32_t z) const {
  if (state_->Source != kActive) return nullptr;
  const int32_t slot = FrameToSlot(z);
  if (slot < 0 || size_t(slot) >= host_.minMax.size()) return nullptr;
  const FrameMinMax& m = host_.minMax[size_t(slot)];
  // The extremes of the table: index, then the high (I) and low (Q) halves.
  extremes_ = {m.MinIndex, m.MinSecond, m.MinFirst, m.MaxIndex, m.MaxSecond, m.MaxFirst};
  return &extremes_;
}

// Frame z lies in the k-th block back from the current one, at r frames
// before that block's newest frame; each block owns FrameBlockSize slots and
// the card's spare ones.
int32_t TData66::FrameToBlock(int32_t z) const {
  const TSetupRecord& s = *host_.current;
  const int32_t d = s.FrameBlockSize, blocks = s.BlockNum;
  const RunRecord& r = *host_.run;
  if (d <= 0 || blocks <= 0 || z < 0 || z >= r.ValidFrames) return -1;
  // Until the run has gone round all blocks, only BlockCount + 1 of them hold frames; going
  // further back would name a block not yet filled.
  if (z / d >= std::min(blocks, r.BlockCount + 1)) return -1;
  // With 10 frames per block, 4 blocks and current block 1, frame 25 is 2 blocks back: 1 - 2 = -1,
  // which wraps to block 3.
  int32_t b = r.CurrentBlock - z / d;
  if (b < 0) b += blocks;
  return b >= 0 && size_t(b) < host_.blocks.size() ? b : -1;
}

int32_t TData66::FrameToSlot(int32_t z) const {
  const int32_t b = FrameToBlock(z);
  if (b < 0) return -1;
  const int32_t d = host_.current->FrameBlockSize, region = d + host_.layout->spareSlotsPerBlock;
  const BlockEntry& entry = host_.blocks[size_t(b)];
  // The slots of a block form a ring. With 10 frames and 2 spare slots the region is 12; if the
  // newest frame lies 3 after the first slot, frame 25 gives 3 - 5 = -2, which wraps to 10, and in
  // block 3 the slot is 3 * 12 + 10 = 46.
  int32_t e = int32_t(entry.LastFrame) - int32_t(entry.FirstSlot) - z % d;
  if (e < 0) e += region;
  const int64_t slot = int64_t(b) * region + e;
  return slot >= 0 && slot < int64_t(host_.frames.size()) ? int32_t(slot) : -1;
}

// Counts without the spare slots and from the highest block downwards: with 10 frames per block
// and 4 blocks, frame 25 in block 3 gets address 5, and frame 3 in block 1 gets 23.
int32_t TData66::FrameToAddress(int32_t z) const {
  const int32_t b = FrameToBlock(z);
  if (b < 0) return -1;
  const int32_t d = host_.current->FrameBlockSize;
  return d * (host_.current->BlockNum - 1 - b) + z % d;
}

void TData66::ReadWindow(uint32_t byteOffset) {
  const TSetupRecord& s = Setup();
  const bool swapped = (s.HwFrequencyReverse != 0) != (s.FrequencyReverse != 0);
  host_.access->ReadWindowWords(byteOffset, std::span<uint32_t>(samples_.data(), size_t(Points())), swapped);
}

// A card that keeps every frame in its window is read at the slot's frame.
// Else command 46 brings the slot's frame into the window's frame 2; fetch
// and read hold the fetch lock, so another process's fetch cannot replace
// the frame in between. A lock not taken leaves the samples at 0. Window
// frames lie a card slot apart, whatever FFTPoints is.
void TData66::FetchIntoSamples(int32_t slot) {
  if (host_.layout->framesInWindow) return ReadWindow(CardFrameOffset(uint32_t(slot)));
  const auto fetch = [&] {
    host_.access->SlaveCopyFromSdram(kFrameFetch, static_cast<uint16_t>(slot));
    ReadWindow(CardFrameOffset(kFirstWindowFrame));
  };
  if (!host_.underFetchLock) {
    fetch();
  } else if (!host_.underFetchLock(fetch)) {
    loadedFrame_ = -1;  // read again at the next request
  }
}

// The marks of what is loaded are set before anything is read, so that FetchIntoSamples can take
// loadedFrame_ back when the lock fails. A frame out of range still counts as loaded, with zero
// samples and an empty attribute.
void TData66::LoadFrame(int32_t z) {
  state_->CurrentFrame = z;
  loadedFrame_ = z;
  loadedSource_ = state_->Source;
  loadedBlockEnds_ = state_->BlockEnds;
  samples_.fill(0);
  attr_ = {};
  if (IsCal()) {
    if (z < 0 || z >= kCalFrames || !host_.cal) return;
    attr_.iValid = attr_.qValid = -1;
    // The slot number falls as z grows: with MaxFrameSlots 1000, frame 0 comes from slot 1009 and
    // frame 1 from 1008. There is no attribute entry to read, so both halves were marked valid
    // above.
    if (HasCard()) FetchIntoSamples(host_.cal->MaxFrameSlots + 9 - z);
    return;
  }
  if (IsZoom()) {
    // Zoom records are stored in rising order while z counts back: of 8 valid frames, z = 0 is
    // record 7. They are read directly from the window, with no fetch and no lock.
    const int32_t record = host_.run->ZoomValidFrames - 1 - z;
    if (z < 0 || record < 0 || size_t(record) >= host_.zoomFrames.size()) return;
    attr_ = AsFrameAttr(host_.zoomFrames[size_t(record)]);
    if (attr_.iValid != 0 && attr_.qValid != 0 && HasCard()) ReadWindow(CardFrameOffset(uint32_t(record)));
    return;
  }
  const int32_t slot = FrameToSlot(z);
  if (slot < 0) return;
  attr_ = AsFrameAttr(host_.frames[size_t(slot)]);
  if (attr_.iValid != 0 && attr_.qValid != 0 && HasCard()) FetchIntoSamples(slot);
}

void TData66::EnsureLoaded(int32_t z) {
  // The frame number alone is not enough: another process may have changed the source or ended a
  // block since this one loaded its samples.
  if (z != loadedFrame_ || loadedSource_ != state_->Source || loadedBlockEnds_ != state_->BlockEnds) LoadFrame(z);
}

// A loaded file wins even beside a card; the simulation file counts only when there is no card. No
// value means the data comes from the card, if there is one.
std::optional<TData66::FileSource> TData66::File() const {
  const RunRecord& r = *host_.run;
  if (r.LoadedFile[0] != '\0') return FileSource{FixedText(r.LoadedFile, sizeof r.LoadedFile), false};
  if (!HasCard() && r.SimulationFile[0] != '\0')
    return FileSource{FixedText(r.SimulationFile, sizeof r.SimulationFile), true};
  return std::nullopt;
}

int32_t TData66::FileFrame(int32_t z) const {
  const auto file = File();
  return file ? FileZ(*file, z) : -z;
}

// File frames are numbered 0 and downwards, so 1 stands for a frame that does not exist. A loaded
// file is addressed by z itself, a simulation file by the place FrameToAddress gives.
int32_t TData66::FileZ(const FileSource& file, int32_t z) const {
  if (!file.simulation) return -z;
  const int32_t address = FrameToAddress(z);
  return address < 0 ? 1 : -address;
}

// Both positions start as the full block length, for example 1024 points * 16 frames = 16384, and
// keep it when no block answers. It is worked out again after SelectSource, since that can switch
// Setup() to the calibration record.
void TData66::GetTriggerPosition(std::string_view sourceName, int32_t z, int32_t& trigOutPos, int32_t& trigPos) {
  trigOutPos = trigPos = host_.current->FFTPoints * host_.current->BlockSize;
  if (const auto file = File())
    return file_calls::TriggerPosition(host_.files, file->name, FileZ(*file, z), trigOutPos, trigPos);
  if (!HasCard()) return;
  SelectSource(sourceName);
  trigOutPos = trigPos = Setup().FFTPoints * Setup().BlockSize;
  if (state_->Source != kActive) return;
  const int32_t b = FrameToBlock(Requested(z));
  if (b < 0) return;
  trigOutPos = host_.blocks[size_t(b)].TriggerPos;
  trigPos = host_.blocks[size_t(b)].TriggerPosRefined;
}

uint32_t TData66::GetFrameHeader(std::string_view sourceName, int32_t z, uint32_t& ticks, std::string& dateTime) {
  ticks = 0;
  dateTime.clear();
  if (const auto file = File())
    return file_calls::FrameHeader(host_.files, file->name, FileZ(*file, z), ticks, dateTime);
  if (!HasCard()) return kNoData;
  SelectSource(sourceName);
  z = Requested(z);
  if (!InRange(z)) return kNoData;
  EnsureLoaded(z);
  // Calibration frames carry no time: ticks stays 0 and the date text empty.
  if (IsCal()) return FrameHeaderFlags(attr_, false);
  ticks = attr_.tick;
  // A date counts in days, so the stamp in seconds is divided by 86400; 43200 s adds half a day.
  const std::string base = DateTimeValue();
  if (!base.empty())
    dateTime = DateTimeToText(TextToDateTime(base) + TimeStamp() / 86400);
  return FrameHeaderFlags(attr_, true);
}

int32_t TData66::FindEdge(int32_t z, int32_t from, int32_t to, int32_t fall, int32_t level) {
  int32_t position = -1;
  double value = 0;
  GetEdge("Active", "TimeS", z, from, to, fall, level, position, value);
  return position;
}

void TData66::GetFlatness(std::string_view sourceName, double* ampl, double* phase) {
  if (const auto file = File())
    return file_calls::Flatness(host_.files, file->name, ampl, phase);
  if (!HasCard()) return;
  SelectSource(sourceName);
  // Amplitudes, phases, zoom amplitudes, zoom phases: kFftPoints values each.
  const size_t table = IsZoom() ? 2 * kFftPoints : 0;
  const auto& correction = Setup().CorrectionTable;
  // Only Points() values are written to each array, though the sections of the table lie
  // kFftPoints apart whatever the frame length is.
  for (size_t i = 0; i < size_t(Points()); ++i) {
    ampl[i] = IsCal() ? 0 : correction[table + i];
    phase[i] = IsCal() ? 0 : correction[table + kFftPoints + i];
  }
}

bool TData66::LoadHeader(int32_t& beginZ, int32_t& endZ, const std::string& fullPath) {
  beginZ = endZ = 0;
  file_calls::Header(host_.files, "", "", "");
  RunRecord& r = *host_.run;
  // The name needs room for its terminator. A longer one is refused before the run record is
  // touched, so the file loaded earlier stays in place.
  if (fullPath.size() >= sizeof r.LoadedFile) return false;
  std::memset(r.LoadedFile, 0, sizeof r.LoadedFile);
  std::memcpy(r.LoadedFile, fullPath.data(), fullPath.size());
  std::memset(r.SimulationFile, 0, sizeof r.SimulationFile);
  // Must follow the storing of the name, because the header is looked up in the file the run
  // record names. A missing or unreadable count becomes 0 frames.
  const int32_t frames = std::max(tavik::StrToIntDef(GetHeaderText("Active", "", "ZNum"), 0), 0);
  // With 50 frames the oldest is -49. The range is then -49 to 0 when FrameReverse is "Off", and 0
  // to -49 otherwise.
  const int32_t oldest = frames > 0 ? 1 - frames : 0;
  if (tavik::SameText(GetHeaderText("Active", "", "FrameReverse"), "Off")) {
    beginZ = oldest;
  } else {
    endZ = oldest;
  }
  return true;
}

// Has work to do only for a file; with data from the card it returns without effect.
void TData66::LoadFrames(int32_t beginZ, int32_t endZ) {
  if (const auto file = File())
    file_calls::CalcFrameMinMax(host_.files, file->name, FileZ(*file, driver::FrameOfNumber(beginZ)), FileZ(*file, driver::FrameOfNumber(endZ)));
}

}  // namespace driver::familyb

/*
 * Serves live and calibration frames, and saves them, from a file or from the card. Header,
 * trigger and save calls go to a loaded or simulation file if there is one; otherwise they need
 * card access, select the source and map the frame number to its place in memory. Frame 0 is the
 * newest and higher numbers are older. source_ remembers the setup in use and the frame held in
 * samples_, so a frame is read again only when the number or the source changes.
 */
#include "driver/frame_data.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "driver/frame_file_calls.h"
#include "driver/frame_file_writer.h"
#include "driver/frame_records.h"
#include "driver/value_helpers.h"
#include "tavik/eng_format.h"
#include "tavik/text_helpers.h"

namespace driver {

namespace {

bool IsCalName(std::string_view name) {
  return name.size() == 3 && std::tolower(static_cast<unsigned char>(name[0])) == 'c' &&
         std::tolower(static_cast<unsigned char>(name[1])) == 'a' &&
         std::tolower(static_cast<unsigned char>(name[2])) == 'l';
}

void MarkInvalid(FrameAttr& attr) { attr.flags1 = attr.flags2 = 0, attr.iValid = attr.qValid = 0; }

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

TData66::TData66(FrameDataHost host) : host_(host) { source_.setup = &host_.records.current; }

void TData66::SelectSource(std::string_view sourceName) {
  if (IsCalName(sourceName)) {
    source_.isCal = 1;
    source_.setup = &host_.records.calibration;
    // Done on every calibration request, even a repeated one, so calibration frames are read
    // afresh. The live frame is dropped just on the switch back.
    source_.currentFrame = -1;
  } else if (source_.isCal == 1) {
    source_.isCal = 0;
    source_.setup = &host_.records.current;
    source_.currentFrame = -1;
  }
}

SampleScaling TData66::Scaling() const {
  const TSetupRecord& s = Setup();
  return {s.iqScale, s.iOffset, s.qOffset, s.gainOffset, double(s.referenceLevel), s.levelOffset};
}

int32_t TData66::Points() const { return FramePoints(Setup().fftPoints); }

int32_t TData66::Frames() const { return source_.isCal ? kCalFrames : host_.run.validFramesInMemory; }

// During acquisition each request becomes -1, which InRange refuses.
int32_t TData66::Requested(int32_t n) const { return host_.run.state == kRunAcquiring ? -1 : n; }

bool TData66::InRange(int32_t n) const { return n >= 0 && n <= Frames() - 1; }

// Extremes are kept for live frames alone; the result is null for calibration frames and for
// numbers without a slot.
const FrameMinMax* TData66::Extremes(int32_t n) const {
  if (source_.isCal) return nullptr;
  const int32_t slot = FrameToSlot(n);
  if (slot < 0 || size_t(slot) >= host_.tables.extremes.size()) return nullptr;
  return &host_.tables.extremes[size_t(slot)];
}

double TData66::TimeStamp() const {
  return TickDelta(CurrentAttr().tick, host_.run.blockTimeStamp, Setup().unitPeriod);
}

// A loaded file comes before everything else, even the card. The simulation file counts only
// without card access.
std::optional<TData66::FileSource> TData66::File() const {
  const RunState& r = host_.run;
  if (!r.loadedFileName.empty()) return FileSource{r.loadedFileName, false};
  if (!HasAccess() && !r.simulationFileName.empty()) return FileSource{r.simulationFileName, true};
  return std::nullopt;
}

int32_t TData66::FileFrame(int32_t n) const {
  const auto file = File();
  return file ? FileZ(*file, n) : -n;
}

// Files number frames from 0 downwards, so frame 3 is -3. In a simulation file the number comes
// from the memory address, and 1, which no frame has, stands for a frame that doesn't exist.
int32_t TData66::FileZ(const FileSource& file, int32_t n) const {
  if (!file.simulation) return -n;
  const int32_t address = FrameToAddress(n);
  return address < 0 ? 1 : -address;
}

// Counts back from the current block around the ring. With 4 blocks of 10 frames and current block
// 1, frame 25 lies two blocks back: 1 - 2 = -1, which wraps to 3.
int32_t TData66::FrameToBlock(int32_t n) const {
  const TSetupRecord& current = host_.records.current;
  const int32_t blockSize = current.blockSize, blockNum = current.blockNum;
  if (blockSize <= 0 || blockNum <= 0) return -1;
  if (n < 0 || n > host_.run.validFramesInMemory - 1) return -1;
  // Until the ring has filled, blocks not yet written are refused; with blockCount at 0 just the
  // current block qualifies.
  if (n / blockSize > std::min(blockNum, host_.run.blockCount + 1) - 1) return -1;
  int32_t block = host_.run.currentBlock - n / blockSize;
  if (block < 0) block += blockNum;
  return block;
}

int32_t TData66::FrameToSlot(int32_t n) const {
  const int32_t b = FrameToBlock(n);
  if (b < 0 || size_t(b) >= host_.tables.blocks.size()) return -1;
  const int32_t blockSize = host_.records.current.blockSize;
  const BlockAttr& block = host_.tables.blocks[size_t(b)];
  // Each block is a ring as well. In block 3 with 10 frames, last written 2 past the first, frame
  // 25 gives 2 - 5 = -3, wraps to 7 and so has slot 37.
  int32_t s = int32_t(block.lastWritten) - int32_t(block.first) - n % blockSize;
  if (s < 0) s += blockSize;
  return s + blockSize * b;
}

int32_t TData66::FrameToAddress(int32_t n) const {
  const int32_t b = FrameToBlock(n);
  if (b < 0) return -1;
  const int32_t blockSize = host_.records.current.blockSize;
  // Blocks count from the far end here: frame 25 in block 3 of 4 gives 5 + 10 * 0 = 5.
  return n % blockSize + blockSize * (host_.records.current.blockNum - 1 - b);
}

// Leaves the attributes in lastLoaded and the words in samples_. The number is noted even if the
// load stops early, so EnsureLoaded doesn't retry it.
void TData66::LoadFrame(int32_t n) {
  source_.currentFrame = n;
  // A frame whose samples are not read keeps no samples of another frame.
  samples_.fill(0);
  FrameAttr& attr = host_.tables.lastLoaded;
  int32_t slot = -1;
  if (source_.isCal) {
    if (n < 0 || n >= kCalFrames) {
      MarkInvalid(attr);
      return;
    }
    attr.iValid = attr.qValid = -1;
    attr.flags1 = attr.flags2 = 0;
    // Calibration frames lie behind the acquisition slots in reverse: frame 0 at offset 9, frame 9
    // at offset 0.
    slot = int32_t(host_.cal.AcqFrameSlots()) + 9 - n;
  } else {
    slot = FrameToSlot(n);
    if (slot < 0 || size_t(slot) >= host_.tables.frames.size()) {
      MarkInvalid(attr);
      return;
    }
    attr = host_.tables.frames[size_t(slot)];
    if (attr.iValid == 0 || attr.qValid == 0) return;
  }
  if (!HasAccess()) return;
  // Brings the slot across first; the copy below then reads it from offset 0.
  host_.access.SlaveCopyFromSdram(1, static_cast<int16_t>(slot));
  const TSetupRecord& s = Setup();
  std::span<uint32_t> buffer(samples_);
  // Two reversals cancel out, so the words are swapped when exactly one of the flags is set.
  if ((s.hwFrequencyReverse != 0) != (s.frequencyReverse != 0))
    host_.access.CopyWordsSwapped(0, kCardFrameBytes, 0, buffer);
  else
    host_.access.CopyWords(0, kCardFrameBytes, 0, buffer);
}

void TData66::EnsureLoaded(int32_t n) {
  if (n != source_.currentFrame) LoadFrame(n);
}

uint32_t TData66::GetFrameHeader(std::string_view sourceName, int32_t n, uint32_t& ticks, std::string& dateTime) {
  ticks = 0;
  dateTime.clear();
  if (const auto file = File())
    return file_calls::FrameHeader(host_.files, file->name, FileZ(*file, n), ticks, dateTime);
  if (!HasAccess()) return kStatusInvalid;
  // Must precede the range check, whose limit depends on the source.
  SelectSource(sourceName);
  n = Requested(n);
  if (!InRange(n)) return kStatusInvalid;
  EnsureLoaded(n);
  const FrameAttr& a = CurrentAttr();
  const uint32_t flags = FrameHeaderFlags(a, false);
  if (source_.isCal) return flags;
  ticks = a.tick;
  const std::string header = GetHeaderText("Live", "", "DateTime");
  if (!header.empty()) {
    const double period = double(tavik::EngToFloatDef(GetHeaderText("Live", "", "UnitPeriod"), 0));
    // Dates count in days, hence the division: 43200 seconds add 0.5.
    dateTime = DateTimeToText(TextToDateTime(header) + TickDelta(a.tick, host_.run.blockTimeStamp, period) / 86400);
  }
  return flags | LiveFlags(a);
}

void TData66::GetTriggerPosition(std::string_view sourceName, int32_t n, int32_t& trigOutPos,
                                 int32_t& trigPos) {
  trigOutPos = trigPos = Setup().fftPoints * Setup().blockSize;
  if (const auto file = File())
    return file_calls::TriggerPosition(host_.files, file->name, FileZ(*file, n), trigOutPos, trigPos);
  if (!HasAccess()) return;
  SelectSource(sourceName);
  // Worked out again, as SelectSource may have changed the setup. This product is also the answer
  // when no trigger position is known.
  trigOutPos = trigPos = Setup().fftPoints * Setup().blockSize;
  if (source_.isCal) return;
  const int32_t b = FrameToBlock(Requested(n));
  if (b < 0 || size_t(b) >= host_.tables.blocks.size()) return;
  trigOutPos = host_.tables.blocks[size_t(b)].triggerPosition;
  trigPos = host_.tables.blocks[size_t(b)].correctedTriggerPosition;
}

int32_t TData66::SaveFrame(std::string_view sourceName, int32_t beginZ, int32_t endZ, const std::string& name) {
  if (name.empty() || beginZ > 0 || endZ > 0) return kSaveRefused;
  if (const auto file = File())
    return file_calls::SaveFrame(host_.files, file->name, FileZ(*file, driver::FrameOfNumber(beginZ)), FileZ(*file, driver::FrameOfNumber(endZ)), name);
  if (!HasAccess()) return kSaveRefused;
  SelectSource(sourceName);
  // As many words a record as the header's FFTPoints names (1024 when it
  // names none), never more than a card slot holds.
  const int32_t points =
      FramePoints(tavik::StrToIntDef(GetHeaderText(source_.isCal ? "Cal" : "Live", "", "FFTPoints"), kFftPoints));
  const int32_t older = std::max(driver::FrameOfNumber(beginZ), driver::FrameOfNumber(endZ)), newer = std::min(driver::FrameOfNumber(beginZ), driver::FrameOfNumber(endZ));
  std::string bytes;
  // Writes from oldest to newest, whichever way round the range was given.
  for (int32_t n = older; n >= newer; --n) {
    EnsureLoaded(Requested(n));
    const FrameAttr attr = source_.triggerRewrite
                               ? WithRangeTrigger(CurrentAttr(), source_.savedTriggerFrame, source_.savedTriggerWord)
                               : CurrentAttr();
    bytes += FrameRecordBytes(attr, std::span<const uint32_t>(samples_.data(), size_t(points)));
  }
  return AppendToFile(name, bytes);
}

// Makes the file the source of later calls and reports its range. Five frames give -4 to 0 with
// FrameReverse off, and 0 to -4 otherwise. A path that is too long leaves the present source in
// place.
bool TData66::LoadHeader(int32_t& beginZ, int32_t& endZ, const std::string& fullPath) {
  beginZ = endZ = 0;
  file_calls::Header(host_.files, "", "", "");
  if (fullPath.size() > kMaxPath) return false;
  host_.run.loadedFileName = fullPath;
  host_.run.simulationFileName.clear();
  const int32_t z = std::max(tavik::StrToIntDef(GetHeaderText("Active", "", "ZNum"), 0), 0);
  if (Lower(GetHeaderText("Active", "", "FrameReverse")) == "off") {
    beginZ = 1 - z;
  } else {
    endZ = 1 - z;
  }
  return true;
}

// Has an effect just when a file is the source.
void TData66::LoadFrames(int32_t beginZ, int32_t endZ) {
  if (const auto file = File())
    file_calls::CalcFrameMinMax(host_.files, file->name, FileZ(*file, driver::FrameOfNumber(beginZ)), FileZ(*file, driver::FrameOfNumber(endZ)));
}

}  // namespace driver

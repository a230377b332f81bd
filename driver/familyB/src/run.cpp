#include "familyb/run.h"

#include <cstring>

#include "tavik/text_helpers.h"

namespace driver::familyb {
namespace {

// The frame tables of the acquisition memory and the scratch frames, in the
// order they are opened; the size is a number of bytes per frame slot, or a
// fixed size when perSlot is false.
struct TableBlock {
  const char* name;
  size_t size;
  bool perSlot;
};

constexpr TableBlock kTableBlocks[] = {
    {"DrvBlockAttr", 32, true},       {"DrvFrameAttr", 24, true},     {"DrvFrameMinMax", 16, true},
    {"DrvZoomBlockAttr", 32, false},  {"DrvZoomFrameAttr", 24, true}, {"DrvFrameHeader", 24, false},
    {"DrvIQFrame1024", 4096, false},  {"DrvAPFrame1024", 4096, false}, {"DrvIQFrame1024T", 4096, false},
    {"DrvAPFrame1024T", 4096, false}, {"DrvIQData1024", 16384, false},
};

template <size_t N>
void CopyField(char (&field)[N], const std::string& text) {
  if (text.size() >= N) return;  // a cut name would name another file
  std::memcpy(field, text.c_str(), text.size() + 1);
}

}  // namespace

std::string SimulationFileArgument(const std::vector<std::string>& arguments) {
  for (size_t i = 1; i + 1 < arguments.size(); ++i)
    if (tavik::SameText(arguments[i], "/s")) return arguments[i + 1];
  return {};
}

TRun::TRun(const RunHost& host)
    : host_(host),
      current_(host.current), cardWindow_(host.cardWindow), tables_(OpenTables(host.maxFrameSlots)), run_("RunState") {
  if (run_.Created()) InitialiseState(host);
}

std::vector<std::unique_ptr<SharedBlock>> TRun::OpenTables(int32_t maxFrameSlots) {
  std::vector<std::unique_ptr<SharedBlock>> tables;
  for (const TableBlock& t : kTableBlocks)
    tables.push_back(std::make_unique<SharedBlock>(t.name, t.perSlot ? t.size * static_cast<size_t>(maxFrameSlots)
                                                                      : t.size));
  return tables;
}

void TRun::InitialiseState(const RunHost& host) {
  RunRecord& r = *run_;
  r.State = kStateIdle;
  r.Flags = 0;
  r.FlushRequest = r.StartRequest = r.AbortRequest = r.StopRequest = r.NextRequest = r.ZoomRequest = 0;
  r.FramesScanned = r.ValidFrames = r.ZoomValidFrames = r.BlockTicks = r.ZoomBlockTicks = 0;
  r.EndTimeText[0] = '\0';
  r.LoadedFile[0] = '\0';
  r.BlockEndTime = 0;
  r.CreateTime = host.now;
  r.SimulationFile[0] = '\0';
  CopyField(r.SimulationFile, host.simulationFile);
  r.SimFrames = 0;
  r.SimBlockSize = 1;
}

void TRun::Start() {
  if (run_->State == kStateIdle) run_->StartRequest = 1;
}

void TRun::Stop() {
  if (run_->StopRequest != 0 || run_->State == kStateIdle) return;
  run_->StopRequest = 1;
  run_->NextRequest = 1;
}

void TRun::Abort() {
  if (run_->State == kStateIdle) return;
  if (run_->StopRequest == 0) {
    run_->StopRequest = 1;
    run_->NextRequest = 1;
  }
  run_->AbortRequest = 1;
}

void TRun::Next() {
  if (run_->NextRequest == 0 && run_->State != kStateIdle) run_->NextRequest = 1;
}

void TRun::Init() {
  Stop();
  run_->ZoomRequest = 0;
  run_->StartRequest = 0;
  run_->ValidFrames = 0;
  run_->ZoomValidFrames = 0;
}

void TRun::FlushPipeline() {
  if (cardWindow_) run_->FlushRequest = 1;
}

void TRun::Zoom(double frequency, int32_t factor) {
  if (!cardWindow_ || run_->State != kStateIdle || run_->ValidFrames < 1) return;
  current_->ZoomCenterFrequency = frequency;
  current_->ZoomFactor = factor;
  run_->ZoomRequest = 1;
}

void TRun::Zoom2(int32_t /*a*/, int32_t /*b*/, double frequency, int32_t factor) { Zoom(frequency, factor); }

}  // namespace driver::familyb

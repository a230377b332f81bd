/*
 * Builds the one driver object of the process when the library is attached and takes it down when
 * the library is detached, both under a load lock. Open makes the shared setup tables first and
 * then each unit, handing later units pointers to the earlier ones; where two units need each
 * other, the link is attached afterwards or goes through a callback that tests for null. Free
 * undoes this in reverse and also serves a load that failed halfway. A load that fails leaves the
 * global pointer null, which is what the exports test through LoadedDriver.
 */
#include "familyb_driver.h"

#include <cstring>

#include "tavik/c_export.h"
#include "familyb/load_lock.h"
#include "pci/backend.h"

namespace driver::familyb {
namespace {

DebugLog* debugLog = nullptr;
FamilyBDriver* loaded = nullptr;

// Runs when the library is attached to the process.
__attribute__((constructor)) void LoadLibrary() {
  tavik::Guarded([] {
    // Made before the lock is tried, so that both ways of refusing the load can be written to it.
    // For the same reason it is deleted last on unload.
    debugLog = new DebugLog(WinDriveMap());
    debugLog->Reset("### " + NowText() + " ###");
    // Held until the end of the function, so the whole construction of the driver lies inside the
    // lock.
    LoadLock lock;
    if (!lock.Held()) {
      debugLog->Log("Driver not loaded: the load lock was not free within 10 s");
      return;
    }
    try {
      loaded = new FamilyBDriver(*debugLog, ThisDriverModel());
    } catch (const std::exception& e) {
      // The pointer stays null and the library stays attached: callers can still call every export
      // and get the failure results.
      debugLog->Log(std::string("Driver not loaded: ") + e.what());
    }
  });
}

// Runs when the library is detached. A run in progress is not stopped: its
// state stays with the other processes that hold the blocks.
__attribute__((destructor)) void UnloadLibrary() {
  tavik::Guarded([] {
    {
      LoadLock lock;
      FamilyBDriver* driver = loaded;
      // Cleared before the delete, so LoadedDriver already gives null while the units are being
      // taken down.
      loaded = nullptr;
      delete driver;
    }
    delete debugLog;
    debugLog = nullptr;
  });
}

}  // namespace

FamilyBDriver* LoadedDriver() { return loaded; }

FamilyBDriver::FamilyBDriver(DebugLog& log, const FamilyBModel& model) {
  try {
    Open(log, model);
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so what Open had made is
    // freed here before the exception goes on to LoadLibrary.
    Free();
    throw;
  }
}

FamilyBDriver::~FamilyBDriver() { Free(); }

void FamilyBDriver::Open(DebugLog& log, const FamilyBModel& model) {
  // The system timer already resolves single milliseconds here; nothing to raise.
  for (size_t i = 0; i < tables_.size(); ++i) tables_[i] = std::make_unique<TSharedSetupTable>(kSetupTableNames[i]);
  // At every load, so that the next setup applied programs every board part.
  Record(kHardware).Band = kBandNone;
  // The address of LoadedDriver lies within this library, so ModuleFolderOf finds the folder of
  // the library and not that of the program that loaded it.
  access_ = std::make_unique<TAccess>(AccessHost{&clock_, WinDriveMap(), HostArguments(),
                                                 ModuleFolderOf(reinterpret_cast<const void*>(&LoadedDriver)),
                                                 pci::CurrentBackend(), &log},
                                       model.layout);
  // Must come after the access unit, which it asks about the card, and before the calibration,
  // which takes the panel's title function. Without a panel that function stays empty.
  StartFrontPanel(log);
  std::function<void(const std::string&)> setPanelTitle;
  if (panel_)
    setPanelTitle = [link = panel_->Link()](const std::string& title) {
      std::lock_guard lock(link->textMutex);
      link->mainWindowCaption = title;
    };
  cal_ = std::make_unique<TCal>(CalHost{WinDriveMap(), access_->DriverFolder(), ProgramFolder(),
                                        access_->HardwareState(), clock_.NowMs(), std::move(setPanelTitle)},
                                model.cal);
  hard_ = std::make_unique<THard>(HardHost{*access_, *cal_, Record(kCurrent), Record(kHardware), &log, &clock_,
                                           model.boardVariant(), &model.boards});
  memory_ = std::make_unique<TMemControl>();
  start_ = std::make_unique<TStart>(StartHost{access_.get(), &clock_, &Record(kHardware),
                                              &hard_->TriggerControlWord(), cal_->Record().MaxFrameSlots, &log,
                                              &model.layout});
  run_ = std::make_unique<TRun>(RunHost{&Record(kCurrent), access_->HasCardWindow(), cal_->Record().MaxFrameSlots,
                                        NowDateTime(), SimulationFileArgument(HostArguments()), &Record(kSetup),
                                        access_.get(), &cal_->Record(), start_.get(), memory_.get(), &clock_,
                                        [] { return NowDateTime(); },
                                        [this](TSetupRecord& s) { hard_->ApplySetup(false, s); }, &model.layout});
  // The run calls the hardware unit through its ApplySetup callback, and the hardware unit needs
  // the run; the second half of this circle can only be closed once both exist.
  hard_->AttachRun(run_.get());
  // The block ends drop the frame data's frames in every process; the time
  // trigger check reads the block's edges through the frame data.
  memory_->Bind(MemHost{access_.get(), &run_->Record(), &Record(kCurrent), TableOf<BlockEntry>(TRun::kBlockAttr),
                        TableOf<FrameAttr>(TRun::kFrameAttr), TableOf<FrameMinMax>(TRun::kFrameMinMax),
                        TableOf<uint32_t>(TRun::kIqFrameScratch),
                        [this] {
                          // The data unit is made after this binding and freed before the memory
                          // unit, so the callback can meet a null pointer at both ends of the
                          // driver's life.
                          if (data_) data_->DropCurrentFrame();
                        },
                        [this](int32_t frame, int32_t from, int32_t to, int32_t fall, int32_t level) {
                          return data_ ? data_->FindEdge(frame, from, to, fall, level) : -1;
                        },
                        WithLoadLock, &model.layout});
  const CalRecord& info = cal_->Record();
  // Hardware is a fixed-size field that may be filled to its last byte, hence the bounded length
  // instead of reading up to a terminator.
  setup_ = std::make_unique<TSetup>(
      SetupHost{&Record(kSetup), &Record(kSave),
                model.setupProfile(std::string(info.Hardware, strnlen(info.Hardware, sizeof info.Hardware)),
                                   info.MaxBlockSize, info.MaxFrameSlots),
                [this] { run_->Abort(); }});
  // The data side comes last; a "/s" run reads its file's size through it.
  files_ = std::make_unique<FrameFileLibrary>(access_->DriverFolder(),
                                              ModuleFolderOf(reinterpret_cast<const void*>(&LoadedDriver)));
  data_ = std::make_unique<TData66>(DataHost{access_.get(), &run_->Record(), &Record(kCurrent), &Record(kCalibration),
                                             &cal_->Record(), TableOf<BlockEntry>(TRun::kBlockAttr),
                                             TableOf<FrameAttr>(TRun::kFrameAttr),
                                             TableOf<FrameMinMax>(TRun::kFrameMinMax),
                                             TableOf<FrameAttr>(TRun::kZoomFrameAttr), files_.get(),
                                             [] { return NowDateTime(); }, WithLoadLock, &model.layout});
  run_->AttachHeaderReader([this](const std::string& name) { return data_->GetHeaderText("Active", "TimeI", name); });
  selfGainCal_ = std::make_unique<TSelfGainCal>(RecordSelfGainCalHost(
      *access_, *hard_, *cal_, clock_, run_->Record(), Record(kCurrent), Record(kCalibration),
      [this](TSetupRecord& record) { setup_->InitSetupRecord(record); },
      {[this] { return start_->ArmAcquisition(TSelfGainCal::kArmLimitSeconds); },
       [this](int32_t n, double* i, double* q) {
         // GetData insists on returning a time stamp; the gain calibration has no use for it, so
         // it is dropped.
         double stamp = 0;
         data_->GetData("Cal", "TimeI", n, i, stamp);
         data_->GetData("Cal", "TimeQ", n, q, stamp);
       }}));
  run_->AttachSelfGainCal(
      [this](double& delta, double& second, double& third) { return selfGainCal_->SelfGainCal(delta, second, third); });
}

// The front panel only talks to the process that made the card's state, and
// only beside a card; family B listens to it and never writes.
void FamilyBDriver::StartFrontPanel(DebugLog& log) {
  if (!access_->HasCardWindow() || !access_->CreatedState()) return;
  TRecvThread::Policy policy;
  policy.listenOnly = true;
  auto thread = std::make_unique<TRecvThread>(clock_, std::make_shared<PanelLink>(), policy, &log);
  // The thread is given up before it was started, and Panel() stays null.
  if (!thread->HasLink()) return;
  thread->Start();
  panel_ = std::move(thread);
}

// The caller must name the Entry type that the table really holds, as the cast checks nothing. A
// remainder smaller than one entry is cut off: 100 bytes of 16-byte entries give 6.
template <typename Entry>
std::span<Entry> FamilyBDriver::TableOf(TRun::TableIndex i) {
  SharedBlock& table = run_->Table(i);
  return {static_cast<Entry*>(table.Data()), table.Size() / sizeof(Entry)};
}

std::string FamilyBDriver::HostPath(const std::string& name) const { return HostFileName(name); }

// Works on a half-built driver too, since resetting an empty pointer does nothing. The units go
// before those whose pointers they hold, and the shared tables go last because the records in them
// are used by nearly all units.
void FamilyBDriver::Free() {
  // Takes away the run's callback into selfGainCal_ before that object is destroyed.
  if (run_) run_->AttachSelfGainCal(nullptr);
  selfGainCal_.reset();
  data_.reset();
  files_.reset();
  setup_.reset();
  run_.reset();
  start_.reset();
  memory_.reset();
  hard_.reset();
  cal_.reset();
  // Joined here, while the library's code is still loaded.
  panel_.reset();
  access_.reset();
  for (auto& table : tables_) table.reset();
}

}  // namespace driver::familyb

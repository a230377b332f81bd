#include "family_a_driver.h"

#include "tavik/c_export.h"
#include "pci/backend.h"

namespace driver {
namespace {

FamilyADriver* loaded = nullptr;

// Runs when the library is attached to the process.
__attribute__((constructor)) void LoadLibrary() {
  tavik::Guarded([] { loaded = new FamilyADriver(LibraryModel()); });
}

// Runs when the library is detached.
__attribute__((destructor)) void UnloadLibrary() {
  tavik::Guarded([] {
    FamilyADriver* driver = loaded;
    loaded = nullptr;
    delete driver;
  });
}

}  // namespace

FamilyADriver* LoadedDriver() { return loaded; }

FamilyADriver::FamilyADriver(const FamilyAModel& model) {
  log_ = std::make_unique<DebugLog>(WinDriveMap());
  log_->Reset("### " + NowText() + " ###");
  // The system timer already resolves single milliseconds here; nothing to raise.
  access_ = std::make_unique<TAccess>(AccessHost{&clock_, WinDriveMap(), HostArguments(),
                                                 ModuleFolderOf(reinterpret_cast<const void*>(&LoadedDriver)),
                                                 pci::CurrentBackend(), log_.get()});
  StartFrontPanel();
  // Probes the persistence engine and boots the slave processor.
  lux_ = std::make_unique<TLux>(*access_, clock_);
  const auto readCalFrame = [this](int32_t n, double* i, double* q) {
    double stamp = 0;
    data_->GetData("Cal", "TimeI", n, i, stamp);
    data_->GetData("Cal", "TimeQ", n, q, stamp);
  };
  if (model.boardSet) {
    boardSet_ = model.boardSet(BoardSetHost{
        *access_, clock_, log_.get(), records_, ProgramFolder(), [this] { hard_->A40Reset(); },
        [this] { hard_->A40Hold(); }, [this] { hard_->A40Release(); },
        [this](TSetupRecord& setup) { hard_->ApplySetup(false, setup); },
        [this](uint8_t band, TSetupRecord& record, double span) { setup_->InitSetupRecord(0, band, record, span); },
        [this] { return start_->ArmAcquisition(TSelfGainCal::kBlockLimitSeconds); }, readCalFrame});
    calValues_ = &boardSet_->Cal();
  } else {
    // With the front panel answering, the identification comes from it.
    cal_ = std::make_unique<TCal>(CalHost{WinDriveMap(), access_->DriverFolder(), ProgramFolder(),
                                          access_->HardwareState(), access_->Panel(), clock_.NowMs()});
    calValues_ = cal_.get();
  }
  hard_ = std::make_unique<THard>(HardHost{*access_, *lux_, *calValues_, records_, clock_, model.a40, model.info,
                                           model.a100, cal_.get(), boardSet_ ? &boardSet_->Boards() : nullptr});
  if (boardSet_) {
    hard_->AttachCalibration(&boardSet_->Calibration());
  } else {
    hardCal_ = std::make_unique<THardCal>(*hard_, *cal_, records_);
    hard_->AttachCalibration(hardCal_.get());
  }
  if (model.resendA10AtLoad) hard_->ReloadA10();
  StartPersistenceEngine();
  hard_->InitBoards();
  start_ = std::make_unique<TStart>(*access_, clock_, *calValues_, records_.hardware);
  run_ = std::make_unique<TRun>(
      RunHost{*access_, *lux_, *calValues_, records_, *hard_, *start_, clock_, HostArguments(), NowDateTime,
              model.temperature, model.blockStatus});
  hard_->AttachRunControl(run_.get());
  // A settings change aborts the run in progress.
  setup_ = std::make_unique<TSetup>(
      records_,
      SetupModel{calValues_->Identity().hardware, static_cast<int32_t>(calValues_->MaxBlockSize()),
                 static_cast<int32_t>(calValues_->AcqFrameSlots()), model.receiver},
      [this] { run_->Operate(RunOperation::Abort); });
  // The data side comes last; the run forgets its current frame whenever
  // the memory's blocks change, and plays frame files through it.
  files_ = std::make_unique<FrameFileLibrary>(access_->DriverFolder(),
                                              ModuleFolderOf(reinterpret_cast<const void*>(&LoadedDriver)));
  data_ = std::make_unique<TData66>(FrameDataHost{*access_, records_, *calValues_, run_->State(), run_->Tables(),
                                                  NowDateTime, files_.get(), model.bandNames});
  run_->AttachFrameCacheReset([this] { data_->ResetCache(); });
  run_->AttachHeaderReader([this](const std::string&, const std::string& name) {
    return data_->GetHeaderText("Active", "TimeI", name);
  });
  // The self gain calibration measures the calibrator in the calibration
  // frames of the data side.
  if (boardSet_) {
    run_->AttachSelfGainCal(&boardSet_->SelfGainCal());
    return;
  }
  selfGainCal_ = std::make_unique<TSelfGainCal>(SelfGainCalHost{
      *access_, *hard_, *cal_, records_, *start_, run_->State(), clock_,
      [this](uint8_t ifBandWidth, uint8_t band, TSetupRecord& record, double span) {
        setup_->InitSetupRecord(ifBandWidth, band, record, span);
      },
      readCalFrame});
  run_->AttachSelfGainCal(selfGainCal_.get());
}

std::string FamilyADriver::HostPath(const std::string& name) const { return HostFileName(name); }

// The front panel's receive thread runs only beside a found card; without a
// port to the panel there is no link.
void FamilyADriver::StartFrontPanel() {
  if (!access_->HasCardWindow()) return;
  auto thread = std::make_unique<TRecvThread>(clock_, std::make_shared<PanelLink>(), TRecvThread::Policy{}, log_.get());
  if (!thread->HasLink()) return;
  thread->Start();
  access_->AttachPanelThread(std::move(thread));
}

// The engine's start-up checks; when they fail the driver goes on without
// hardware access.
void FamilyADriver::StartPersistenceEngine() {
  if (!lux_->Present()) return;
  if (lux_->InitHardware()) {
    lux_->Stop();
    lux_->ResetIqClock();
  } else {
    access_->CloseWindow();
  }
}

FamilyADriver::~FamilyADriver() {
  if (run_) {
    run_->AttachSelfGainCal(nullptr);
    run_->AttachHeaderReader(nullptr);
    run_->AttachFrameCacheReset(nullptr);
  }
  selfGainCal_.reset();
  setup_.reset();
  data_.reset();
  files_.reset();
  if (hard_) hard_->AttachRunControl(nullptr);
  run_.reset();
  start_.reset();
  if (hard_) hard_->AttachCalibration(nullptr);
  hardCal_.reset();
  hard_.reset();
  boardSet_.reset();
  cal_.reset();
  lux_.reset();
  access_.reset();
  log_.reset();
}

}  // namespace driver

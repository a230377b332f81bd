#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "driver/card_library.h"
#include "driver/clock.h"
#include "driver/debug_log.h"
#include "driver/drive_map.h"
#include "driver/panel_link.h"
#include "driver/recv_thread.h"
#include "driver/slave_channel.h"
#include "pci/backend.h"

namespace driver {

// What card access takes from its host.
struct AccessHost {
  Clock* clock = nullptr;
  DriveMap drives;
  std::vector<std::string> arguments;  // the host program's command line, program name first
  std::string moduleFolder;            // host folder of the driver's own file, ending in '/'
  std::shared_ptr<pci::Backend> backend;
  DebugLog* log = nullptr;  // may be null
};

// Card access of the family-A drivers: finds the card and its window, boots
// the slave processor and offers the mailbox, SDRAM, register and
// temperature operations, and keeps the most severe error and warning.
// Without an active window every slave and register operation does nothing
// and reads 0.
class TAccess {
 public:
  static constexpr uint8_t kNoLevel = 5;
  static constexpr const char* kNoResponse = "No response from A40/A42 board";
  static constexpr const char* kProgramFile = "SYS/TRILOAD.OUT";

  explicit TAccess(AccessHost host);
  ~TAccess();
  TAccess(const TAccess&) = delete;
  TAccess& operator=(const TAccess&) = delete;

  // State.
  bool HasCardWindow() const { return cardWindow_ != nullptr; }
  bool HasActiveWindow() const { return active_ != nullptr; }
  void CloseWindow() { active_ = nullptr; }
  void BootSlave(bool activate);
  int32_t HardwareState() const { return static_cast<int16_t>(info_[kVersionWord]); }
  int32_t ReadDiagResult(const std::string& name) const;
  const std::string& DriverFolder() const { return driverFolder_; }
  const DriveMap& Drives() const { return host_.drives; }
  const std::string& CardError() const { return cards_.LastError(); }

  // Errors and warnings.
  void SetError(uint8_t level, const std::string& text);
  const std::string& GetErrorText() const { return errorText_; }
  uint8_t ErrorLevel() const { return errorLevel_; }
  void SetWarning(uint8_t level, const std::string& text);
  // Tells a simulated card what the receiver is now tuned to; a real card
  // ignores it.
  void SimulateTuning(const pci::SceneTuning& tuning) { host_.backend->SimulateTuning(tuning); }
  const std::string& GetWarningText() const { return warningText_; }
  bool TakeWarning(uint8_t& level);

  // Front panel.
  void AttachPanel(std::shared_ptr<PanelLink> panel) { panel_ = std::move(panel); }
  // Takes the running receive thread and its link; the thread is stopped and
  // waited for when this object goes.
  void AttachPanelThread(std::unique_ptr<TRecvThread> thread);
  // The front panel's link while its receive thread exists, else null.
  PanelLink* Panel() const { return panel_.get(); }
  bool PanelRequest(int32_t code, uint32_t timeoutMs);
  bool WritePanelProduct(const std::string& text, uint32_t timeoutMs);
  bool WritePanelSerial(const std::string& text, uint32_t timeoutMs);
  bool ReadPanelIdentity(uint32_t timeoutMs) { return PanelRequest(3, timeoutMs); }

  // Mailbox.
  bool SlaveAlive();
  // The mailbox itself, for the boards of another board model.
  SlaveChannel& Slave() { return slave_; }
  void SlaveWrite16(int32_t address, int16_t value) { slave_.SlaveWrite16(address, value); }
  uint16_t SlaveRead16(int32_t address) { return slave_.SlaveRead16(address); }
  void SlaveIOWriteClear() { slave_.SlaveIOWriteClear(); }
  void SlaveIOWrite(int32_t address, int16_t value) { slave_.SlaveIOWrite(address, value); }
  void SlaveIOWriteFlush() { slave_.SlaveIOWriteFlush(); }
  void BlockWriteClear() { slave_.BlockWriteClear(); }
  void BlockWrite(int32_t address, int16_t value) { slave_.BlockWrite(address, value); }
  void BlockWriteFlush() { slave_.BlockWriteFlush(); }
  void SlaveSendSerial(int16_t select, int32_t data) { slave_.SlaveSendSerial(select, data); }
  void SlaveCall(int32_t address) { slave_.SlaveCall(address); }
  void SlaveSendVRES(int16_t a, int16_t b) { slave_.SlaveSendVRES(a, b); }
  void SlaveSendLCD(int16_t a, int16_t b) { slave_.SlaveSendLCD(a, b); }
  double ReadTemperature() { return slave_.ReadTemperature(); }
  void AfterWrite() {}
  // Loads a slave program file (a host path or a drive path).
  void SlaveLoadAndGoProg(const std::string& fileName);

  // SDRAM of the slave side.
  void SetSdramControl(int16_t mode, int16_t bits);
  void WaitSdramReady();
  void WaitStartFlag(int16_t mode);
  bool WaitTransferDone(uint16_t seconds);
  void ResetSdram();
  void SlaveCopyToSdram(uint16_t count, int16_t start);
  void SlaveCopyFromSdram(uint16_t count, int16_t start);
  void SlaveRtToSdram(uint16_t count, int16_t start);
  void SetPendingTransfer() { pendingTransfer_ = 1; }
  int32_t FinishPendingTransfer();
  void ClearPendingTransfer();

  // Window and registers. The copies read the window at word offset
  // sourceOffset div 4 and store byteCount div 4 words into destination from
  // word destOffset div 4; a copy that does not fit the destination does nothing.
  void CopyWords(int32_t sourceOffset, int32_t byteCount, int32_t destOffset, std::span<uint32_t> destination);
  void CopyWordsSwapped(int32_t sourceOffset, int32_t byteCount, int32_t destOffset, std::span<uint32_t> destination);
  void KBCopyWords(int32_t sourceOffset, int32_t byteCount, int32_t destOffset, std::span<uint32_t> destination);
  void KBReadFifo(int32_t sourceOffset, int32_t byteCount, int32_t destOffset, std::span<uint32_t> destination);
  void PciWrite16(int32_t reg, int16_t value);
  uint16_t PciRead16(int32_t reg);
  void PciWrite32(int32_t reg, int32_t value);
  int32_t PciRead32(int32_t reg);
  void KBWriteRegister(int32_t offset, int32_t value);
  int32_t KBReadRegister(int32_t offset);

 private:
  static constexpr size_t kVersionWord = 7;
  enum class CopyKind { Plain, Swapped, Fifo };

  void OpenCard();
  void Copy(pci::Window* window, CopyKind kind, int32_t sourceOffset, int32_t byteCount, int32_t destOffset,
            std::span<uint32_t> destination);
  void PollSlave(int32_t address, uint16_t mask, uint16_t expected, uint32_t limitSeconds);
  void CopyThroughSdram(uint16_t mode, uint16_t count, int16_t start);
  void Log(const std::string& line);

  AccessHost host_;
  Clock& clock_;
  CardLibrary cards_;
  std::unique_ptr<PciCard> card_;
  DirectAccess direct_;
  std::string driverFolder_;
  std::array<uint32_t, 8> info_{};
  uint8_t pendingTransfer_ = 0;
  std::shared_ptr<pci::Window> cardWindow_;
  pci::Window* active_ = nullptr;
  uint8_t errorLevel_ = kNoLevel;
  std::string errorText_;
  uint8_t warningLevel_ = kNoLevel;
  std::string warningText_;
  std::shared_ptr<PanelLink> panel_;
  std::unique_ptr<TRecvThread> panelThread_;
  SlaveChannel slave_;
};

// Whether the command line holds the switch (compared without regard to case).
bool HasSwitch(const std::vector<std::string>& arguments, const std::string& name);

// The driver folder of a driver library in moduleFolder (ending in '/'): that
// folder when it holds the "SYS" folder, else the script folder's measdll
// folder reached from it.
std::string DriverFolderFrom(const std::string& moduleFolder);

}  // namespace driver

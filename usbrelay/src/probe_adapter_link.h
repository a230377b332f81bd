#pragma once

#include <cstdint>
#include <string>
#include <thread>

#include "ftdi/d2xx.h"
#include "instrument_link.h"
#include "probe_report.h"
#include "relay_shared.h"

namespace tarnwick {

// The probe adapter among the FTDI devices and the device thread that talks
// to it: identification, reports, and the stop, terminate and restart events.
class ProbeAdapterLink {
 public:
  ProbeAdapterLink(RelayShared& shared, InstrumentLink& instrument)
      : shared_(shared), instrument_(instrument), decoder_(shared.log) {}
  // Stops a device thread that still runs and closes the device.
  ~ProbeAdapterLink();
  ProbeAdapterLink(const ProbeAdapterLink&) = delete;
  ProbeAdapterLink& operator=(const ProbeAdapterLink&) = delete;

  // The number of FTDI devices; 0 when the query fails.
  unsigned CountFtdiDevices();
  // True when exactly one device is the adapter; it is then opened.
  bool DetectProbeAdapter();
  bool StartCommThread(win::HWND mainWindow);

  const ProbeDecoder& Decoder() const { return decoder_; }

 private:
  void OpenProbeAdapter(const std::string& description);
  void CloseDevice();
  void CommThread(win::HWND mainWindow);
  void ServeEventsOnly();
  void ReadReport();
  void ReadDeviceBytes(uint8_t* destination, win::DWORD count);
  void ServeRestart();
  void WriteDeviceBytes(const uint8_t* data, win::DWORD count);
  void HandleReport();
  void EndThread(win::HWND mainWindow);
  void LogDeviceStatus(ftdi::FT_STATUS status);
  void Log(int level, const std::string& text) { shared_.log.Line(level, text); }

  RelayShared& shared_;
  InstrumentLink& instrument_;
  std::thread thread_;

  // Used by the device thread only (and by detection before it starts).
  ftdi::FT_HANDLE device_ = ftdi::INVALID_HANDLE_VALUE;
  ftdi::OVERLAPPED readRecord_;
  bool readEventMade_ = false;
  win::NamedEvent* waitSet_[4] = {};
  uint8_t report_[kReportBufferSize] = {};
  ProbeDecoder decoder_;
  bool stopped_ = false;
  bool terminated_ = false;
  bool restart_ = false;
};

}  // namespace tarnwick

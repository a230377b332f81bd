#pragma once

#include <string>

#include "qvfil/qvfil_interface.h"

namespace driver {

// The frame-file library qvFilC bound by name: "qvFilC.DLL" from the driver
// folder, else from the driver library's own folder, else from the
// development tree beside the driver folder. An entry point the
// library lacks (or every one, without the library) stays null; callers
// check before calling.
class FrameFileLibrary {
 public:
  static constexpr const char* kLibraryName = "qvFilC.DLL";
  static constexpr const char* kDevelopmentFolder = "../../../devtree/qvFilC/";

  // Binds the library found from the driver's folder and the driver
  // library's own folder (host folders ending in '/'; the second may be empty).
  explicit FrameFileLibrary(const std::string& driverFolder, const std::string& moduleFolder = {});
  ~FrameFileLibrary();
  FrameFileLibrary(const FrameFileLibrary&) = delete;
  FrameFileLibrary& operator=(const FrameFileLibrary&) = delete;

  bool Loaded() const { return module_ != nullptr; }

  qvfil::fn::FilCalcFrameMinMax calcFrameMinMax = nullptr;
  qvfil::fn::FilGetHeader getHeader = nullptr;
  qvfil::fn::FilGetTriggerPosition getTriggerPosition = nullptr;
  qvfil::fn::FilGetFrameHeader getFrameHeader = nullptr;
  qvfil::fn::FilGetData getData = nullptr;
  qvfil::fn::FilGetPointsWithMask getPointsWithMask = nullptr;
  qvfil::fn::FilGetMinMax getMinMax = nullptr;
  qvfil::fn::FilGetEdge getEdge = nullptr;
  qvfil::fn::FilGetPeaks getPeaks = nullptr;
  qvfil::fn::FilGetFlatness getFlatness = nullptr;
  qvfil::fn::FilGetHeaderSize getHeaderSize = nullptr;
  qvfil::fn::FilSaveHeaderToBuf saveHeaderToBuf = nullptr;
  qvfil::fn::FilSaveHeader saveHeader = nullptr;
  qvfil::fn::FilSaveFrame saveFrame = nullptr;
  qvfil::fn::FilGetBufSize getBufSize = nullptr;
  qvfil::fn::FilGetTimeBufSize getTimeBufSize = nullptr;
  qvfil::fn::FilSaveFrameToBuf saveFrameToBuf = nullptr;
  qvfil::fn::FilSaveFlatness saveFlatness = nullptr;
  qvfil::fn::FilSaveDateTime saveDateTime = nullptr;

 private:
  void* module_ = nullptr;
};

}  // namespace driver

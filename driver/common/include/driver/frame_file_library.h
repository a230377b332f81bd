#pragma once

#include <string>

#include "driver/frame_file_api.h"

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

  FilCalcFrameMinMaxFn calcFrameMinMax = nullptr;
  FilGetHeaderFn getHeader = nullptr;
  FilGetTriggerPositionFn getTriggerPosition = nullptr;
  FilGetFrameHeaderFn getFrameHeader = nullptr;
  FilGetDataFn getData = nullptr;
  FilGetPointsWithMaskFn getPointsWithMask = nullptr;
  FilGetMinMaxFn getMinMax = nullptr;
  FilGetEdgeFn getEdge = nullptr;
  FilGetPeaksFn getPeaks = nullptr;
  FilGetFlatnessFn getFlatness = nullptr;
  FilGetHeaderSizeFn getHeaderSize = nullptr;
  FilSaveHeaderToBufFn saveHeaderToBuf = nullptr;
  FilSaveHeaderFn saveHeader = nullptr;
  FilSaveFrameFn saveFrame = nullptr;
  FilGetBufSizeFn getBufSize = nullptr;
  FilGetTimeBufSizeFn getTimeBufSize = nullptr;
  FilSaveFrameToBufFn saveFrameToBuf = nullptr;
  FilSaveFlatnessFn saveFlatness = nullptr;
  FilSaveDateTimeFn saveDateTime = nullptr;

 private:
  void* module_ = nullptr;
};

}  // namespace driver

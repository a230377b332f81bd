#include "driver/frame_file_library.h"

#include "win/library.h"

namespace driver {

namespace {

template <typename Fn>
void Bind(void* module, const char* name, Fn& entry) {
  entry = reinterpret_cast<Fn>(win::GetProcAddress(module, name));
}

}  // namespace

FrameFileLibrary::FrameFileLibrary(const std::string& driverFolder, const std::string& moduleFolder) {
  for (const std::string& folder : {driverFolder, moduleFolder, driverFolder + kDevelopmentFolder}) {
    if (!module_ && !folder.empty()) module_ = win::LoadLibraryFromFolder(folder, kLibraryName);
  }
  if (!module_) return;
  Bind(module_, "FilCalcFrameMinMax", calcFrameMinMax);
  Bind(module_, "FilGetHeader", getHeader);
  Bind(module_, "FilGetTriggerPosition", getTriggerPosition);
  Bind(module_, "FilGetFrameHeader", getFrameHeader);
  Bind(module_, "FilGetData", getData);
  Bind(module_, "FilGetPointsWithMask", getPointsWithMask);
  Bind(module_, "FilGetMinMax", getMinMax);
  Bind(module_, "FilGetEdge", getEdge);
  Bind(module_, "FilGetPeaks", getPeaks);
  Bind(module_, "FilGetFlatness", getFlatness);
  Bind(module_, "FilGetHeaderSize", getHeaderSize);
  Bind(module_, "FilSaveHeaderToBuf", saveHeaderToBuf);
  Bind(module_, "FilSaveHeader", saveHeader);
  Bind(module_, "FilSaveFrame", saveFrame);
  Bind(module_, "FilGetBufSize", getBufSize);
  Bind(module_, "FilGetTimeBufSize", getTimeBufSize);
  Bind(module_, "FilSaveFrameToBuf", saveFrameToBuf);
  Bind(module_, "FilSaveFlatness", saveFlatness);
  Bind(module_, "FilSaveDateTime", saveDateTime);
}

FrameFileLibrary::~FrameFileLibrary() {
  if (module_) win::FreeLibrary(module_);
}

}  // namespace driver

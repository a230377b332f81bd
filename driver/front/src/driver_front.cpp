// The state of the driver front: chosen once when the library is loaded,
// fixed until it is unloaded.
#include "driver_front.h"

#include <array>
#include <optional>

#include "driver/win_host.h"
#include "front_panel_probe.h"
#include "model_selection.h"
#include "tavik/locale_fix.h"
#include "win/library.h"

namespace front {
namespace {

struct LoadedFront {
  win::HMODULE modelDriver = nullptr;
  std::array<void*, driver::kEntryCount> entries{};
  Selection selection;
};

LoadedFront* loaded = nullptr;

win::HMODULE LoadModelDriver(const std::string& frontFolder, const ModelDriverFile& driverFile) {
  if (win::HMODULE module = win::LoadLibraryFromFolder(frontFolder, driverFile.file)) return module;
  return win::LoadLibraryFromFolder(frontFolder + driverFile.fallbackFolder, driverFile.file);
}

LoadedFront* ModelSelection() {
  auto* front = new LoadedFront();
  const std::string frontFolder = driver::ModuleFolderOf(reinterpret_cast<const void*>(&Entry));
  front->selection = SelectModel({[] { return FrontPanelProbe(); }, driver::WinDriveMap(), frontFolder});
  if (const std::optional<ModelDriverFile> file = ModelDriverFor(front->selection)) {
    front->modelDriver = LoadModelDriver(frontFolder, *file);
  }
  if (front->modelDriver) {
    for (size_t i = 0; i < driver::kEntryCount; ++i) {
      front->entries[i] = win::GetProcAddress(front->modelDriver, driver::kNames[i]);
    }
  }
  return front;
}

// Runs when the library is loaded into a process, before any forwarded call.
__attribute__((constructor)) void Attach() {
  try {
    tavik::FixLocaleFormats();
    loaded = ModelSelection();
  } catch (...) {
    // Nothing is reported at load: every entry stays unbound.
  }
}

// Runs when the library is unloaded: releases the model driver once.
__attribute__((destructor)) void Detach() {
  LoadedFront* front = loaded;
  loaded = nullptr;
  if (!front) return;
  if (front->modelDriver) win::FreeLibrary(front->modelDriver);
  delete front;
}

}  // namespace

void* Entry(driver::Entry entry) {
  const LoadedFront* front = loaded;
  return front ? front->entries[static_cast<size_t>(entry)] : nullptr;
}

}  // namespace front

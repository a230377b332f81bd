#include "remote/gpib_library.h"

#include "win/library.h"

namespace tavik::remote {
namespace {

// Binds one name into its typed field; false when the library lacks it.
template <typename T>
bool Bind(win::HMODULE module, const char* name, T& field) {
  void* address = win::GetProcAddress(module, name);
  field = reinterpret_cast<T>(address);
  return address != nullptr;
}

bool BindAll(win::HMODULE module, GpibCalls& c) {
  bool all = true;
  all &= Bind(module, "user_ibsta", c.ibsta);
  all &= Bind(module, "user_iberr", c.iberr);
  all &= Bind(module, "user_ibcnt", c.ibcnt);
  all &= Bind(module, "ibclr", c.ibclr);
  all &= Bind(module, "ibdev", c.ibdev);
  all &= Bind(module, "ibonl", c.ibonl);
  all &= Bind(module, "ibrd", c.ibrd);
  all &= Bind(module, "ibrsp", c.ibrsp);
  all &= Bind(module, "ibtrg", c.ibtrg);
  all &= Bind(module, "ibwait", c.ibwait);
  all &= Bind(module, "ibwrt", c.ibwrt);
  all &= Bind(module, "ibrsc", c.ibrsc);
  all &= Bind(module, "ibeot", c.ibeot);
  all &= Bind(module, "ibeos", c.ibeos);
  all &= Bind(module, "ibpad", c.ibpad);
  all &= Bind(module, "ibtmo", c.ibtmo);
  all &= Bind(module, "ibrsv", c.ibrsv);
  all &= Bind(module, "ibfindA", c.ibfindA);
  all &= Bind(module, "ibrdfA", c.ibrdfA);
  all &= Bind(module, "ibwrtfA", c.ibwrtfA);
  all &= Bind(module, "DevClear", c.DevClear);
  all &= Bind(module, "FindLstn", c.FindLstn);
  all &= Bind(module, "ReadStatusByte", c.ReadStatusByte);
  all &= Bind(module, "Receive", c.Receive);
  all &= Bind(module, "Send", c.Send);
  all &= Bind(module, "SendIFC", c.SendIFC);
  all &= Bind(module, "WaitSRQ", c.WaitSRQ);
  return all;
}

}  // namespace

bool GpibLibrary::Load(const std::string& folder) {
  Unload();
  win::HMODULE module = win::LoadLibraryFromFolder(folder, "GPIB-32.DLL");
  if (!module) return false;
  GpibCalls calls;
  if (!BindAll(module, calls)) {
    win::FreeLibrary(module);
    return false;
  }
  calls_ = calls;
  module_ = module;
  return true;
}

void GpibLibrary::Unload() {
  if (!module_) return;
  win::FreeLibrary(module_);
  module_ = nullptr;
  calls_ = GpibCalls{};
}

}  // namespace tavik::remote

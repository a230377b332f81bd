#pragma once

// The GPIB library "GPIB-32.DLL" bound by name: three status variables and 24
// calls, all bound or none.

#include <cstdint>
#include <string>

#include "gpib/gpib.h"

namespace tavik::remote {

// The bound names. Tests fill one with a simulated device's calls.
struct GpibCalls {
  int32_t* ibsta = nullptr;
  int32_t* iberr = nullptr;
  int32_t* ibcnt = nullptr;

  gpib::GpibAct ibclr = nullptr;
  gpib::GpibDev ibdev = nullptr;
  gpib::GpibSet ibonl = nullptr;
  gpib::GpibRead ibrd = nullptr;
  gpib::GpibPoll ibrsp = nullptr;
  gpib::GpibAct ibtrg = nullptr;
  gpib::GpibWait ibwait = nullptr;
  gpib::GpibWrite ibwrt = nullptr;
  gpib::GpibSet ibrsc = nullptr;
  gpib::GpibSet ibeot = nullptr;
  gpib::GpibSet ibeos = nullptr;
  gpib::GpibSet ibpad = nullptr;
  gpib::GpibSet ibtmo = nullptr;
  gpib::GpibSet ibrsv = nullptr;
  gpib::GpibFind ibfindA = nullptr;
  gpib::GpibFile ibrdfA = nullptr;
  gpib::GpibFile ibwrtfA = nullptr;
  void* DevClear = nullptr;
  void* FindLstn = nullptr;
  void* ReadStatusByte = nullptr;
  void* Receive = nullptr;
  void* Send = nullptr;
  void* SendIFC = nullptr;
  void* WaitSRQ = nullptr;
};

// The library loaded from one folder. Not copyable; unloads when destroyed.
class GpibLibrary {
 public:
  GpibLibrary() = default;
  ~GpibLibrary() { Unload(); }
  GpibLibrary(const GpibLibrary&) = delete;
  GpibLibrary& operator=(const GpibLibrary&) = delete;

  // Loads "GPIB-32.DLL" from the folder and binds the 27 names; when any is
  // missing the library is unloaded again. True when bound. A missing
  // library is not an error: the calls stay unbound.
  bool Load(const std::string& folder);
  void Unload();

  // The bound calls, or null when the library is not bound.
  const GpibCalls* Calls() const { return module_ ? &calls_ : nullptr; }

 private:
  void* module_ = nullptr;
  GpibCalls calls_;
};

}  // namespace tavik::remote

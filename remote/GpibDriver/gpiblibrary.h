#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "gpib/gpib.h"

namespace gpib {

// The GPIB library as the board driver uses it: loaded by name and each
// function bound on its first call. A library or function that cannot be
// found makes the call report ERR, and the thread's error code reads EDVR.
// The calls are virtual so that a test can stand in for the board.
class GpibLibrary {
 public:
  // The name is looked up like any library ("GPIB-32.DLL" finds GPIB-32.so).
  explicit GpibLibrary(std::string name = "GPIB-32.DLL");
  virtual ~GpibLibrary();
  GpibLibrary(const GpibLibrary&) = delete;
  GpibLibrary& operator=(const GpibLibrary&) = delete;

  virtual int ibfind(const char* name);
  virtual int ibconfig(int ud, int option, int value);
  virtual int ibpad(int ud, int value);
  virtual int ibsad(int ud, int value);
  virtual int ibtmo(int ud, int value);
  virtual int ibeot(int ud, int value);
  virtual int ibeos(int ud, int value);
  virtual int ibrsv(int ud, int value);
  virtual int ibwait(int ud, int mask);
  virtual int ibrd(int ud, void* buffer, int32_t count);
  virtual int ibwrt(int ud, const void* buffer, int32_t count);
  // The calling thread's status word, error code and byte count.
  virtual int32_t ThreadIbsta();
  virtual int32_t ThreadIberr();
  virtual int32_t ThreadIbcntl();

 private:
  // The function of the name, bound once; null when it cannot be found.
  void* Bind(const char* name, std::atomic<void*>& slot);
  template <class Fn, class... Args>
  int Call(const char* name, std::atomic<void*>& slot, Args... args);
  // A thread value; missing when its function cannot be bound.
  int32_t ThreadValue(const char* name, std::atomic<void*>& slot, int32_t missing);

  std::string name_;
  std::mutex loadLock_;
  void* module_ = nullptr;
  bool loadTried_ = false;
  std::atomic<void*> find_{nullptr}, config_{nullptr}, pad_{nullptr}, sad_{nullptr}, tmo_{nullptr},
      eot_{nullptr}, eos_{nullptr}, rsv_{nullptr}, wait_{nullptr}, rd_{nullptr}, wrt_{nullptr},
      ibsta_{nullptr}, iberr_{nullptr}, ibcntl_{nullptr};
};

}  // namespace gpib

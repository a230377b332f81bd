// The exports leave the caller's floating-point control word as they found it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "tavik/fpu_control.h"

namespace {

class DriverLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    drives_ = std::filesystem::temp_directory_path() / ("ktv5210_guard_" + std::to_string(getpid()));
    std::filesystem::create_directories(drives_ / "C" / "temp");
    setenv("TAVIK_DRIVES", drives_.c_str(), 1);
    setenv("TAVIK_PCI_BACKEND", "none", 1);
    handle_ = dlopen(TAVIK_STAGE_MEASDLL "/qvDrvCKtv5210.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
  }
  void TearDown() override {
    if (handle_) dlclose(handle_);
    std::filesystem::remove_all(drives_);
  }
  template <typename F>
  F* Bind(const char* name) {
    return reinterpret_cast<F*>(dlsym(handle_, name));
  }

  std::filesystem::path drives_;
  void* handle_ = nullptr;
};

TEST_F(DriverLibrary, CallersControlWordSurvivesEveryKindOfExport) {
  auto* getState = Bind<int32_t()>("DrvGetState");
  auto* readDiag = Bind<int32_t(const char*)>("DrvReadDiagResult");
  auto* flush = Bind<void()>("DrvFlushPipeline");
  auto* slaveRead = Bind<uint16_t(uint32_t)>("SlaveRead16");
  ASSERT_TRUE(getState && readDiag && flush && slaveRead);
  // Rounding toward zero, single precision, all exceptions masked: a word
  // nobody else loads.
  const uint16_t callers = 0x0C7F & ~0x0300;
  const uint16_t before = tavik::Get8087CW();
  tavik::Restore8087CW(callers);
  const uint16_t loaded = tavik::Get8087CW();
  EXPECT_EQ(getState(), 0);
  EXPECT_EQ(tavik::Get8087CW(), loaded);
  EXPECT_EQ(readDiag("Version"), -1);
  EXPECT_EQ(readDiag(nullptr), -1);
  EXPECT_EQ(tavik::Get8087CW(), loaded);
  flush();
  EXPECT_EQ(slaveRead(0xFE0000), 0);
  EXPECT_EQ(tavik::Get8087CW(), loaded);
  tavik::Restore8087CW(before);
  EXPECT_NE(loaded, tavik::kLoaded8087CW);
}

}  // namespace

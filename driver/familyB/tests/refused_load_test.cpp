// The staged library refuses its load when a shared block was left with
// another size, and then answers every call with its failure result.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "object_prefix.h"
#include "win/file_mapping.h"

namespace {

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(RefusedLoad, BlockOfAnotherSizeRefusesTheLoadAndTheLogSaysWhy) {
  driver::testing::UseOwnObjectPrefix("refused");
  const auto drives = std::filesystem::temp_directory_path() / ("mzr460_refused_" + std::to_string(getpid()));
  std::filesystem::create_directories(drives / "C" / "temp");
  setenv("TAVIK_DRIVES", drives.c_str(), 1);
  setenv("TAVIK_PCI_BACKEND", "none", 1);
  auto older = win::FileMapping::Create("Tavik_Tavik_RunState", 1000);
  ASSERT_TRUE(older);
  static_cast<int32_t*>(older->Data())[0] = 2;

  // A copy of the driver in a folder whose SYS folder holds the boards'
  // tables, so that only the block can refuse the load.
  const auto measdll = drives / "measdll";
  std::filesystem::create_directories(measdll / "SYS");
  for (const char* table : {"Spn10M", "Spn5M", "Spn2M", "Spn1M", "Spn500k", "Spn200k", "Spn100k", "Spn50k",
                            "Spn20k", "Spn10k", "Spn5k", "Spn2k", "Spn1k", "Spn500", "Spn200", "Spn100", "Zom4x",
                            "Zom8x", "Zom20x", "Zom40x", "Zom80x", "Zom200x", "Zom400x"})
    std::ofstream(measdll / "SYS" / (std::string(table) + ".TXT")) << "; none\n";
  std::ofstream(measdll / "SYS" / "bh4tbl.txt") << "; none\n";
  std::filesystem::copy_file(TAVIK_STAGE_MEASDLL "/qvDrvCMzr460.so", measdll / "qvDrvCMzr460.so");
  void* handle = dlopen((measdll / "qvDrvCMzr460.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();
  auto* getState = reinterpret_cast<int32_t (*)()>(dlsym(handle, "DrvGetState"));
  auto* start = reinterpret_cast<void (*)()>(dlsym(handle, "DrvStart"));
  auto* beat = reinterpret_cast<int32_t (*)(uint16_t*)>(dlsym(handle, "DrvBeat"));
  ASSERT_TRUE(getState && start && beat);
  EXPECT_EQ(getState(), 0);  // the refused block says 2
  start();
  uint16_t flags = 0xFFFF;
  EXPECT_EQ(beat(&flags), 0);
  EXPECT_EQ(flags, 0);
  EXPECT_EQ(static_cast<uint8_t*>(older->Data())[7], 0);  // no start request anywhere
  // What the refused load had opened is released again.
  EXPECT_FALSE(win::FileMapping::Open("Tavik_Tavik_SetupTable"));
  EXPECT_FALSE(win::FileMapping::Open("Tavik_Tavik_CalState"));
  const std::string log = ReadText(drives / "C" / "temp" / "debugbuf.txt");
  EXPECT_NE(log.find("Driver not loaded: block \"Tavik_Tavik_RunState\" has 1000 bytes, 1168 needed\r\n"),
            std::string::npos)
      << log;
  dlclose(handle);
  std::filesystem::remove_all(drives);
}

}  // namespace

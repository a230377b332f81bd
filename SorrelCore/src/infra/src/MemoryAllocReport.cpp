#include "sorrel/SorrelMemory.h"

#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace Sorrel {
namespace {

// The machine's memory figures in the form of a 32-bit memory status record:
// every size is a 32-bit count of bytes, larger values saturate.
struct MemoryStatus {
  std::uint32_t length;
  std::uint32_t memoryLoad;  // percent in use
  std::uint32_t totalPhys;
  std::uint32_t availPhys;
  std::uint32_t totalPageFile;
  std::uint32_t availPageFile;
  std::uint32_t totalVirtual;
  std::uint32_t availVirtual;
};

std::uint32_t Saturate(unsigned long long bytes) {
  return static_cast<std::uint32_t>(std::min<unsigned long long>(bytes, UINT32_MAX));
}

unsigned long long ProcessVirtualBytes() {
  unsigned long long pages = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%llu", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  return pages * static_cast<unsigned long long>(sysconf(_SC_PAGESIZE));
}

MemoryStatus ReadMemoryStatus() {
  MemoryStatus status{};
  status.length = sizeof(MemoryStatus);
  struct sysinfo info {};
  if (sysinfo(&info) == 0) {
    const unsigned long long unit = info.mem_unit ? info.mem_unit : 1;
    const unsigned long long total = info.totalram * unit;
    const unsigned long long free = info.freeram * unit;
    status.totalPhys = Saturate(total);
    status.availPhys = Saturate(free);
    status.totalPageFile = Saturate((info.totalram + info.totalswap) * unit);
    status.availPageFile = Saturate((info.freeram + info.freeswap) * unit);
    status.memoryLoad = total ? static_cast<std::uint32_t>(100 - free * 100 / total) : 0;
  }
  struct rlimit limit {};
  unsigned long long addressSpace = UINT32_MAX;
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) addressSpace = limit.rlim_cur;
  status.totalVirtual = Saturate(addressSpace);
  const unsigned long long used = ProcessVirtualBytes();
  status.availVirtual = Saturate(addressSpace > used ? addressSpace - used : 0);
  return status;
}

}  // namespace

void DumpSorrelMemoryAllocError(int byteCount, const char* text) {
  const MemoryStatus status = ReadMemoryStatus();
  FILE* file = std::fopen("SorrelMemoryAllocError.txt", "w");
  if (!file) return;
  const int width = 7;
  const char* unit = "K";
  std::fprintf(file, "System tried to allocate %d bytes.\n", byteCount);
  if (text) std::fprintf(file, "%s \n", text);
  std::fprintf(file, "The MemoryStatus structure is %ld bytes long.\n", static_cast<long>(status.length));
  std::fprintf(file, "It should be %d.\n", 32);
  std::fprintf(file, "%ld percent of memory is in use.\n", static_cast<long>(status.memoryLoad));
  std::fprintf(file, "There are %*ld total %sbytes of physical memory.\n", width, static_cast<long>(status.totalPhys >> 10), unit);
  std::fprintf(file, "There are %*ld free %sbytes of physical memory.\n", width, static_cast<long>(status.availPhys >> 10), unit);
  std::fprintf(file, "There are %*ld total %sbytes of paging file.\n", width, static_cast<long>(status.totalPageFile >> 10), unit);
  std::fprintf(file, "There are %*ld free %sbytes of paging file.\n", width, static_cast<long>(status.availPageFile >> 10), unit);
  std::fprintf(file, "There are %*lx total %sbytes of virtual memory.\n", width, static_cast<long>(status.totalVirtual >> 10), unit);
  std::fprintf(file, "There are %*lx free %sbytes of virtual memory.\n", width, static_cast<long>(status.availVirtual >> 10), unit);
  std::fclose(file);
}

}  // namespace Sorrel

#pragma once

// The text forms every vector shares: console listing, one line per element
// to a file, and records read back from a file. The element formatting is
// the caller's; these functions own the files and the counting.

#include "FileAccess.h"
#include "sorrel/SorrelException.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace Sorrel {

// Lists all elements, or when 2n < size the first n, the separator and the
// last n. print(index, inFirstBlock) prints one element.
template <typename Print>
void DumpToConsole(int size, int n, const char* separator, Print print) {
  if (2 * static_cast<std::int64_t>(n) < size) {
    for (int i = 0; i < n; ++i) print(i, true);
    std::printf("%s", separator);
    for (int i = size - n; i < size; ++i) print(i, false);
  } else {
    for (int i = 0; i < size; ++i) print(i, false);
  }
  std::fflush(stdout);
}

// Creates the file anew and writes line(file, index) for every element; then
// announces the saved file when asked. Throws when the file cannot be
// created or written.
template <typename Line>
void DumpToFile(const char* path, bool announce, int size, Line line) {
  FILE* file = path ? std::fopen(HostPath(path).c_str(), "w") : nullptr;
  if (!file) SORREL_THROW(SORREL_FILE_OPEN_ERROR);
  for (int i = 0; i < size; ++i) line(file, i);
  const bool failed = std::ferror(file) != 0;
  if (std::fclose(file) != 0 || failed) SORREL_THROW(SORREL_FILE_WRITE_ERROR);
  if (announce) {
    std::printf("\n====%s saved", path);
    std::fflush(stdout);
  }
}

// Reads records of `fields` numbers (scalar type S) with the scan format
// until one does not convert completely or `limit` records were read; calls
// store(index, values) for each. Returns the number of records.
template <typename S, typename Store>
int ScanRecords(FILE* file, const char* format, int fields, int limit, Store store) {
  S values[3] = {};
  int count = 0;
  while (count < limit && std::fscanf(file, format, &values[0], &values[1], &values[2]) == fields) {
    store(count, values);
    ++count;
  }
  return count;
}

// Counts the records of the file, resizes the vector to the count, reads
// them again into it with assign(element, values). A file that shrinks
// between the passes leaves the vector at the records read.
template <typename S, typename Vector, typename Assign>
void ImportFromFile(Vector& vector, const char* path, const char* format, int fields, Assign assign) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(path ? std::fopen(HostPath(path).c_str(), "r") : nullptr, std::fclose);
  if (!file) SORREL_THROW(SORREL_FILE_OPEN_ERROR);
  const int count = ScanRecords<S>(file.get(), format, fields, INT_MAX, [](int, const S*) {});
  vector.Resize(count);
  std::rewind(file.get());
  const int read = ScanRecords<S>(file.get(), format, fields, count,
                                  [&](int i, const S* values) { assign(vector[i], values); });
  if (read < count) vector.Resize(read);
}

}  // namespace Sorrel

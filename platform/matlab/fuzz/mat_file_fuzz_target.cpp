// The fuzz target of the MAT-file reader: one input is one file's bytes,
// opened for reading and asked for the variables the engine transfer and
// the record files use. A file is either refused or read; no input may end
// the process.
#include <cstddef>
#include <cstdint>
#include <string>

#include "input_file.h"
#include "matlab/mat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string path = tavikfuzz::InputFile(data, size, "file.mat", 1 << 18);
  if (path.empty()) return 0;
  MATFile* file = matOpen(path.c_str(), "r");
  if (!file) return 0;
  for (const char* name : {"tavik_engine_value", "Y", "XDelta", "InputZoom", "a"}) {
    if (mxArray* array = matGetVariable(file, name)) {
      volatile std::size_t cells = mxGetM(array) * mxGetN(array);
      (void)cells;
      mxDestroyArray(array);
    }
  }
  matClose(file);
  return 0;
}

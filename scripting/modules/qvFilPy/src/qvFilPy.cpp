// qvFilPy: saved frame files in the scripts' own buffers 2 to 9 of qvFilC,
// the file path of qvDatPy with the buffer as the first argument.
#include "frame_data/operations.h"

namespace {

using frame_data::Site;

constexpr frame::FrontedLibrary kFrameFileLibrary{"qvfilc.dll", true, frame_data::kFileNames,
                                                  frame_data::kFileEntryCount};
constexpr frame::ModuleSpec kSpec{"qvFilPy", &kFrameFileLibrary, 1};

PyMethodDef methods[] = {
#define QVFILPY_ENTRY(Name, Args, Doc, FilDoc) \
  TAVIK_FRAME_METHOD_ROW("Fil" #Name, FilDoc, (frame_data::Method<Site::Buffered, frame_data::k##Name>))
    TAVIK_FRAME_DATA_OPERATIONS(QVFILPY_ENTRY)
#undef QVFILPY_ENTRY
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

TAVIK_FRAME_MODULE(qvFilPy, methods, kSpec)

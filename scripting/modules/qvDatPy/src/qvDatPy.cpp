// qvDatPy: the scripts' frame data, whatever its source. A live source name
// ("active", "cal", "zoom") reads through the driver front, any other name is
// a saved frame file read through buffer 1 of qvFilC.
#include "frame_data/operations.h"

namespace {

using frame_data::Site;

constexpr frame::FrontedLibrary kLibraries[] = {
    {"qvdrvc.dll", true, frame_data::kDriverNames, frame_data::kDriverEntryCount},
    {"qvfilc.dll", true, frame_data::kFileNames, frame_data::kFileEntryCount},
};
constexpr frame::ModuleSpec kSpec{"qvDatPy", kLibraries, 2};

PyMethodDef methods[] = {
#define QVDATPY_ENTRY(Name, Args, Doc, FilDoc) \
  TAVIK_FRAME_METHOD_ROW(#Name, Doc, (frame_data::Method<Site::LiveOrFile, frame_data::k##Name>))
    TAVIK_FRAME_DATA_OPERATIONS(QVDATPY_ENTRY)
#undef QVDATPY_ENTRY
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

TAVIK_FRAME_MODULE(qvDatPy, methods, kSpec)

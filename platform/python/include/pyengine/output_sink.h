#pragma once

#include <functional>
#include <string>

#include "pyengine/ref.h"

namespace pyengine {

// Receives script output one line at a time (Latin-1, without the line end).
// It is called on whichever thread writes, with the interpreter lock held, so
// it must return quickly and must not wait for another thread.
using OutputSink = std::function<void(const std::string& line)>;

// A file-like object for sys.stdout or sys.stderr: write() collects text and
// hands every complete line to the sink; flush() hands over an unfinished
// line. Needs the interpreter lock.
Ref MakeOutputWriter(OutputSink sink);

}  // namespace pyengine

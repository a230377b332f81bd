#include "win/keystroke.h"

#include <memory>
#include <mutex>

namespace win {
namespace {

std::mutex sinkMutex;
// Shared, so that a sink replaced meanwhile stays alive for a running call.
std::shared_ptr<KeystrokeSink> installedSink;

}  // namespace

void SetKeystrokeSink(KeystrokeSink sink) {
  std::lock_guard lock(sinkMutex);
  installedSink = sink ? std::make_shared<KeystrokeSink>(std::move(sink)) : nullptr;
}

bool SendKeystroke(const Keystroke& keystroke) {
  std::shared_ptr<KeystrokeSink> sink;
  {
    std::lock_guard lock(sinkMutex);
    sink = installedSink;
  }
  return sink && (*sink)(keystroke);
}

}  // namespace win

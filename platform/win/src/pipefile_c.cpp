#include "win/pipefile_c.h"

#include <exception>
#include <memory>

#include "win/last_error.h"
#include "win/pipefile.h"

namespace {

win::Pipefile* AsChannel(void* channel) { return static_cast<win::Pipefile*>(channel); }

}  // namespace

extern "C" {

void* PipefileCreate(const char* channelName) {
  if (!channelName) return nullptr;
  try {
    auto channel = std::make_unique<win::Pipefile>(channelName);
    return channel->IsOpen() ? channel.release() : nullptr;
  } catch (const std::exception&) {
    win::SetLastError(win::ERROR_NO_SYSTEM_RESOURCES);
    return nullptr;
  }
}

void* PipefileAttach(const char* channelName) {
  if (!channelName) return nullptr;
  try {
    return win::Pipefile::Attach(channelName).release();
  } catch (const std::exception&) {
    win::SetLastError(win::ERROR_NO_SYSTEM_RESOURCES);
    return nullptr;
  }
}

int PipefileWrite(void* channel, const void* data, size_t length, size_t* written) {
  size_t count = 0;
  bool ok = channel && (data || length == 0) && AsChannel(channel)->Write(data, length, count);
  if (written) *written = count;
  return ok ? 1 : 0;
}

int PipefileRead(void* channel, void* buffer, size_t length, size_t* got) {
  size_t count = 0;
  int result = channel && (buffer || length == 0) ? AsChannel(channel)->Read(buffer, length, count)
                                                  : win::PIPEFILE_FAILED;
  if (got) *got = count;
  return result;
}

void PipefileAbort(void* channel) {
  if (channel) AsChannel(channel)->Abort();
}

void PipefileDiscard(void* channel) {
  if (channel) AsChannel(channel)->Discard();
}

void PipefileClose(void* channel) { delete AsChannel(channel); }

uint32_t PipefileLastError(void) { return win::GetLastError(); }
}

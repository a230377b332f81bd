#include "graphs/frame_update_rate.h"

#include "graphs/lux_bitmap.h"
#include "tavik/eng_format.h"
#include "win/clock.h"

namespace tavik::graphs {

void TLuxFrameUpdateRate::Reset() {
  timed_ = false;
  lastTime_ = 0;
  rateText_ = "---";
}

void TLuxFrameUpdateRate::SetFormat(int32_t ret) {
  int32_t format = ret & kLuxFormatMask;
  if (format != format_) Reset();
  format_ = format;
}

void TLuxFrameUpdateRate::Tick() {
  ++frames_;
  if (frames_ % 100 != 0) return;
  uint32_t now = win::timeGetTime();
  if (timed_) {
    uint32_t elapsed = now - lastTime_;  // the clock wraps; the difference does not
    if (elapsed > 0) rateText_ = FormatEng("0.#", 100.0L / (elapsed / 1000.0L));
  }
  lastTime_ = now;
  timed_ = true;
}

}  // namespace tavik::graphs

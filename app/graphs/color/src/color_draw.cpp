// TTavikColor: fetching frames into rows of palette indexes, Draw, Roll,
// Block, RedrawArea, the trigger strip and showing the image through the own
// palette.

#include <algorithm>
#include <cstring>

#include "graphs/canvas_state_guard.h"
#include "graphs/pixel_copy.h"
#include "graphs/tavik_color.h"
#include "tavik/text_helpers.h"

namespace tavik::graphs {
namespace {

// Integer division that rounds towards minus infinity, where C++ rounds towards zero. FloorDiv(-1,
// 4) is -1 rather than 0, so the block arithmetic in FetchFrame stays regular for frames on both
// sides of frame 0. b must not be 0.
int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Moves the lines first .. first + count - 1 of an image by dy lines (drawn
// onto itself); lines that would leave the image are dropped.
void MoveLines(QImage& image, int first, int count, int dy) {
  if (image.isNull() || dy == 0) return;
  const int h = image.height();
  const qsizetype bytes = image.bytesPerLine();
  auto move = [&](int y) {
    int to = y + dy;
    if (y < 0 || y >= h || to < 0 || to >= h) return;
    std::memcpy(image.scanLine(to), image.constScanLine(y), size_t(bytes));
  };
  // The copy order follows the direction, because source and target lines overlap. Moving up
  // starts at the top line and moving down at the bottom line, so each line is read before another
  // one is copied over it.
  if (dy < 0)
    for (int y = first; y < first + count; ++y) move(y);
  else
    for (int y = first + count - 1; y >= first; --y) move(y);
}

// Serves both kinds of image: an Indexed8 image takes value8 and value32 is ignored, while the
// others are filled with value32 as 32-bit pixels. Lines outside the image are cut off, so callers
// may pass a row that is partly or wholly out of view.
void FillLines(QImage& image, int first, int count, uint value32, uchar value8) {
  const int h = image.height();
  for (int y = std::max(0, first); y < std::min(h, first + count); ++y) {
    if (image.format() == QImage::Format_Indexed8)
      std::memset(image.scanLine(y), value8, size_t(image.width()));
    else
      std::fill_n(reinterpret_cast<QRgb*>(image.scanLine(y)), image.width(), value32);
  }
}

}  // namespace

QRgb TTavikColor::StripColor() const { return ui::ToQColor(Color()).rgb(); }
QRgb TTavikColor::StripFontColor() const { return ui::ToQColor(Font().color).rgb(); }

int32_t TTavikColor::DataToC(double value) const {
  return graphs::DataToC({header_.yStart, header_.yScale, SameText(header_.yUnit, "deg")}, value);
}

// The indexes in imageBitmap_ stay as they are; only their colours change, so the picture and the
// colour bar are rendered again without fetching a frame.
void TTavikColor::RebuildPalette() {
  PaletteView view;
  view.range = {header_.yStart, header_.yScale, SameText(header_.yUnit, "deg")};
  view.areaYStart = view_.areaYStart;
  view.areaYScale = view_.areaYScale;
  view.monochrome = monochrome_;
  view.whiteBackground = whiteBackground_;
  ownPalette_ = BuildPalette(view);
  ShowAll();
  ShowColorBar();
}

bool TTavikColor::BlockLinesVisible() const {
  // Computed in 64 bits so that large settings can't overflow. With zGap_ 2 and zScale 20 the
  // limit is 200, so separators appear from a block size of 100 on.
  return int64_t(zGap_) * header_.blockSize >= int64_t(view_.zScale) * 10;
}

// The fetch works on the shared buffers dataMin_, dataMax_ and mask_, so a frame has to be
// composed or written to its row before the next one is fetched.
int TTavikColor::FetchFrame(int32_t r, int32_t z, int c0, int c1, int32_t minMax) {
  PointFetch fetch;
  fetch.z = DataFrame(z);
  fetch.p0 = c0;
  fetch.p1 = c1;
  fetch.minMax = minMax;
  fetch.pointNum = PlotWidth();
  fetch.points = Points();
  fetch.dataMin = dataMin_;
  fetch.dataMax = dataMax_;
  fetch.mask = mask_;
  double timeStamp = 0;
  int ret = DoGetPointsWithMask(fetch, timeStamp);
  // The newest frame of a block starts it: its newer neighbour row lies in
  // the block before.
  const int64_t b = header_.blockSize;
  // Compares ages, counted as -z. With blocks of 4 and z = -4, the block starts at age 4; if the
  // row below shows age 3, it belongs to a newer block and bit 2 is set. For z = -5 with age 4
  // below, the bit stays clear. Using the neighbour row instead of z % b also works when rows skip
  // frames. A negative r turns the test off.
  if (r >= 0 && b > 0 && -int64_t(ZpToZn(r - 1)) < b * FloorDiv(-int64_t(z), b)) ret |= 2;
  return ret;
}

// line points to column 0 of the row, not to c0; values, mask and output are all offset by c0
// alike.
void TTavikColor::ComposeColumns(int c0, int c1, uint8_t* line) const {
  const ValueRange range{header_.yStart, header_.yScale, SameText(header_.yUnit, "deg")};
  const auto& values = compressionMin_ ? dataMin_ : dataMax_;
  MapValues(range, values.data() + c0, mask_.data() + c0, c1 - c0 + 1, line + c0);
}

void TTavikColor::WriteTriggerLines(int bottomLine, int ret) {
  FillLines(triggerBitmap_, bottomLine - zGap_ + 1, zGap_, (ret & 16) ? StripFontColor() : StripColor(), 0);
}

void TTavikColor::WriteRow(int32_t r, int ret, int c0, int c1) {
  const int w = PlotWidth(), h = imageBitmap_.height();
  // The limit of h + 1 keeps the product within int; rows that far up get a negative bottom and
  // fall outside the image.
  const int bottom = h - int(std::min<int64_t>(int64_t(r) * zGap_, h + 1)) - 1;
  c0 = std::max(c0, 0);
  c1 = std::min(c1, w - 1);
  if (ret & 1) {
    // A frame without data blanks the full width, even when only columns c0 to c1 were asked for.
    FillLines(imageBitmap_, bottom - zGap_ + 1, zGap_, 0, kBackgroundIndex);
  } else {
    const bool separator = BlockLinesVisible() && (ret & 2);
    if (c0 <= c1) ComposeColumns(c0, c1, rowBuffer_.data());
    for (int k = 0; k < zGap_; ++k) {
      const int y = bottom - k;
      if (y < 0 || y >= h) continue;
      uchar* line = imageBitmap_.scanLine(y);
      // The separator replaces the lowest line of the row, next to the newer block, and runs
      // across the full width even for a partial column range.
      if (k == 0 && separator)
        std::memset(line, kBackgroundIndex, size_t(w));
      else if (c0 <= c1)
        std::memcpy(line + c0, rowBuffer_.data() + c0, size_t(c1 - c0 + 1));
    }
  }
  WriteTriggerLines(bottom, ret);
}

// Rows that are skipped or lie past the oldest frame keep what the image held. Callers that need
// them blank must clear them first.
bool TTavikColor::FetchRows(int32_t first, int32_t last) {
  bool hiddenBlockStart = false;
  const int w = PlotWidth();
  const int64_t oldest = 1 - int64_t(header_.zNum);
  for (int32_t r = first; r <= last; ++r) {
    const int32_t z = ZpToZn(r);
    // Each z spans multiFrames data frames. With zNum 10, multiFrames 2 and multiAddr 1, z = -4
    // gives frame -9, the oldest one present, and z = -5 gives -11, which ends the loop.
    const int64_t frame = int64_t(header_.multiFrames) * z - header_.multiAddr;
    if (frame >= 1) continue;
    if (frame < oldest) break;
    const int ret = FetchFrame(r, z, 0, w - 1);
    WriteRow(r, ret, 0, w - 1);
    if ((ret & 2) && !BlockLinesVisible()) hiddenBlockStart = true;
  }
  return hiddenBlockStart;
}

// Without clear the freed lines keep their old pixels, and the caller has to write them.
void TTavikColor::ScrollImages(int dy, bool clear) {
  const int h = imageBitmap_.height();
  MoveLines(imageBitmap_, 0, h, dy);
  MoveLines(triggerBitmap_, 0, triggerBitmap_.height(), dy);
  if (!clear) return;
  const int freed = std::min(std::abs(dy), h);
  const int first = dy < 0 ? h - freed : 0;
  FillLines(imageBitmap_, first, freed, 0, kBackgroundIndex);
  FillLines(triggerBitmap_, first, freed, StripColor(), 0);
}

void TTavikColor::FillImages() {
  imageBitmap_.fill(kBackgroundIndex);
  triggerBitmap_.fill(StripColor());
}

// Rendering starts from the indexes, so it removes whatever the draw handler left in marked_. An
// empty rect therefore only cleans up those places.
void TTavikColor::ShowRect(const QRect& rect) {
  if (showBitmap_.isNull()) return;
  // What the draw handler drew over last time is rendered again too.
  StaleAreas areas;
  areas.Add(rect.intersected(imageBitmap_.rect()));
  areas.Add(marked_);
  marked_.Clear();
  const ColorPalette palette = ownPalette_;
  const qsizetype fromLine = imageBitmap_.bytesPerLine(), toLine = showBitmap_.bytesPerLine();
  const uchar* indexBits = imageBitmap_.constBits();
  uchar* shownBits = showBitmap_.bits();
  QImage* shown = paintBoxGraph_->Canvas().Image();
  for (const QRect& area : areas.Rects()) {
    // Each line goes on to the screen's picture while it is still in the
    // cache, rather than in a second pass over the whole area.
    const QRect copied = shown ? area.intersected(shown->rect()).intersected(showBitmap_.rect()) : QRect();
    const int left = area.left(), width = area.width();
    for (int y = area.top(); y <= area.bottom(); ++y) {
      const uchar* from = indexBits + y * fromLine + left;
      QRgb* to = reinterpret_cast<QRgb*>(shownBits + y * toLine) + left;
      for (int x = 0; x < width; ++x) to[x] = palette[from[x]];
      // Without a screen picture, or without overlap, copied is a null rectangle with top 0 and
      // bottom -1, so this test fails for every line.
      if (y >= copied.top() && y <= copied.bottom())
        std::memcpy(shown->scanLine(y) + qsizetype(copied.left()) * 4, to + (copied.left() - left),
                    size_t(copied.width()) * 4);
    }
  }
  if (!shown) return;
  for (const QRect& area : areas.Rects()) paintBoxGraph_->Refresh(area);
}

void TTavikColor::FireDrawEvent() {
  if (!OnDraw) return;
  // Drops areas touched earlier, so that the second call reports just what this handler run drew.
  showCanvas_.TakeTouched();
  {
    CanvasStateGuard guard(showCanvas_);
    OnDraw(*this, showCanvas_, Points());
  }
  const QRect touched = showCanvas_.TakeTouched();
  if (touched.isEmpty()) return;
  // Remembered for the next ShowRect, which renders these places again from the indexes. The
  // handler's drawing never enters imageBitmap_.
  marked_.Add(touched);
  if (QImage* shown = paintBoxGraph_->Canvas().Image()) {
    CopyPixels(*shown, showBitmap_, touched);
    paintBoxGraph_->Refresh(touched);
  }
}

void TTavikColor::ShowTrigger() {
  QImage* shown = paintBoxTrigger_->Canvas().Image();
  if (!shown) return;
  CopyPixels(*shown, triggerBitmap_, triggerBitmap_.rect());
  paintBoxTrigger_->Refresh();
}

void TTavikColor::FireBlockWarning(const std::string& msg) {
  if (OnBlockWarningMessage) OnBlockWarningMessage(*this, msg);
}

void TTavikColor::InvertTrigger() {
  const QRgb strip = StripColor(), font = StripFontColor();
  for (int y = 0; y < triggerBitmap_.height(); ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(triggerBitmap_.scanLine(y));
    // The first pixel stands for the whole line, since the strip is filled in full lines. The
    // alpha byte is forced on both sides because it carries no meaning in an RGB32 image. Only the
    // bitmap changes here; ShowTrigger brings it to the screen.
    const QRgb color = (line[0] | 0xff000000u) == (strip | 0xff000000u) ? font : strip;
    std::fill_n(line, triggerBitmap_.width(), color);
  }
}

// Compares the view with the snapshot of the last drawing to fetch as few rows as possible: all
// rows after a change of scale or columns, only the uncovered ones after a move in Z, none when
// nothing changed.
void TTavikColor::Draw() {
  if (DrawingHeld()) return;
  ReasonScope reason(*this, REASON_Z);
  header_.zNum = StrToIntDef(ReadHeader(1, "ZNum"), 0);
  if (header_.xNum == 0 || header_.zNum == 0 || imageBitmap_.isNull()) {
    FillImages();
    ShowAll();
    ShowTrigger();
    return;
  }
  const int32_t top = TopRow();
  int32_t first = 0, last = top;
  const ColorView& old = snapshot_;
  const bool columnsMoved = view_.areaFirst != old.areaFirst;
  if (view_.areaCount != old.areaCount || view_.zScale != old.zScale ||
      view_.areaYScale != old.areaYScale || view_.areaYStart != old.areaYStart) {
    FillImages();
  } else if (!columnsMoved && view_.zStart == old.zStart) {
    first = 0;
    last = -1;  // nothing to fetch: the kept image is shown again
  } else if (view_.zStart > old.zStart) {
    // e is the row where the old bottom frame lies now. With e = 3 the image moves up three rows
    // and rows 0 to 2 are fetched.
    const int32_t e = ZnToZp(old.zStart);
    // A move of less than one row returns before TakeSnapshot, so the old zStart stays the
    // reference and small moves add up until they fill a row.
    if (e <= 0) return;
    ScrollImages(-int(std::min<int64_t>(int64_t(e) * zGap_, imageBitmap_.height())), true);
    last = e - 1;
  } else if (view_.zStart < old.zStart) {
    const int32_t p = ZnToZpOld(view_.zStart);
    if (p <= 0) return;
    ScrollImages(int(std::min<int64_t>(int64_t(p) * zGap_, imageBitmap_.height())), true);
    first = top - p + 1;
    // The top row may be cut by the image edge, and after the move its missing lines would show.
    // With height 100, zGap_ 8 and p = 3, top is 12 and only 4 of its lines fit; that row lands on
    // row 9, so first goes from 10 to 9.
    if (zGap_ > 1 && first > 0) --first;
  }
  // Moved columns make every kept row stale as well.
  if (columnsMoved) first = 0, last = top;
  first = std::max(first, 0);
  last = std::min(last, top);
  // Must be set before FetchRows, which uses it to place each row's frame within the data.
  header_.multiAddr = HeaderMultiAddr();
  const bool warn = first <= last && FetchRows(first, last);
  // With nothing fetched only what the draw handler drew over is shown anew.
  ShowRect(first <= last ? imageBitmap_.rect() : QRect());
  // Has to follow ShowRect, which has just wiped the handler's earlier drawing.
  FireDrawEvent();
  ShowTrigger();
  peaks_.MarkStale();
  DrawMarker();
  TakeSnapshot();
  if (warn) FireBlockWarning(kBlockWarning);
  lastMultiAddr_ = header_.multiAddr;
}

void TTavikColor::Roll() {
  if (header_.xNum == 0 || imageBitmap_.isNull()) return;
  ReasonScope reason(*this, REASON_ROLL);
  const int32_t zNum = StrToIntDef(ReadHeader(1, "ZNum"), 0);
  if (zNum > 0) WriteZRanges(zNum, true);
  const int h = imageBitmap_.height(), w = PlotWidth();
  const int64_t blockLines = int64_t(header_.blockSize) * zGap_;
  int c0 = 0, c1 = w - 1;
  int32_t multiAddr = 0, updatePosition = lastUpdatePosition_;
  const bool partial = header_.multiFrames == 1 && SameText(header_.partialUpdate, "On");
  if (!partial) {
    // subFrames_ must have at least one entry here; the clamp keeps the address valid as an index
    // into it.
    multiAddr = std::clamp(HeaderMultiAddr(), 0, int32_t(subFrames_.size()) - 1);
    if (lastMultiAddr_ < 0) {
      // The first roll of a block makes room for it.
      if (header_.blockSize == 0) {
        ScrollImages(-zGap_, false);
      } else {
        const int lines = int(std::min<int64_t>(std::max<int64_t>(blockLines, 0), h));
        ScrollImages(-lines, false);
        // The extra line is the lowest line of the row above the new block, which becomes the
        // separator.
        const int cleared = lines + (BlockLinesVisible() ? 1 : 0);
        FillLines(imageBitmap_, h - cleared, cleared, 0, kBackgroundIndex);
        FillLines(triggerBitmap_, h - cleared, cleared, StripColor(), 0);
      }
      ShowAll();
    }
    // Sub-frames passed over since the last roll are drawn too: after 1, address 3 covers
    // sub-frames 2 and 3. A repeated or lower address starts again at sub-frame 0.
    const bool after = lastMultiAddr_ >= 0 && lastMultiAddr_ < multiAddr;
    c0 = after ? subFrames_[size_t(lastMultiAddr_) + 1].first : subFrames_[0].first;
    c1 = subFrames_[size_t(multiAddr)].second;
    // When two sub-frames share a pixel column, it is left to the later one: if one ends at column
    // 50 and the next starts there, c1 becomes 49.
    if (size_t(multiAddr) + 1 < subFrames_.size() && c1 > 0 &&
        subFrames_[size_t(multiAddr) + 1].first == c1)
      --c1;
  } else {
    updatePosition = StrToIntDef(ReadHeader(1, "UpdatePosition"), header_.xNum - 1);
    if (updatePosition < 0) return;
    PlotCoordinates c = Coords();
    c0 = lastUpdatePosition_ < 0 || lastUpdatePosition_ >= updatePosition
             ? c.XnToXpFree(0)
             : c.XnToXpFree(lastUpdatePosition_ + 1);
    // A point wider than a pixel reaches to the column before its successor: at columns 50 and 55,
    // c1 is 54. If both fall on column 50, the line below leaves that column to the next update.
    c1 = std::max(c.XnToXpFree(updatePosition), c.XnToXpFree(updatePosition + 1) - 1);
    if (updatePosition + 1 <= header_.xNum - 1 && c1 > 0 && c.XnToXpFree(updatePosition + 1) == c1)
      --c1;
  }
  header_.multiAddr = multiAddr;
  c0 = std::clamp(c0, 0, std::max(0, w - 1));
  c1 = std::min(c1, w - 1);
  const int ret = FetchFrame(-1, 0, c0, c1);
  // A new row begins when this sub-frame was drawn already.
  const bool newRow = lastMultiAddr_ >= 0 && lastMultiAddr_ >= multiAddr;
  QRect changed(0, h - zGap_, w, zGap_);
  if (newRow) {
    if (header_.blockSize != 0 && blockLines < h) {
      MoveLines(imageBitmap_, int(h - blockLines), int(blockLines), -zGap_);
      MoveLines(triggerBitmap_, int(h - blockLines), int(blockLines), -zGap_);
      changed = QRect(0, int(h - blockLines - zGap_), w, int(blockLines + zGap_));
    } else {
      ScrollImages(-zGap_, false);
      changed = imageBitmap_.rect();
    }
  }
  if (c0 <= c1) ComposeColumns(c0, c1, rowBuffer_.data());
  for (int y = std::max(0, h - zGap_); y < h && c0 <= c1; ++y)
    std::memcpy(imageBitmap_.scanLine(y) + c0, rowBuffer_.data() + c0, size_t(c1 - c0 + 1));
  WriteTriggerLines(h - 1, ret);
  ShowRect(changed);
  ShowTrigger();
  peaks_.MarkStale();
  DrawMarker();
  lastMultiAddr_ = multiAddr;
  lastUpdatePosition_ = updatePosition;
}

void TTavikColor::Block() {
  if (header_.xNum == 0 || header_.blockSize == 0 || imageBitmap_.isNull()) return;
  ReasonScope reason(*this, REASON_BLOCK);
  header_.zNum = StrToIntDef(ReadHeader(1, "ZNum"), 0);
  if (header_.zNum > 0) WriteZRanges(header_.zNum, true);
  header_.multiAddr = HeaderMultiAddr();
  const int h = imageBitmap_.height();
  int32_t rows = header_.blockSize;
  // Rounds up so that a row cut by the top edge is still fetched: height 100 with zGap_ 8 gives 13
  // rows.
  if (int64_t(rows) * zGap_ > h) rows = (h + zGap_ - 1) / zGap_;
  ScrollImages(-rows * zGap_, false);
  FetchRows(0, rows - 1);
  ShowAll();
  ShowTrigger();
  peaks_.MarkStale();
  DrawMarker();
  lastMultiAddr_ = header_.multiAddr;
}

void TTavikColor::Redraw() {
  // An empty snapshot has areaCount 0, so Draw sees a changed view and fetches everything. If
  // drawing is held, the snapshot stays empty and the next Draw does so.
  snapshot_ = ColorView{};
  Draw();
}

void TTavikColor::RedrawArea(int z0, int z1, int firstIndex, int lastIndex) {
  if (header_.xNum == 0 || imageBitmap_.isNull() || lastIndex < firstIndex) return;
  header_.zNum = StrToIntDef(ReadHeader(1, "ZNum"), 0);
  if (header_.zNum == 0) return;
  const int w = PlotWidth();
  const int32_t top = TopRow();
  // Older frames have smaller z and lie higher up, so the smaller of z0 and z1 gives the upper
  // row. The two may come in either order.
  const int32_t high = std::clamp(ZnToZp(std::min(z0, z1)), 0, top);
  const int32_t low = std::clamp(ZnToZp(std::max(z0, z1)), 0, top);
  PlotCoordinates c = Coords();
  int c0 = c.XnToXpFree(firstIndex);
  int c1 = std::max(c.XnToXpFree(lastIndex), c.XnToXpFree(lastIndex + 1) - 1);
  if (lastIndex + 1 <= header_.xNum - 1 && c1 > 0 && c.XnToXpFree(lastIndex + 1) == c1) --c1;
  c0 = std::clamp(c0, 0, w - 1);
  c1 = std::clamp(c1, 0, w - 1);
  header_.multiAddr = HeaderMultiAddr();
  // Every row between the two frames is fetched again for these columns.
  for (int32_t r = low; r <= high; ++r) {
    const int32_t z = ZpToZn(r);
    const int64_t frame = int64_t(header_.multiFrames) * z - header_.multiAddr;
    if (frame >= 1 || frame < 1 - int64_t(header_.zNum)) continue;
    WriteRow(r, FetchFrame(r, z, c0, c1), c0, c1);
  }
  const int h = imageBitmap_.height();
  const int yTop = int(std::max<int64_t>(0, h - (int64_t(high) + 1) * zGap_));
  const int yBottom = int(std::min<int64_t>(h - 1, h - int64_t(low) * zGap_ - 1));
  ShowRect(QRect(QPoint(c0, yTop), QPoint(c1, yBottom)));
  FireDrawEvent();
  peaks_.MarkStale();
  DrawMarker();
}

}  // namespace tavik::graphs

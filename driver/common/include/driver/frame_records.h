#pragma once

#include <cstdint>
#include <string_view>

#include "driver/frame_format.h"
#include "driver/run_state.h"

namespace driver {

// The frames one data request reads, frame n = 0 the newest: their count,
// geometry and scaling, and one current frame at a time. The card's
// acquisition memory and a saved frame file both serve the readers below.
class FrameRecords {
 public:
  static constexpr uint32_t kStatusInvalid = 0x01;

  virtual ~FrameRecords() = default;

  // Samples a frame, 0 .. kFftPoints.
  virtual int32_t Points() const = 0;
  virtual double FramePeriod() const = 0;
  virtual double FrameLength() const = 0;
  virtual SampleScaling Scaling() const = 0;
  // Whether frame n exists: the frames are 0 .. count - 1.
  virtual bool InRange(int32_t n) const = 0;
  // Makes frame n current; nothing is read when it is current already.
  virtual void Load(int32_t n) = 0;
  virtual const FrameAttr& Attr() const = 0;
  // Sample i (0 .. Points() - 1) of the current frame.
  virtual uint32_t Sample(int32_t i) const = 0;
  // The power extremes of the whole frame n from a table kept beside the
  // frames; null when the source has none.
  virtual const FrameMinMax* Extremes(int32_t /*n*/) const { return nullptr; }
  // Whether results carry the current frame's status flags and time stamp
  // (live data); else they give 0.
  virtual bool Live() const = 0;
  // The time of the current frame relative to the newest one, seconds.
  virtual double TimeStamp() const = 0;
};

// The frame n = -Z of an interface frame number Z; Z = INT32_MIN, whose
// negation does not fit, gives INT32_MAX, a frame beyond every record.
constexpr int32_t FrameOfNumber(int32_t z) { return z == INT32_MIN ? INT32_MAX : -z; }

// The status flags of a live frame's attributes: 0x02 end of block, 0x08
// over-range, 0x10 after the trigger.
uint32_t LiveFlags(const FrameAttr& attr);
// Those flags and 0x20, 0x40, 0x80, 0x100 for the words at 2, 4, 6 and 8.
uint32_t FrameHeaderFlags(const FrameAttr& attr, bool live);

// The letter's quantity of every sample of frame n (Points() values, the
// fill value when the frame is missing or fails the letter's test).
uint32_t ReadFrameData(FrameRecords& r, std::string_view formatName, int32_t n, double* data,
                       double& timeStamp);
// Display points p0 .. p1 (Points gives each point's first sample) of the
// record that starts at frame n and runs on into newer frames. A record that
// starts at a frame that does not exist has no valid sample; the searches
// below read only the samples of the record's frames, so their cost follows
// the frames, never the bounds asked for.
uint32_t ReadPointsWithMask(FrameRecords& r, std::string_view formatName, int32_t n, int32_t p0, int32_t p1,
                            int32_t minMax, int32_t pointNum, const int32_t* points, double* dataMin,
                            double* dataMax, int32_t* mask, double& timeStamp);
// Samples Points[p0] + (i - p0) of the record as display points i.
uint32_t ReadTimePointsWithMask(FrameRecords& r, std::string_view formatName, int32_t n, int32_t p0, int32_t p1,
                                int32_t pointNum, const int32_t* points, double* dataMin, double* dataMax,
                                int32_t* mask, double& timeStamp);
void FindMinMax(FrameRecords& r, std::string_view formatName, int32_t n, int32_t n0, int32_t n1, int32_t& nMin,
                int32_t& nMax, double& min, double& max);
void FindEdge(FrameRecords& r, std::string_view formatName, int32_t n, int32_t n0, int32_t n1, int32_t fall,
              double threshold, int32_t& nEdge, double& edge);
void FindPeaks(FrameRecords& r, std::string_view formatName, int32_t n, int32_t n0, int32_t n1,
               int32_t separation, int32_t peakNum, int32_t* nPeaks, double* peaks);

}  // namespace driver

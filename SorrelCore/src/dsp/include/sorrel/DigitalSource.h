#pragma once

#include "sorrel/SorrelApi.h"
#include "sorrel/VecCplx32.h"

namespace Sorrel {

class UnitTestRecorder;

// A narrower, decimated block centred on a requested frequency: the center
// is shifted to zero frequency and the block runs through the half-band
// chain that DigitalZoom uses. With it the length arithmetic for planning
// acquisitions: output rate and length, the input length for a wanted
// output length, the filter pre-charge and the widest span a rate carries.
//
// In place: Apply may be given one vector as out and source (the source is
// read into the object's own buffer first). One thread at a time per object.
class SORREL_API DigitalSource {
 public:
  DigitalSource();
  DigitalSource(const DigitalSource& other);
  DigitalSource& operator=(const DigitalSource& other);
  virtual ~DigitalSource();

  void SetSource(double center, double span, double fs);
  // Plans the chain and returns the filter length: the source samples the
  // filter transients consume.
  int SetParameters(double center, double span);
  void GetOutputParameters(double& outFs, int& outLength, int inLength) const;
  double GetSampFreq() const { return m_outFs; }
  double GetMaxSpanLimit(double rate) const;
  int GetRequiredOrigDataLen(int outLength) const;
  int GetPreChargeTime() const;  // half the filter length: the delay to the first output
  void Apply(VecCplx32& out, const VecCplx32& source);

  static bool UnitTest(UnitTestRecorder& recorder);

  int GetStageCount() const { return m_stages; }
  bool HasFinalStage() const { return m_finalStage; }

  static const int halfBandFilterTaps;
  static const float halfBandFilterCoefs[20];
  static const int halfBandLastFilterTaps;
  static const float halfBandLastFilterCoefs[29];

 private:
  double m_sourceCenter;
  double m_sourceSpan;
  double m_sourceFs;
  double m_center;
  double m_span;
  int m_filterLength;
  int m_stages;
  double m_outFs;
  bool m_finalStage;
  VecCplx32 m_bufferA;
  VecCplx32 m_bufferB;
};

}  // namespace Sorrel

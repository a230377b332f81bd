// The built-in self test of ACLRMultiAcq: the power of a 300 kHz channel in
// three slices of the reference I/Q record.

#include "ACLRRecord.h"
#include "sorrel/ACLRMultiAcq.h"
#include "sorrel/MathUtils.h"
#include "sorrel/UnitTestRecorder.h"

#include <cmath>
#include <vector>

namespace Sorrel {

bool ACLRMultiAcq::UnitTest(UnitTestRecorder& recorder) {
  constexpr const char* kClass = "ACLR Multiple Acq";
  constexpr const char* kCase = "Power Computation";
  VecCplx32 record;
  const bool read = ReadACLRRecord(record);

  for (float f : {0.0f, 0.325f, 0.33f, 0.5f, 0.67f, 0.675f, 1.0f}) RRCFreqResponse(f, 1.0f, 0.35f);

  ACLRMultiAcq m;
  VecReal32 centers;
  int length = 0, points = 0;
  float width = 0;
  m.Init(centers, length, width, points, ROOT_NYQUIST, 300000, 0.3f, 300000, 1.25e-6f, 1000, 150000, 2, 1000, 50);
  // Three blocks of the record are used; a shorter record fails the case
  // instead of being read past its end.
  if (!read || record.GetSize() < 3 * length) {
    recorder.AddTestRecord(kClass, kCase, false);
    return true;
  }
  std::vector<VecCplx32> blocks(m.nofSlices);
  std::vector<VecReal32> spectra(m.nofSlices);
  const auto add = [&](int k) {
    for (VecCplx32& block : blocks) MathUtils::Copy(block, length, record, k * length);
    m.AddData(blocks.data());
  };
  add(0);
  m.GetPower(spectra.data());
  add(1);
  const float power = m.GetPower(spectra.data());
  recorder.AddTestRecord(kClass, kCase, std::fabs(power - 2.13771e-5f) < 9e-6f);
  add(2);
  const std::vector<VecCplx32> noise(m.nofSlices, record);
  m.SetNoiseVector(noise.data());
  m.GetPower(spectra.data());
  return true;
}

}  // namespace Sorrel

/*
 * Stores complex samples in a MAT-file as four variables: a zoom vector, the centre frequency, the
 * sample spacing and the samples themselves. MatFileWriter does the storage, and Close passes on
 * its exception when closing fails.
 */
#include "sorrel/VSAFileWriter.h"

#include "SelfTestFile.h"
#include "sorrel/UnitTestRecorder.h"
#include "sorrel/VecCplx32.h"

#include <cmath>
#include <numbers>

namespace Sorrel {

VSAFileWriter::VSAFileWriter(const char* path) : m_writer(path), m_zoom(1) {}

VSAFileWriter::~VSAFileWriter() = default;

void VSAFileWriter::WriteFile(double centerFrequency, double samplingRate, const VecCplx32& samples) {
  m_zoom.Resize(1);
  m_zoom[0] = 1;
  m_writer.WriteVector("InputZoom", m_zoom);
  m_writer.WriteScalar("InputCenter", centerFrequency);
  // The file holds the spacing, not the rate: 1e8 samples per second gives 1e-8. A rate of zero is
  // not caught here.
  m_writer.WriteScalar("XDelta", 1.0 / samplingRate);
  m_writer.WriteVector("Y", samples);
}

void VSAFileWriter::Close() { m_writer.Close(); }

bool VSAFileWriter::UnitTest(UnitTestRecorder& recorder) {
  const bool passed = RunFileSelfTest("test89600.mat", [](const char* path) {
    constexpr int kSamples = 10000;
    VecCplx32 tone(kSamples);
    for (int n = 0; n < kSamples; ++n) {
      // The angle grows by pi/8 per sample, so the tone repeats every 16 samples, which is 6.25
      // MHz at the rate of 1e8 used below.
      const double angle = std::numbers::pi * n / 8;
      tone[n] = Cplx32{static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle))};
    }
    VSAFileWriter writer(path);
    writer.WriteFile(1e9, 1e8, tone);
    writer.Close();
  });
  recorder.AddTestRecord("VSAFileWriter", "Write", passed);
  return passed;
}

}  // namespace Sorrel

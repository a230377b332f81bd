// The built-in self tests of the audio-demodulation set-up.

#include "sorrel/AudioDemodSupport.h"
#include "sorrel/UnitTestRecorder.h"

#include <cmath>

namespace Sorrel {

namespace {

constexpr const char* kClass = "AudioDemodSupport";

// What one set-up must give.
struct Expected {
  long long decimation;
  double decimatedRate;
  float ifBandwidth;
  float audioBandwidth;
  int upsamplingRatio;
  double samplingFrequency0;
  float cutoff;
  int ifWordBits;  // 18 or 32: the width the IF words were quantised to
};

// The IF words are two's complement modulo 2^bits: words of 18 bits all lie
// below 2^18, while 32-bit words of the same taps reach far beyond.
bool WordsFit(const VecUInt32& words, int bits) {
  for (int i = 0; i < words.GetSize(); ++i) {
    if (words[i] >= (1u << bits)) return false;
  }
  return true;
}

bool Check(UnitTestRecorder& recorder, const char* name, const AudioDemodSupport& s, const Expected& e) {
  long long decimation = 0;
  float decimatedRate = 0, audioBandwidth = 0;
  int ratio = 0;
  double fs0 = 0;
  s.GetIFDecimationFactor(decimation, decimatedRate);
  s.GetActualAudioBW(audioBandwidth);
  s.GetActualUpsamplingRatio(ratio);
  s.GetActualSamplingFrequency0(fs0);
  AudioDemodSupport copy(s);
  VecUInt32 words;
  float gain = 0;
  copy.GetIFFilterVector(words, gain);
  const bool ok = decimation == e.decimation && decimatedRate == static_cast<float>(e.decimatedRate) &&
                  s.GetActualIFBW() == e.ifBandwidth && audioBandwidth == e.audioBandwidth &&
                  ratio == e.upsamplingRatio && fs0 == e.samplingFrequency0 && s.GetFilter0Cutoff() == e.cutoff &&
                  words.GetSize() == 40 && WordsFit(words, 18) == (e.ifWordBits == 18);
  recorder.AddTestRecord(kClass, name, ok);
  return ok;
}

}  // namespace

bool AudioDemodSupport::testNB_FM_Typcial(UnitTestRecorder& recorder) {
  AudioDemodSupport s;
  s.SetParameters(AUDIO_MODULATION_FM, ACQ_BOARD_NARROWBAND, 5e7, 0, 150000, 0, true, 50000, false, 0, false, 0);
  return Check(recorder, "testNB_FM_Typcial", s, {32, 1562500, 150000, 5000, 1, 1562500, 43945.3125f, 18});
}

bool AudioDemodSupport::testWB_FM_ManualAudioBW(UnitTestRecorder& recorder) {
  AudioDemodSupport s;
  s.SetParameters(AUDIO_MODULATION_FM, ACQ_BOARD_WIDEBAND, 1.5e8, 0, 50000, 0, 128, 18, 32, true, 5000, false, 0,
                  false, 0);
  return Check(recorder, "testWB_FM_ManualAudioBW", s, {256, 585937.5, 50000, 5000, 1, 585937.5, 43945.3125f, 32});
}

bool AudioDemodSupport::testWB_FM_AutoAudioBW(UnitTestRecorder& recorder) {
  AudioDemodSupport s;
  s.SetParameters(AUDIO_MODULATION_FM, ACQ_BOARD_WIDEBAND, 1.5e8, 0, 10000, 0, false, 0, false, 0, false, 0);
  return Check(recorder, "testWB_FM_AutoAudioBW", s, {1024, 146484.375, 10000, 300, 2, 292968.75, 36621.09375f, 18});
}

bool AudioDemodSupport::testNB_FM_ManualAudioBW(UnitTestRecorder& recorder) {
  AudioDemodSupport s;
  s.SetParameters(AUDIO_MODULATION_FM, ACQ_BOARD_NARROWBAND, 5e7, 0, 3000, 0, true, 2000, false, 0, false, 0);
  return Check(recorder, "testNB_FM_ManualAudioBW", s, {1024, 48828.125, 3000, 2000, 2, 97656.25, 12207.03125f, 18});
}

bool AudioDemodSupport::testNCOPhaseInc(UnitTestRecorder& recorder) {
  AudioDemodSupport s;
  int down = 0, up = 0;
  s.SetParameters(AUDIO_MODULATION_FM, ACQ_BOARD_WIDEBAND, 1.5e8, 3.75e7, 50000, 0, true, 5000, false, 0, false, 0);
  s.GetPhaseIncForNCO(down);
  s.SetParameters(AUDIO_MODULATION_FM, ACQ_BOARD_WIDEBAND, 1.5e8, -3.75e7, 50000, 0, true, 5000, false, 0, false, 0);
  s.GetPhaseIncForNCO(up);
  const bool ok = down == -1073741824 && up == 1073741824;
  recorder.AddTestRecord(kClass, "testNCOPhaseInc", ok);
  return ok;
}

bool AudioDemodSupport::UnitTest(UnitTestRecorder& recorder) {
  bool ok = testNB_FM_Typcial(recorder);
  ok = testWB_FM_ManualAudioBW(recorder) && ok;
  ok = testWB_FM_AutoAudioBW(recorder) && ok;
  ok = testNB_FM_ManualAudioBW(recorder) && ok;
  ok = testNCOPhaseInc(recorder) && ok;
  return ok;
}

}  // namespace Sorrel

#include "sorrel/IFNormalization.h"

namespace Sorrel {

void IFNormalization::SaveResultFiles(const char* const names[5], const VecReal64& a, const VecReal64& b,
                                      const VecReal64& c, const VecCplx64* taps, const VecUInt32* words) {
  a.Dump(names[0], true);
  b.Dump(names[1], true);
  c.Dump(names[2], true);
  if (taps) taps->Dump(names[3], true);
  if (words) words->Dump(names[4], true);
}

void IFNormalization::LoadResultFiles(const char* const names[3], VecReal64& a, VecReal64& b, VecReal64& c) {
  a.Import(names[0], true);
  b.Import(names[1], true);
  c.Import(names[2], true);
}

namespace {
constexpr const char* kBaseFiles[5] = {"freqAxis.txt", "ripplePha.txt", "deltaMag.txt", nullptr, nullptr};
}

void IFNormalization::SaveResults() {
  SaveResultFiles(kBaseFiles, m_freqAxis, m_ripplePha, m_deltaMag, nullptr, nullptr);
}

void IFNormalization::LoadResults() { LoadResultFiles(kBaseFiles, m_freqAxis, m_ripplePha, m_deltaMag); }

}  // namespace Sorrel

#include "iq_record_writer.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <sys/time.h>

#include "conditioning/conditioning.h"
#include "conditioning/fft_radix2.h"
#include "matlab/mat.h"
#include "win/drives.h"

using namespace fsp;

RecordFileKind RecordFileKindOf(const char* path) {
  const size_t n = std::strlen(path);
  if (n < 4) return RecordFileKind::Unknown;
  char ending[5] = {path[n - 4], 0, 0, 0, 0};
  for (int k = 1; k < 4; ++k) {
    const unsigned char c = static_cast<unsigned char>(path[n - 4 + k]);
    ending[k] = static_cast<char>(c < 97 ? c + 32 : c);
  }
  if (std::strcmp(ending, ".csv") == 0) return RecordFileKind::Csv;
  if (std::strcmp(ending, ".mat") == 0) return RecordFileKind::Mat;
  return RecordFileKind::Unknown;
}

std::string RecordTimeStamp(const std::tm& local, int milliseconds, char zoneLetter) {
  char text[96];
  std::snprintf(text, sizeof text, "%4d-%02d-%02d%c %02d:%02d:%02d:%g:00", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, zoneLetter, local.tm_hour, local.tm_min, local.tm_sec, double(milliseconds));
  return text;
}

namespace {

std::string CurrentTimeStamp() {
  timeval now{};
  gettimeofday(&now, nullptr);
  tzset();
  std::tm local{};
  const time_t seconds = now.tv_sec;
  localtime_r(&seconds, &local);
  const char zoneLetter = tzname[0] != nullptr && tzname[0][0] != 0 ? tzname[0][0] : ' ';
  return RecordTimeStamp(local, int(now.tv_usec / 1000), zoneLetter);
}

int32_t WriteCsv(const IqRecord& r, const std::string& hostPath, const char* path) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(hostPath.c_str(), "w"), std::fclose);
  if (!file) {
    std::fprintf(stderr, "Can't open %s\n", path);
    return -2;
  }
  FILE* f = file.get();
  std::fprintf(f, "SamplingFrequency,%.0f\n", r.sampFreq);
  std::fprintf(f, "NumberSamples,%d\n", r.length);
  std::fprintf(f, "DateTime,%s\n", CurrentTimeStamp().c_str());
  std::fprintf(f, "Frequency,%.0f\n", r.centerFreq);
  std::fprintf(f, "AcquisitionBandwidth,%.0f\n", r.bw);
  for (int32_t k = 0; k < r.length; ++k) std::fprintf(f, "%.16f,%.16f\n", r.i[k], r.q[k]);
  return 0;
}

// Puts one variable and destroys it; false when it was not made or not stored.
bool PutVariable(MATFile* file, const char* name, mxArray* array) {
  if (array == nullptr) return false;
  const bool stored = matPutVariable(file, name, array) == 0;
  mxDestroyArray(array);
  return stored;
}

mxArray* ZoomFlag() {
  mxArray* a = mxCreateNumericMatrix(1, 1, mxUINT8_CLASS, mxREAL);
  if (a != nullptr) *static_cast<uint8_t*>(mxGetData(a)) = 1;
  return a;
}

mxArray* Samples(const IqRecord& r) {
  mxArray* a = mxCreateDoubleMatrix(size_t(r.length), 1, mxCOMPLEX);
  if (a != nullptr && r.length > 0) {
    std::memcpy(mxGetPr(a), r.i, sizeof(double) * size_t(r.length));
    std::memcpy(mxGetPi(a), r.q, sizeof(double) * size_t(r.length));
  }
  return a;
}

int32_t WriteMat(const IqRecord& r, const std::string& hostPath) {
  MATFile* file = matOpen(hostPath.c_str(), "w");
  if (file == nullptr) return -1;
  const bool all = PutVariable(file, "InputZoom", ZoomFlag()) &&
                   PutVariable(file, "InputCenter", mxCreateDoubleScalar(r.centerFreq)) &&
                   PutVariable(file, "XDelta", mxCreateDoubleScalar(1 / r.sampFreq)) &&
                   PutVariable(file, "Y", Samples(r));
  matClose(file);
  return all ? 0 : -1;
}

}  // namespace

int32_t WriteIqRecord(const IqRecord& r, const char* path) {
  const RecordFileKind kind = RecordFileKindOf(path);
  if (kind == RecordFileKind::Unknown) return -3;
  // The module's tables and blocks use its double-precision multi-size FFT.
  fspUseTransform(fspFftSlotInPlace, fspFftSlotCopy);
  if (fspBuildFlatnessTable(r.amplitudeDb, r.phaseDeg, r.flatnessLen) != 0) return -1;
  // Correction only, written back into the record; no filter, one phase.
  fspOverlapProcessBlocks(r.i, r.q, kFspApplyCorrection | kFspWriteBack, 0, nullptr, r.length, nullptr, nullptr);
  // Scripts name files by drive path ("C:\\data\\rec.csv"); other names are
  // used as given, and a drive path that maps nowhere cannot be opened.
  const std::string hostPath = win::HostFilePath(path).value_or(std::string());
  return kind == RecordFileKind::Csv ? WriteCsv(r, hostPath, path) : WriteMat(r, hostPath);
}

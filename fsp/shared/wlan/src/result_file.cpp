// Little-endian items and segment entries of WLAN result files.

#include "fsp/shared/wlan/result_file.h"

#include <bit>
#include <algorithm>
#include <cstring>
#include <vector>

namespace fsp::wlan {

// Stores WLAN segments in a file with a fixed little-endian layout and reads them back. An entry
// is a fixed-size record of fields and counts, followed by the sample arrays and, if present, the
// code bytes. WriteSegmentEntry writes both parts; reading takes ReadSegmentRecord first, then a
// block of the size given by SegmentArrayBytes, then ReadSegmentArrays to fill it. The field
// tables serve both directions, so writer and reader agree on the record.
void PutInt32(uint8_t* at, int32_t v) {
  const uint32_t u = uint32_t(v);
  for (int b = 0; b < 4; ++b) at[b] = uint8_t(u >> (8 * b));
}

void PutDouble(uint8_t* at, double v) {
  const uint64_t u = std::bit_cast<uint64_t>(v);
  for (int b = 0; b < 8; ++b) at[b] = uint8_t(u >> (8 * b));
}

// Collects the bytes unsigned, so the sign appears only in the final conversion: FE FF FF FF gives
// -2.
int32_t GetInt32(const uint8_t* at) {
  uint32_t u = 0;
  for (int b = 0; b < 4; ++b) u |= uint32_t(at[b]) << (8 * b);
  return int32_t(u);
}

double GetDouble(const uint8_t* at) {
  uint64_t u = 0;
  for (int b = 0; b < 8; ++b) u |= uint64_t(at[b]) << (8 * b);
  return std::bit_cast<double>(u);
}

// Zero bytes succeed without touching data, so an empty array may have a null pointer; a short
// write returns false.
bool ResultFileWriter::Bytes(const void* data, size_t n) {
  return n == 0 || std::fwrite(data, 1, n, file_) == n;
}

bool ResultFileWriter::Doubles(const double* data, size_t n) {
  // On a little-endian host the doubles already have the file's layout and go out without a copy.
  if constexpr (std::endian::native == std::endian::little) {
    return Bytes(data, n * sizeof(double));
  } else {
    std::vector<uint8_t> bytes(n * 8);
    for (size_t k = 0; k < n; ++k) PutDouble(bytes.data() + 8 * k, data[k]);
    return Bytes(bytes.data(), bytes.size());
  }
}

bool ResultFileReader::Bytes(void* data, size_t n) {
  return n == 0 || std::fread(data, 1, n, file_) == n;
}

// Fills data with the raw file bytes first, then converts each value in place where the host's
// byte order differs.
bool ResultFileReader::Doubles(double* data, size_t n) {
  if (!Bytes(data, n * sizeof(double))) return false;
  if constexpr (std::endian::native != std::endian::little) {
    for (size_t k = 0; k < n; ++k) {
      uint8_t b[8];
      std::memcpy(b, data + k, 8);
      data[k] = GetDouble(b);
    }
  }
  return true;
}

namespace {

// The integer fields of the record in their order (offsets 0..44), the
// reals (48..112).
int32_t WlanSegment::* const kIntFields[12] = {
    &WlanSegment::rxAntenna, &WlanSegment::txStream,   &WlanSegment::number,   &WlanSegment::measurementPacket,
    &WlanSegment::packet,    &WlanSegment::packetFormat, &WlanSegment::packetMode, &WlanSegment::giLength,
    &WlanSegment::signalType, &WlanSegment::mcs,        &WlanSegment::spatialMapping, &WlanSegment::unused};
// Entry k lies at byte 48 + 8k, so chipRms, k = 6, is at 96. Reordering a table changes the file
// format.
double WlanSegment::* const kRealFields[9] = {
    &WlanSegment::timeBase,          &WlanSegment::start,   &WlanSegment::length,  &WlanSegment::phase,
    &WlanSegment::phaseIncrement,    &WlanSegment::referenceAmplitude, &WlanSegment::chipRms,
    &WlanSegment::originI,           &WlanSegment::originQ};

// The bytes between these counts, such as 124 to 139, are written as zeros and ignored on reading.
constexpr size_t kFirstCountAt = 120, kSecondCountAt = 140, kCodeCountAt = 160, kCodeSlotAt = 164;

}  // namespace

bool WriteSegmentEntry(ResultFileWriter& out, const WlanSegment& s) {
  uint8_t record[kSegmentRecordBytes] = {};
  for (size_t k = 0; k < 12; ++k) PutInt32(record + 4 * k, s.*kIntFields[k]);
  for (size_t k = 0; k < 9; ++k) PutDouble(record + 48 + 8 * k, s.*kRealFields[k]);
  const bool codes = s.codes != nullptr;
  PutInt32(record + kFirstCountAt, s.firstCount);
  PutInt32(record + kSecondCountAt, s.secondCount);
  PutInt32(record + kCodeCountAt, s.codeCount);
  // The slot only says whether code bytes follow the arrays; no address goes into the file.
  PutInt32(record + kCodeSlotAt, codes ? 1 : 0);
  return out.Bytes(record, sizeof record) && WriteSegmentArrays(out, s);
}

// The order here, first arrays, chip arrays, codes, has to match ReadSegmentArrays, as nothing in
// the file marks where an array begins.
bool WriteSegmentArrays(ResultFileWriter& out, const WlanSegment& s) {
  const bool codes = s.codes != nullptr;
  const size_t F = size_t(std::max(s.firstCount, 0)), G = size_t(std::max(s.secondCount, 0));
  for (const double* a : {s.measuredI, s.measuredQ, s.idealI, s.idealQ})
    if (!out.Doubles(a, F)) return false;
  if (G > 0)
    for (const double* a : {s.chipMeasuredI, s.chipMeasuredQ, s.chipIdealI, s.chipIdealQ})
      if (!out.Doubles(a, G)) return false;
  if (!codes) return true;
  // The file holds one code byte per first-array sample, whatever codeCount says: 3 codes for 5
  // samples are followed by two zeros.
  std::vector<int8_t> bytes(F, 0);
  std::memcpy(bytes.data(), s.codes, std::min(F, size_t(std::max(s.codeCount, 0))));
  return out.Bytes(bytes.data(), F);
}

bool ReadSegmentRecord(ResultFileReader& in, WlanSegment& s, bool& hasCodes) {
  uint8_t record[kSegmentRecordBytes];
  if (!in.Bytes(record, sizeof record)) return false;
  // Drops what s held before, links and array pointers included; a failed read returns earlier and
  // leaves s as it was.
  s = WlanSegment{};
  for (size_t k = 0; k < 12; ++k) s.*kIntFields[k] = GetInt32(record + 4 * k);
  for (size_t k = 0; k < 9; ++k) s.*kRealFields[k] = GetDouble(record + 48 + 8 * k);
  s.firstCount = GetInt32(record + kFirstCountAt);
  s.secondCount = GetInt32(record + kSecondCountAt);
  s.codeCount = GetInt32(record + kCodeCountAt);
  hasCodes = GetInt32(record + kCodeSlotAt) != 0;
  return true;
}

int64_t SegmentArrayBytes(const WlanSegment& s, bool hasCodes) {
  // Four arrays of 8-byte doubles make 32 bytes per sample: counts 100 and 20 with codes need 120
  // * 32 + 100 = 3940. Widening before the sum avoids 32-bit overflow.
  return (int64_t(s.firstCount) + int64_t(s.secondCount)) * 32 + (hasCodes ? int64_t(s.firstCount) : 0);
}

// The segment's arrays point into block, which must be aligned for double, hold SegmentArrayBytes
// and outlive their use. Both counts must be non-negative, as they are converted to size_t.
bool ReadSegmentArrays(ResultFileReader& in, WlanSegment& s, bool hasCodes, uint8_t* block) {
  const size_t F = size_t(s.firstCount), G = size_t(s.secondCount);
  double* d = reinterpret_cast<double*>(block);
  s.measuredI = d, s.measuredQ = d + F, s.idealI = d + 2 * F, s.idealQ = d + 3 * F;
  d += 4 * F;
  s.chipMeasuredI = d, s.chipMeasuredQ = d + G, s.chipIdealI = d + 2 * G, s.chipIdealQ = d + 3 * G;
  // Without chip samples these would point at the code bytes or the end of the block, so they
  // become null.
  if (G == 0) s.chipMeasuredI = s.chipMeasuredQ = s.chipIdealI = s.chipIdealQ = nullptr;
  s.codes = hasCodes ? reinterpret_cast<int8_t*>(d + 4 * G) : nullptr;
  // A record's code count means nothing without its code bytes.
  s.codeCount = hasCodes ? s.firstCount : 0;
  for (double* a : {s.measuredI, s.measuredQ, s.idealI, s.idealQ})
    if (!in.Doubles(a, F)) return false;
  if (G > 0)
    for (double* a : {s.chipMeasuredI, s.chipMeasuredQ, s.chipIdealI, s.chipIdealQ})
      if (!in.Doubles(a, G)) return false;
  return !hasCodes || in.Bytes(s.codes, F);
}

}  // namespace fsp::wlan

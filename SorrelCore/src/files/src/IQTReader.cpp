/*
 * Parses the text header once, then serves data by reopening the file from its stored path, so no
 * stream is held between calls. Sample reads meet in ReadFrames, which checks the range, seeks
 * past the header and hands raw frame bodies to a callback; GetIQData scales them there, and
 * ReadBlock cuts arbitrary sample runs out of whole frames. ReadCorrection goes alone to the frame
 * behind the valid ones. The data calls rely on the offsets, counts and scale that ParseHeader has
 * checked and stored.
 */
#include "sorrel/IQTReader.h"

#include "FileAccess.h"
#include "SelfTestFile.h"
#include "sorrel/SorrelException.h"
#include "sorrel/UnitTestRecorder.h"
#include "sorrel/VecCplx32.h"
#include "sorrel/VecCplx64.h"
#include "sorrel/VecReal32.h"
#include "sorrel/VecReal64.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <type_traits>

namespace Sorrel {
namespace {

constexpr int kFrameHeaderSize = 24;
constexpr int kMaxTokens = 100;
// Bounds the stored values too, so GetHeader writes at most 59 characters and a terminator into
// the caller's buffer.
constexpr std::size_t kMaxTokenLength = 59;
constexpr std::size_t kMaxNameLength = 40;
constexpr const char* kDelimiters = " \r\t\n=";

// Copies the bytes because a cast pointer could be misaligned; the value is taken in the host's
// byte order.
std::int16_t Int16At(const unsigned char* bytes, int offset) {
  std::int16_t value;
  std::memcpy(&value, bytes + offset, sizeof value);
  return value;
}

// Frame markers: both 16-bit fields -1.
bool HoldsAmplitudePhase(const FrameHeader& h) { return Int16At(h.bytes, 2) == -1 && Int16At(h.bytes, 4) == -1; }
// The plain marker occupies bytes 6 to 9 and the amplitude/phase marker bytes 2 to 5, so a header
// may carry either, both or neither.
bool HoldsPlainIQ(const FrameHeader& h) { return Int16At(h.bytes, 6) == -1 && Int16At(h.bytes, 8) == -1; }

// The sample word j of a frame: int16 Q in the low half, int16 I in the high.
short WordLow(const unsigned char* words, int j) { return Int16At(words, 4 * j); }
short WordHigh(const unsigned char* words, int j) { return Int16At(words, 4 * j + 2); }

// Text without a leading number gives 0 and trailing text is ignored. Clamping keeps a value that
// fits a long but not an int from wrapping into a plausible one.
int ParseInt(const std::string& text) {
  const long value = std::strtol(text.c_str(), nullptr, 10);
  return static_cast<int>(value < INT_MIN ? INT_MIN : value > INT_MAX ? INT_MAX : value);
}

[[noreturn]] void BadFormat() { SORREL_THROW(SORREL_FILE_READ_ERROR); }

// Throws an invalid parameter unless frames startFrame .. + frameCount - 1
// lie among the validFrames and headers are given for them.
void CheckFrames(int validFrames, int startFrame, int frameCount, const FrameHeader* headers) {
  // Subtracting instead of adding avoids overflow: for start 0 and count INT_MAX with 125 frames,
  // 125 - INT_MAX is negative and the request is refused. The sign tests must come first for that.
  // Zero frames need no headers.
  if (startFrame < 0 || frameCount < 0 || startFrame > validFrames - frameCount || (frameCount > 0 && !headers))
    SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
}

// With one object for both outputs, the second value stored would overwrite the first.
void CheckDistinct(const void* a, const void* b) {
  if (a == b) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
}

}  // namespace

IQTReader::IQTReader(const char* path) : m_path(path ? path : "") {
  FileStream file(path, "rb");
  if (!file.IsOpen()) SORREL_THROW(SORREL_FILE_OPEN_ERROR);
  m_fileSize = file.Size();
  char digits[10] = {};
  if (!file.Read(digits, 1)) SORREL_THROW(SORREL_FILE_OPEN_ERROR);
  // A leading digit of 1 to 9 keeps the length field within the ten-byte buffer and the length
  // below 1000000000, which fits an int. A file starting "3512" has d = 3, a 512-byte header and
  // its data at 1 + 3 + 512 = 516.
  if (!std::isdigit(static_cast<unsigned char>(digits[0])) || digits[0] == '0') BadFormat();
  const int d = digits[0] - '0';
  if (!file.Read(digits, static_cast<std::size_t>(d))) SORREL_THROW(SORREL_FILE_OPEN_ERROR);
  long length = 0;
  for (int i = 0; i < d; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(digits[i]))) BadFormat();
    length = length * 10 + (digits[i] - '0');
  }
  // Checked before the text is allocated, so a huge stated length costs nothing. A file size of
  // -1, meaning unknown, is refused here as well.
  if (length > m_fileSize - 1 - d) BadFormat();
  std::string text(static_cast<std::size_t>(length), '\0');
  if (!file.Read(text.data(), text.size())) SORREL_THROW(SORREL_FILE_OPEN_ERROR);
  file.Close();
  m_dataOffset = static_cast<int>(1 + d + length);
  ParseHeader(text);
}

IQTReader::~IQTReader() = default;

void IQTReader::ParseHeader(const std::string& text) {
  std::vector<std::string> tokens;
  std::size_t pos = 0;
  while ((pos = text.find_first_not_of(kDelimiters, pos)) != std::string::npos) {
    // The last token may run to the end of the text, where the search returns npos; the minimum
    // turns that into the text size.
    const std::size_t end = std::min(text.find_first_of(kDelimiters, pos), text.size());
    if (end - pos > kMaxTokenLength || tokens.size() == kMaxTokens) BadFormat();
    tokens.push_back(text.substr(pos, end - pos));
    pos = end;
  }
  // Tokens pair up by position: "Bins = 801" and "Bins=801" both give the name Bins and the value
  // 801. An odd last token becomes a name with an empty value.
  for (std::size_t i = 0; i < tokens.size(); i += 2) {
    if (tokens[i].size() > kMaxNameLength) BadFormat();
    m_entries.push_back({tokens[i], i + 1 < tokens.size() ? tokens[i + 1] : std::string()});
  }

  // Keys by the way their values are read.
  struct IntKey { const char* name; int IQTReader::*field; };
  // withUnit sends the value through Convert, which turns "5M" into 5000000; the other numbers go
  // through atof, which ignores a trailing letter.
  struct NumberKey { const char* name; double IQTReader::*field; bool withUnit; };
  static constexpr IntKey kIntKeys[] = {
      {"FFTPoints", &IQTReader::m_fftPoints}, {"Bins", &IQTReader::m_bins},
      {"BlockSize", &IQTReader::m_blockSize}, {"ValidFrames", &IQTReader::m_validFrames},
      {"MultiFrames", &IQTReader::m_multiFrames}};
  static constexpr NumberKey kNumberKeys[] = {
      {"MaxInputLevel", &IQTReader::m_maxInputLevel, false}, {"LevelOffset", &IQTReader::m_levelOffset, false},
      {"GainOffset", &IQTReader::m_gainOffset, false},       {"IOffset", &IQTReader::m_iOffset, false},
      {"QOffset", &IQTReader::m_qOffset, false},             {"CenterFrequency", &IQTReader::m_centerFrequency, true},
      {"Span", &IQTReader::m_span, true},                    {"UnitPeriod", &IQTReader::m_unitPeriod, true},
      {"FrameLength", &IQTReader::m_frameLength, true}};
  // The first entry of a name wins over duplicates. A key that is absent keeps its in-class
  // default: MultiFrames stays 1, while a missing FFTPoints or BlockSize stays 0 and is refused
  // below.
  for (const IntKey& key : kIntKeys)
    if (const Entry* e = Find(key.name)) this->*key.field = ParseInt(e->value);
  for (const NumberKey& key : kNumberKeys)
    if (const Entry* e = Find(key.name))
      this->*key.field = key.withUnit ? Convert(e->value.c_str()) : std::atof(e->value.c_str());

  // FFTPoints and BlockSize are divisors later, and the upper limit keeps loops over FFTPoints
  // inside the 1024 words of a frame.
  if (m_fftPoints < 1 || m_fftPoints > kFrameWords || m_blockSize < 1 || m_validFrames < 0) BadFormat();
  // Dividing the remaining bytes by 4120 avoids overflow in a product. The correction frame is not
  // counted, so a file without one still opens and fails in ReadCorrection instead.
  if (m_validFrames > (m_fileSize - m_dataOffset) / kFrameBytes) BadFormat();
  // The three levels add up in decibels and the root turns power into amplitude: -20 with zero
  // offsets gives sqrt(0.1 * 0.01), about 0.0316.
  m_scalingFactor = std::sqrt(0.1 * std::pow(10.0, (m_maxInputLevel + m_levelOffset + m_gainOffset) / 10.0));
  // Rounds up, in 64 bits because the sum can exceed an int. With 130 frames and a block size of
  // 125 there are 254 / 125 = 2 blocks, and the first takes the remaining 5 frames.
  m_nofBlocks = static_cast<int>((std::int64_t(m_validFrames) + m_blockSize - 1) / m_blockSize);
  m_firstBlockSize = m_validFrames - m_blockSize * (m_nofBlocks - 1);
}

// The pointer leads into m_entries, so it holds only while that vector is unchanged.
const IQTReader::Entry* IQTReader::Find(const char* name) const {
  for (const Entry& e : m_entries)
    if (e.name == name) return &e;
  return nullptr;
}

void IQTReader::ListHeader() const {
  for (const Entry& e : m_entries) std::printf("%s = %s\n", e.name.c_str(), e.value.c_str());
}

bool IQTReader::GetHeader(const char* name, char* value) const {
  const Entry* e = name ? Find(name) : nullptr;
  const std::string found = e ? e->value : std::string();
  std::memcpy(value, found.c_str(), found.size() + 1);
  return e != nullptr;
}

// The unit must be the last character and its case matters: "160u" gives 0.00016, "5M" is five
// million and "5m" five thousandths. atof stops at the letter by itself.
double IQTReader::Convert(const char* text) {
  const std::size_t n = std::strlen(text);
  const double number = std::atof(text);
  // An empty value has no last character to look at.
  if (n == 0) return number;
  switch (text[n - 1]) {
    case 'G': return number * 1e9;
    case 'M': return number * 1e6;
    case 'K':
    case 'k': return number * 1e3;
    case 'm': return number * 1e-3;
    case 'u': return number * 1e-6;
    case 'n': return number * 1e-9;
    case 'p': return number * 1e-12;
    default: return number;
  }
}

// Both limits are inclusive, and the sign of the tolerance does not matter.
bool IQTReader::Compare(double value, double expected, double tolerance) {
  return expected - std::fabs(tolerance) <= value && value <= expected + std::fabs(tolerance);
}

bool IQTReader::Compare(double value, const char* expected, const char* tolerance) {
  return Compare(value, Convert(expected), Convert(tolerance));
}

// headers[i] is filled before use is called, so the callback may look at the frame's markers. The
// words buffer is reused for the next frame and must not be kept. When a read comes up short,
// earlier frames have already been delivered to the outputs.
template <typename Use>
void IQTReader::ReadFrames(int startFrame, int frameCount, FrameHeader* headers, Use use) const {
  CheckFrames(m_validFrames, startFrame, frameCount, headers);
  FileStream file(m_path.c_str(), "rb");
  if (!file.IsOpen() || !file.Seek(m_dataOffset + static_cast<long>(kFrameBytes) * startFrame))
    SORREL_THROW(SORREL_FILE_OPEN_ERROR);
  unsigned char words[4 * kFrameWords];
  for (int i = 0; i < frameCount; ++i) {
    // Reads all 4096 body bytes even when FFTPoints is smaller, so the stream stands at the next
    // frame header without another seek.
    if (!file.Read(headers[i].bytes, kFrameHeaderSize) || !file.Read(words, sizeof words))
      SORREL_THROW(SORREL_FILE_OPEN_ERROR);
    use(i, words);
  }
}

bool IQTReader::GetIQData(int startFrame, int frameCount, FrameHeader* headers, VecCplx32& out) const {
  CheckFrames(m_validFrames, startFrame, frameCount, headers);  // before anything is sized by the count
  const int n = m_fftPoints;
  out.Resize(frameCount * n);
  ReadFrames(startFrame, frameCount, headers, [&](int i, const unsigned char* words) {
    // Decided frame by frame, so one call can return polar and plain frames side by side. With
    // zero offsets and a scale of 1, I = 3 and Q = 4 become magnitude 5 and phase 0.927 radians.
    const bool polar = HoldsAmplitudePhase(headers[i]);
    for (int j = 0; j < n; ++j) {
      const float re = static_cast<float>((WordHigh(words, j) - m_iOffset) * m_scalingFactor);
      const float im = static_cast<float>((WordLow(words, j) - m_qOffset) * m_scalingFactor);
      out[i * n + j] = polar ? Cplx32{std::hypot(re, im), std::atan2(im, re)} : Cplx32{re, im};
    }
  });
  return true;
}

bool IQTReader::GetIQData2(int startFrame, int frameCount, FrameHeader* headers, VecCplx32& out) const {
  CheckFrames(m_validFrames, startFrame, frameCount, headers);  // before anything is sized by the count
  const int n = m_fftPoints;
  out.Resize(frameCount * n);
  // Stores the raw words first, because the format is known only once the last frame's header has
  // been read.
  ReadFrames(startFrame, frameCount, headers, [&](int i, const unsigned char* words) {
    for (int j = 0; j < n; ++j)
      out[i * n + j] = Cplx32{static_cast<float>(WordHigh(words, j)), static_cast<float>(WordLow(words, j))};
  });
  // Without frames there is no marker to go by, so a count of 0 ends in the throw below. When both
  // markers are set, the plain one wins because it is tested first.
  const FrameHeader* last = frameCount > 0 ? &headers[frameCount - 1] : nullptr;
  const double sf = m_scalingFactor;
  if (last && HoldsPlainIQ(*last)) {
    for (int k = 0; k < out.GetSize(); ++k)
      out[k] = Cplx32{static_cast<float>((out[k].re - m_iOffset) * sf), static_cast<float>((out[k].im - m_qOffset) * sf)};
  } else if (last && HoldsAmplitudePhase(*last)) {
    for (int k = 0; k < out.GetSize(); ++k) {
      const float magnitude = out[k].re, phase = out[k].im;
      out[k] = Cplx32{static_cast<float>((magnitude * std::cos(phase) + m_iOffset) * sf),
                      static_cast<float>((magnitude * std::sin(phase) + m_qOffset) * sf)};
    }
  } else {
    // Empties the output so that a caller who catches the exception is not left with unscaled
    // words.
    out.Resize(0);
    SORREL_THROW(SORREL_FILE_OPEN_ERROR);
  }
  return true;
}

// Reads count samples from sample start into out (frames f0 .. f1 read into
// out, the wanted run then moved to its front).
template <typename V>
int IQTReader::ReadBlock(int start, int count, V& out) const {
  // The last test keeps start + count - 1 within an int for the frame arithmetic below.
  if (start < 0 || count < 1 || start > INT_MAX - count) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  // With 1024 points, start 100 and count 2000 the last sample is 2099, so frames 0 to 2 are read
  // and the wanted run begins at offset 100.
  const int f0 = start / m_fftPoints;
  const int f1 = (start + count - 1) / m_fftPoints;
  if (f1 >= m_validFrames) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);  // before the headers are sized
  std::vector<FrameHeader> headers(static_cast<std::size_t>(f1 - f0 + 1));
  VecCplx32 frames;
  // A VecCplx32 output is filled directly and needs no second buffer; the wider type goes through
  // frames first.
  VecCplx32& target = [&]() -> VecCplx32& {
    if constexpr (std::is_same_v<V, VecCplx32>) return out;
    else return frames;
  }();
  GetIQData(f0, f1 - f0 + 1, headers.data(), target);
  const int offset = start - f0 * m_fftPoints;
  if constexpr (std::is_same_v<V, VecCplx32>) {
    // Source and target overlap when the run is longer than the offset, hence memmove. Shrinking
    // has to wait until the samples have moved.
    std::memmove(static_cast<void*>(&out[0]), static_cast<const void*>(&out[offset]), sizeof(Cplx32) * count);
    out.Resize(count);
  } else {
    out.Resize(count);
    for (int k = 0; k < count; ++k) out[k] = Cplx64{frames[offset + k].re, frames[offset + k].im};
  }
  return count;
}

// ReadBlock returns count, which is at least 1, or throws, so these overloads report failure by
// exception and not by false.
bool IQTReader::ReadIQData(int start, int count, VecCplx32& out) const { return ReadBlock(start, count, out) > 0; }
bool IQTReader::ReadIQData(int start, int count, VecCplx64& out) const { return ReadBlock(start, count, out) > 0; }

int IQTReader::ReadIQData(int, int start, int count, VecCplx32& out) const {
  if (start >= 0 && start / m_fftPoints >= m_validFrames) return 0;
  // Start 100 and count 128000 in a block of 125 frames of 1024 points end in frame 125, so count
  // becomes 128000 - 100 = 127900. The product is 64-bit because BlockSize has no upper limit. A
  // start behind the block but within the valid frames leaves a count below 1, which ReadBlock
  // refuses, giving -1.
  if (count > 0 && start >= 0 && start <= INT_MAX - count && (start + count - 1) / m_fftPoints >= m_blockSize)
    count = static_cast<int>(std::min<std::int64_t>(std::int64_t(m_blockSize) * m_fftPoints - start, INT_MAX));
  try {
    return ReadBlock(start, count, out);
  } catch (const SorrelException&) {
    return -1;
  }
}

int IQTReader::ReadIQData(int block, int start, int count, VecCplx64& out) const {
  VecCplx32 narrow;
  // Goes through the narrow overload for the same cut and return codes; out is left alone when
  // nothing was delivered.
  const int n = ReadIQData(block, start, count, narrow);
  if (n > 0) {
    out.Resize(n);
    for (int k = 0; k < n; ++k) out[k] = Cplx64{narrow[k].re, narrow[k].im};
  }
  return n;
}

bool IQTReader::GetRawIQAPData(int startFrame, int frameCount, FrameHeader* headers, VecReal32& first,
                               VecReal32& second) const {
  CheckDistinct(&first, &second);
  if (m_fftPoints != kFrameWords) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  CheckFrames(m_validFrames, startFrame, frameCount, headers);
  first.Resize(frameCount * kFrameWords);
  second.Resize(frameCount * kFrameWords);
  // Words are passed on as stored, whatever the frame's marker says; a float holds an int16
  // exactly.
  ReadFrames(startFrame, frameCount, headers, [&](int i, const unsigned char* words) {
    for (int j = 0; j < kFrameWords; ++j) {
      first[i * kFrameWords + j] = WordHigh(words, j);
      second[i * kFrameWords + j] = WordLow(words, j);
    }
  });
  return true;
}

// scale divides both columns and phaseSign applies to the phase alone. With 128 and -1, an
// amplitude word of 256 gives 2 and a phase word of 64 gives -0.5.
template <typename V>
void IQTReader::ReadCorrection(FrameHeader* header, V& amplitude, V& phase, double scale, double phaseSign) const {
  CheckDistinct(&amplitude, &phase);
  if (header == nullptr) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  FileStream file(m_path.c_str(), "rb");
  if (!file.IsOpen() || !file.Seek(m_dataOffset + static_cast<long>(kFrameBytes) * m_validFrames))
    SORREL_THROW(SORREL_FILE_OPEN_ERROR);
  unsigned char words[4 * kFrameWords];
  if (!file.Read(header->bytes, kFrameHeaderSize) || !file.Read(words, sizeof words))
    SORREL_THROW(SORREL_FILE_OPEN_ERROR);
  // Sized after the reads, so a missing correction frame leaves both vectors as they were.
  amplitude.Resize(m_fftPoints);
  phase.Resize(m_fftPoints);
  for (int i = 0; i < m_fftPoints; ++i) {
    amplitude[i] = WordLow(words, i) / scale;
    phase[i] = phaseSign * WordHigh(words, i) / scale;
  }
}

bool IQTReader::GetFlatness(FrameHeader* header, VecReal32& amplitude, VecReal32& phase) const {
  ReadCorrection(header, amplitude, phase, 128.0, -1.0);
  return true;
}

bool IQTReader::GetFlatness(FrameHeader* header, VecReal64& amplitude, VecReal64& phase) const {
  ReadCorrection(header, amplitude, phase, 128.0, -1.0);
  return true;
}

bool IQTReader::GetFlatness(VecReal32& amplitude, VecReal32& phase) const {
  FrameHeader header;
  // ReadCorrection needs somewhere to put the frame header, which this overload drops.
  return GetFlatness(&header, amplitude, phase);
}

bool IQTReader::GetRawFlatness(FrameHeader* header, VecReal32& amplitude, VecReal32& phase) const {
  // Scale 1 and sign 1 return the words as stored.
  ReadCorrection(header, amplitude, phase, 1.0, 1.0);
  return true;
}

bool IQTReader::UnitTest(UnitTestRecorder& recorder) {
  // The flags start false, so a step that is not reached is recorded as failed; later steps also
  // require parsed.
  bool parsed = false, correction = false, data = false;
  const bool ran = RunFileSelfTest("..\\..\\src\\infra\\testdata\\cdma2kfwd5mspan.iqt", [&](const char* path) {
    IQTReader r(path);
    parsed = r.GetFFTPoints() == 1024 && r.GetNofBins() == 801 && r.GetNofValidFrames() == 125 &&
             r.GetBlockSize() == 125 && r.GetNofMultiFrames() == 1 && r.GetNofSamplesInBlock() == 128000 &&
             r.GetNofBlocks() == 1 && Compare(r.GetFrameLength(), 0.00016, 1e-10) &&
             Compare(r.GetCenterFrequency(), "2.1175G", "100") && Compare(r.GetSpan(), "5M", "1") &&
             Compare(r.GetMaxInputLevel(), -20.0, 0.0001) && Compare(r.GetUnitPeriod(), "160u", "1e-10");
    FrameHeader header;
    VecReal32 amplitude, phase;
    correction = parsed && r.GetFlatness(&header, amplitude, phase) && r.GetRawFlatness(&header, amplitude, phase);
    std::vector<FrameHeader> headers(static_cast<std::size_t>(r.GetNofValidFrames()));
    VecCplx32 samples;
    data = parsed && r.GetIQData(0, r.GetNofValidFrames(), headers.data(), samples) &&
           r.GetRawIQAPData(0, r.GetNofValidFrames(), headers.data(), amplitude, phase) &&
           r.ReadIQData(0, 100, 128000, samples) == 127900;
  });
  recorder.AddTestRecord("IQTReader", "Reading IQT File and parsing Header", ran && parsed);
  recorder.AddTestRecord("IQTReader", "Extracting Correction Table", ran && correction);
  recorder.AddTestRecord("IQTReader", "Extracting Data", ran && data);
  return ran && parsed && correction && data;
}

}  // namespace Sorrel

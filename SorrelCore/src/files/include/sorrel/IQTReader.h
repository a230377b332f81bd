#pragma once

#include "sorrel/SorrelApi.h"
#include "sorrel/VectorClasses.h"

#include <string>
#include <vector>

namespace Sorrel {

// The 24-byte record in front of every frame, copied out unchanged.
struct FrameHeader {
  unsigned char bytes[24];
};

// Reads a saved acquisition file (".iqt" I/Q record): a digit d, the header
// length in d digits, the key/value header text, then frames of a 24-byte
// FrameHeader and 1024 sample words (int16 Q, int16 I), with the correction
// table in the frame after the valid ones.
//
// The header is parsed once by the constructor, which refuses what the
// reader cannot use (8025): a length that is no number or beyond the file,
// more than 100 tokens, tokens of 60 characters or more, names of more than
// 40, FFTPoints outside 1..1024, BlockSize below 1, ValidFrames negative or
// more than the file holds. Every data call opens the file again (8024 when
// it cannot, or when a read comes up short); requests outside the valid
// frames are refused with 8005. Two outputs of one call must be distinct
// objects (8005 otherwise). Copies are deep.
class SORREL_API IQTReader {
 public:
  static constexpr int kFrameWords = 1024;
  static constexpr int kFrameBytes = 24 + 4 * kFrameWords;

  explicit IQTReader(const char* path);
  IQTReader(const IQTReader& other) = default;
  IQTReader& operator=(const IQTReader& other) = default;
  ~IQTReader();

  void ListHeader() const;
  // The value (up to 60 characters) of the first entry named exactly name;
  // false and "" when there is none. value must hold 61 characters.
  bool GetHeader(const char* name, char* value) const;

  // frameCount frames from startFrame, scaled; a frame marked as holding
  // amplitude/phase is turned to polar form (magnitude, phase). headers
  // receives frameCount records.
  bool GetIQData(int startFrame, int frameCount, FrameHeader* headers, VecCplx32& out) const;
  // As GetIQData, the format chosen by the last frame's marker: plain I/Q,
  // or amplitude/phase turned to I/Q; 8024 when it carries neither.
  bool GetIQData2(int startFrame, int frameCount, FrameHeader* headers, VecCplx32& out) const;
  // count samples from sample start.
  bool ReadIQData(int start, int count, VecCplx32& out) const;
  bool ReadIQData(int start, int count, VecCplx64& out) const;
  // The same within the first block: 0 when start lies beyond the valid
  // frames, the count cut at the block end, -1 when reading fails; else the
  // number of samples delivered. The first argument is not used.
  int ReadIQData(int block, int start, int count, VecCplx32& out) const;
  int ReadIQData(int block, int start, int count, VecCplx64& out) const;
  // Unscaled I (first) and Q (second) values; FFTPoints must be 1024.
  bool GetRawIQAPData(int startFrame, int frameCount, FrameHeader* headers, VecReal32& first,
                      VecReal32& second) const;
  // The correction table: amplitude word / 128 and -(phase word) / 128.
  bool GetFlatness(FrameHeader* header, VecReal32& amplitude, VecReal32& phase) const;
  bool GetFlatness(FrameHeader* header, VecReal64& amplitude, VecReal64& phase) const;
  bool GetFlatness(VecReal32& amplitude, VecReal32& phase) const;
  bool GetRawFlatness(FrameHeader* header, VecReal32& amplitude, VecReal32& phase) const;

  int GetFFTPoints() const { return m_fftPoints; }
  int GetNofBins() const { return m_bins; }
  int GetNofValidFrames() const { return m_validFrames; }
  int GetNofMultiFrames() const { return m_multiFrames; }
  int GetBlockSize() const { return m_blockSize; }
  int GetFirstBlockSize() const { return m_firstBlockSize; }
  int GetNofBlocks() const { return m_nofBlocks; }
  int GetDataOffset() const { return m_dataOffset; }
  double GetCenterFrequency() const { return m_centerFrequency; }
  double GetSpan() const { return m_span; }
  double GetMaxInputLevel() const { return m_maxInputLevel; }
  double GetUnitPeriod() const { return m_unitPeriod; }
  double GetFrameLength() const { return m_frameLength; }
  double GetScalingFactor() const { return m_scalingFactor; }
  double GetSamplingFrequency() const { return m_fftPoints / m_frameLength; }
  int GetNofSamplesInBlock() const { return m_blockSize * m_fftPoints; }
  int GetNoflSamplesInFile() const { return m_validFrames * m_fftPoints; }
  void GetTrigPos(int& outPos, int& pos) const { outPos = pos = m_fftPoints * m_blockSize; }

  static bool UnitTest(UnitTestRecorder& recorder);

 private:
  struct Entry {
    std::string name;   // up to 40 characters
    std::string value;  // up to 60 characters
  };

  // A number with an optional unit letter (G, M, K or k, m, u, n, p).
  static double Convert(const char* text);
  static bool Compare(double value, double expected, double tolerance);
  static bool Compare(double value, const char* expected, const char* tolerance);

  void ParseHeader(const std::string& text);
  const Entry* Find(const char* name) const;
  // Reads frames startFrame .. startFrame + frameCount - 1 (within the valid
  // frames) into headers, handing each frame's words to use(frame, words).
  template <typename Use>
  void ReadFrames(int startFrame, int frameCount, FrameHeader* headers, Use use) const;
  template <typename V>
  int ReadBlock(int start, int count, V& out) const;
  template <typename V>
  void ReadCorrection(FrameHeader* header, V& amplitude, V& phase, double scale, double phaseSign) const;

  std::string m_path;
  long m_fileSize = 0;
  int m_fftPoints = 0;
  int m_bins = 0;
  double m_maxInputLevel = 0;
  double m_levelOffset = 0;
  double m_centerFrequency = 0;
  double m_span = 0;
  int m_blockSize = 0;
  int m_firstBlockSize = 0;
  int m_validFrames = 0;
  double m_unitPeriod = 0;
  double m_frameLength = 0;
  double m_gainOffset = 0;
  int m_multiFrames = 1;
  double m_scalingFactor = 0;
  double m_iOffset = 0;
  double m_qOffset = 0;
  int m_dataOffset = 0;
  int m_nofBlocks = 0;
  std::vector<Entry> m_entries;
};

}  // namespace Sorrel

#include "sorrel/HighBandCalData.h"

#include "sorrel/SorrelException.h"

namespace Sorrel {

int HighBandCalData::GetIdx(FreqBandNo band) {
  return band >= FREQ_BAND_HIGH1 && band <= FREQ_BAND_HIGH4 ? band - 1 : band;
}

void HighBandCalData::Set(FreqBandNo band, const VecReal64& rfFreq, const VecReal64& ifFreq, const VecReal64& values) {
  if (band < FREQ_BAND_LOW || band > FREQ_BAND_HIGH4) return;
  const int i = GetIdx(band);
  const int rows = rfFreq.GetSize(), cols = ifFreq.GetSize();
  if (values.GetSize() != rows * cols) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  FilterBandData& entry = m_band[i];
  m_rows[i] = rows;
  m_cols[i] = cols;
  entry.rfFreq = rfFreq;
  entry.ifFreq = ifFreq;
  entry.values.Resize(rows, cols);
  entry.values.Import(values);
  // Each RF frequency's IF response relative to the IF centre.
  for (int r = 0; r < rows && cols > 0; ++r) {
    double* row = entry.values[r];
    const double reference = cols % 2 == 1 ? row[(cols - 1) / 2] : (row[cols / 2 - 1] + row[cols / 2]) / 2;
    for (int c = 0; c < cols; ++c) row[c] -= reference;
  }
}

void HighBandCalData::Get(VecReal64& out, const VecReal64& freq, FreqBandNo band, double rfFreq) {
  if (band < FREQ_BAND_HIGH1 || band > FREQ_BAND_HIGH4) return;
  const int i = GetIdx(band);
  FilterBandData& entry = m_band[i];
  m_ifResp.Resize(m_cols[i]);
  m_column.Resize(m_rows[i]);
  for (int c = 0; c < m_cols[i]; ++c) {
    for (int r = 0; r < m_rows[i]; ++r) m_column[r] = entry.values[r][c];
    double value = 0;
    m_interp.Interpolate(value, entry.rfFreq, m_column, rfFreq);
    m_ifResp[c] = value;
  }
  m_interp.Interpolate(out, entry.ifFreq, m_ifResp, freq);
}

}  // namespace Sorrel

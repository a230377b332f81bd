#pragma once

#include "sorrel/GPDemodSymbolDecoder.h"

namespace Sorrel {

// Reaches the decoder's private state and helpers for the tests.
struct GPDemodTestAccess {
  static const short* Map(const GPDemodSymbolDecoder& d) { return d.m_map; }
  static int MapLength(const GPDemodSymbolDecoder& d) { return d.m_mapLength; }
  static bool SyncSymbolDefined(const GPDemodSymbolDecoder& d) { return d.m_syncSymbolDefined; }
  static bool SyncDataDefined(const GPDemodSymbolDecoder& d) { return d.m_syncDataDefined; }
  static const VecInt16& SyncSymbols(const GPDemodSymbolDecoder& d) { return d.m_syncSymbolSequence; }
  static const VecInt16& SyncData(const GPDemodSymbolDecoder& d) { return d.m_syncDataSequence; }
  static bool DataDifferential(const GPDemodSymbolDecoder& d) { return d.m_dataDifferential; }
  static short Mary(const GPDemodSymbolDecoder& d) { return d.GetMary(); }
  static void DifferentialDataDecoder(VecInt16& out, const VecInt16& in, int initial) {
    GPDemodSymbolDecoder::DifferentialDataDecoder(out, in, initial);
  }
  static int SearchOnce(int start, const VecInt16& data, const VecInt16& pattern) {
    return GPDemodSymbolDecoder::SearchOnce(start, data, pattern);
  }
};

}  // namespace Sorrel

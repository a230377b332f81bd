#include "sorrel/ACLRSingleAcq.h"

#include "sorrel/FIRFilterFactory.h"

namespace Sorrel {

DesignedChannelFilter::DesignedChannelFilter(FIRFilterTypeTag type, float samplingRate, float symbolRate,
                                             float rollOff)
    : m_samplingRate(samplingRate), m_symbolRate(symbolRate), m_rollOff(rollOff) {
  Design(type, 0);
}

DesignedChannelFilter::DesignedChannelFilter(const DesignedChannelFilter& other)
    : m_samplingRate(other.m_samplingRate), m_symbolRate(other.m_symbolRate), m_rollOff(other.m_rollOff) {
  if (other.m_filter) Design(other.m_filter->GetType(), other.m_filter->GetNofTaps());
}

DesignedChannelFilter& DesignedChannelFilter::operator=(const DesignedChannelFilter& other) {
  if (this != &other) *this = DesignedChannelFilter(other);
  return *this;
}

// taps 0: the count the design recommends.
void DesignedChannelFilter::Design(FIRFilterTypeTag type, int taps) {
  FIRFilterFactory factory;
  m_filter.reset(factory.MakeFilter(type));
  if (!m_filter) return;
  if (taps == 0) taps = m_filter->GetRecommendedTapSize(m_samplingRate, m_symbolRate, m_rollOff);
  m_filter->SetParameters(m_samplingRate, m_symbolRate, m_rollOff, taps);
}

}  // namespace Sorrel

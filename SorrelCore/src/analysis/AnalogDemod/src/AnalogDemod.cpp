#include "sorrel/AnalogDemod.h"

namespace Sorrel {

AnalogDemod::AnalogDemod() = default;
AnalogDemod::~AnalogDemod() = default;  // the composite deletes the child

Signal* AnalogDemod::Clone() const { return new AnalogDemod(*this); }

void AnalogDemod::SetModulationType(SignalTypeTag type) {
  delete children[0];
  children[0] = nullptr;
  signalType = type;
  children[0] = CreateChild(type);
  if (children[0] != nullptr) children[0]->SetIQSwap(iqSwap);
}

void AnalogDemod::SetSamplingInterval(double seconds) {
  Signal::samplingInterval = seconds;
  SignalAnalyzer::samplingInterval = seconds;
}

void AnalogDemod::SetIQSwap(bool swap) {
  iqSwap = swap;
  if (children[0] != nullptr) children[0]->SetIQSwap(swap);
}

void AnalogDemod::SetMeasurementFilter(FIRFilterTypeTag type, float parameter) {
  if (children[0] != nullptr) children[0]->SetMeasurementFilter(type, parameter);
}

void AnalogDemod::AnalyzeIQData(VecCplx32 const& iq) {
  if (children[0] == nullptr) return;
  children[0]->SetSamplingInterval(Signal::samplingInterval);
  children[0]->AnalyzeIQData(iq);
}

}  // namespace Sorrel

#include "sorrel/CompositeSignal.h"

#include "sorrel/AnalogSignal.h"
#include "sorrel/SorrelException.h"

namespace Sorrel {

CompositeSignal::CompositeSignal() : childCount(0), children{} {}

CompositeSignal::CompositeSignal(const CompositeSignal& other) : Signal(other), childCount(0), children{} {
  CopyChildrenFrom(other);
}

CompositeSignal& CompositeSignal::operator=(const CompositeSignal& other) {
  if (this == &other) return *this;
  // Clone the children first so that a failing clone leaves this unchanged.
  Signal* copies[kMaxChildren] = {};
  try {
    for (int i = 0; i < kMaxChildren; ++i)
      if (other.children[i] != nullptr) copies[i] = other.children[i]->Clone();
  } catch (...) {
    for (Signal* copy : copies) delete copy;
    throw;
  }
  DeleteAllSlots();
  Signal::operator=(other);
  childCount = other.childCount;
  for (int i = 0; i < kMaxChildren; ++i) children[i] = copies[i];
  return *this;
}

CompositeSignal::~CompositeSignal() { DeleteAllSlots(); }

void CompositeSignal::CopyChildrenFrom(const CompositeSignal& other) {
  childCount = other.childCount;
  try {
    for (int i = 0; i < kMaxChildren; ++i)
      if (other.children[i] != nullptr) children[i] = other.children[i]->Clone();
  } catch (...) {
    DeleteAllSlots();
    throw;
  }
}

void CompositeSignal::DeleteAllSlots() {
  for (Signal*& child : children) {
    delete child;
    child = nullptr;
  }
}

void CompositeSignal::SetMeasurementFilter(FIRFilterTypeTag, float) {}
void CompositeSignal::SetModulationType(SignalTypeTag) {}

Signal* CompositeSignal::CreateChild(SignalTypeTag type) {
  Signal* child = nullptr;
  if (type == SIGNAL_TYPE_AM)
    child = new AMSignal();
  else if (type == SIGNAL_TYPE_FM)
    child = new FMSignal();
  if (child != nullptr) child->signalType = type;
  return child;
}

void CompositeSignal::AddChild(Signal* child) {
  if (childCount < 0 || childCount >= kMaxChildren) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  children[childCount++] = child;
}

void CompositeSignal::DeleteChildren(Signal*) {
  for (int i = 0; i < childCount && i < kMaxChildren; ++i) {
    delete children[i];
    children[i] = nullptr;
  }
}

Burst::Burst() = default;
Burst::~Burst() = default;

Signal* Burst::Clone() const { return new Burst(*this); }

SignalAnalyzer::SignalAnalyzer() : samplingInterval(0) {}
SignalAnalyzer::~SignalAnalyzer() = default;

void SignalAnalyzer::SetSamplingInterval(double seconds) { samplingInterval = seconds; }

void SignalAnalyzer::SetCorrectionTable(VecReal32& first, VecReal32& second) {
  correctionTable[0] = first;
  correctionTable[1] = second;
}

void SignalAnalyzer::SetChannelFilter(float) {}

}  // namespace Sorrel

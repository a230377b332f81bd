// C interface of the unit conversions for the NumPy reference tests.

#include "sorrel/UnitConversion.h"

#include <cstring>

using namespace Sorrel;

namespace {

// form: 0 float scalar, 1 double scalar, 2 VecReal32, 3 VecReal64.
struct Entry {
  const char* name;
  float (*f32)(float);
  double (*f64)(double);
  void (*v32)(VecReal32&, const VecReal32&);
  void (*v64)(VecReal64&, const VecReal64&);
};

#define ORACLE_ENTRY(name) {#name, UnitConversion::name, UnitConversion::name, UnitConversion::name, UnitConversion::name},
const Entry kEntries[] = {SORREL_UNIT_CONVERSIONS(ORACLE_ENTRY)};
#undef ORACLE_ENTRY
const Entry kAngles[] = {
  {"Deg2Rad", nullptr, nullptr, UnitConversion::Deg2Rad, UnitConversion::Deg2Rad},
  {"Rad2Deg", nullptr, nullptr, UnitConversion::Rad2Deg, UnitConversion::Rad2Deg},
};

const Entry* Find(const char* name) {
  for (const Entry& e : kEntries)
    if (std::strcmp(e.name, name) == 0) return &e;
  for (const Entry& e : kAngles)
    if (std::strcmp(e.name, name) == 0) return &e;
  return nullptr;
}

template <typename V>
void RunVector(void (*f)(V&, const V&), const double* in, int n, double* out, bool inPlace) {
  V v(n);
  for (int i = 0; i < n; ++i) v[i] = static_cast<typename V::Part>(in[i]);
  V r;
  if (inPlace) {
    f(v, v);
    r = v;
  } else {
    f(r, v);
  }
  for (int i = 0; i < r.GetSize(); ++i) out[i] = r[i];
}

}  // namespace

extern "C" {

// Number of conversions in the table (the angle pair not counted).
__attribute__((visibility("default"))) int sorrel_unit_count() {
  return static_cast<int>(sizeof(kEntries) / sizeof(kEntries[0]));
}

__attribute__((visibility("default"))) const char* sorrel_unit_name(int i) { return kEntries[i].name; }

// Converts n values by the form; in place for the vector forms when inPlace.
// Returns -1 for an unknown name or a form the conversion lacks.
__attribute__((visibility("default"))) int sorrel_unit_convert(const char* name, int form, const double* in,
                                                                int n, double* out, int inPlace) {
  const Entry* e = Find(name);
  if (e == nullptr) return -1;
  switch (form) {
    case 0:
      if (!e->f32) return -1;
      for (int i = 0; i < n; ++i) out[i] = e->f32(static_cast<float>(in[i]));
      return 0;
    case 1:
      if (!e->f64) return -1;
      for (int i = 0; i < n; ++i) out[i] = e->f64(in[i]);
      return 0;
    case 2: RunVector(e->v32, in, n, out, inPlace != 0); return 0;
    case 3: RunVector(e->v64, in, n, out, inPlace != 0); return 0;
    default: return -1;
  }
}
}

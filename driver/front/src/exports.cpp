// The 59 exports of the driver interface. Each hands its arguments unchanged
// to the model driver's function of the same name. Without one (no model
// driver, or the name missing in it) it returns -200 and leaves its outputs
// empty: texts "", variables and arrays of known length 0. The model driver's
// exports run through their own guarded entry, so the forwarder adds none.
#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "driver/driver_interface.h"
#include "driver_front.h"
#include "tavik/c_export.h"

namespace {

constexpr int32_t kNoDriver = -200;

template <typename T>
int OutVar(T* variable) {
  if (variable) *variable = T{};
  return 0;
}

int OutText(char* buffer) {
  if (buffer) buffer[0] = '\0';
  return 0;
}

template <typename T>
int OutArray(T* array, int32_t n) {
  if (array && n > 0) std::fill_n(array, n, T{});
  return 0;
}

template <typename... Outputs>
void EmptyOutputs(Outputs...) {}

template <typename R>
R Unbound() {
  if constexpr (!std::is_void_v<R>) return static_cast<R>(kNoDriver);
}

}  // namespace

#define TAVIK_FORWARD(R, Name, Params, Args, Outputs)                                        \
  TAVIK_C_EXPORT R Name Params {                                                             \
    using Function = R(*) Params;                                                            \
    if (auto bound = reinterpret_cast<Function>(front::Entry(driver::k##Name))) { \
      return bound Args;                                                                     \
    }                                                                                        \
    EmptyOutputs Outputs;                                                                    \
    return Unbound<R>();                                                                     \
  }

TAVIK_DRIVER_INTERFACE(TAVIK_FORWARD)

// A library that carries the transforms is unloaded and loaded again: FFTW,
// which the process loaded only on its account, stays loaded with its
// planner, and the library loaded again transforms as before. This test's
// own process links no FFTW.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using ProbeTransform = int (*)(int, int, double*, double*);

// The library of that name (a path, or a name as a library's dependency
// names it) is loaded in this process.
bool Loaded(const char* name) {
  void* handle = dlopen(name, RTLD_LAZY | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  dlclose(handle);
  return true;
}

constexpr const char* kFftwLibraries[] = {"libfftw3.so.3", "libfftw3f.so.3", "libfftw3_threads.so.3",
                                          "libfftw3f_threads.so.3"};

// The transform of e^(i 2 pi 5 j / n) is n in bin 5 and zero elsewhere.
void ExpectTone(ProbeTransform transform, int n, bool doublePrecision) {
  std::vector<double> re(n, -1.0), im(n, -1.0);
  ASSERT_EQ(transform(n, doublePrecision ? 1 : 0, re.data(), im.data()), 0);
  const double tolerance = (doublePrecision ? 1e-12 : 1e-5) * n;
  for (int k = 0; k < n; ++k) {
    EXPECT_NEAR(re[k], k == 5 ? n : 0.0, tolerance) << "bin " << k << (doublePrecision ? " double" : " float");
    EXPECT_NEAR(im[k], 0.0, tolerance) << "bin " << k << (doublePrecision ? " double" : " float");
  }
}

TEST(IppUnload, FftwStaysLoadedAndTheLibraryLoadedAgainTransforms) {
  for (const char* name : kFftwLibraries) ASSERT_FALSE(Loaded(name)) << name << " is loaded before the library";
  for (int load = 0; load < 2; ++load) {
    SCOPED_TRACE(load == 0 ? "first load" : "loaded again");
    void* library = dlopen(TAVIK_IPP_UNLOAD_PROBE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto transform = reinterpret_cast<ProbeTransform>(dlsym(library, "ProbeTransform"));
    ASSERT_NE(transform, nullptr) << dlerror();
    for (int n : {64, 1000}) {
      ExpectTone(transform, n, true);
      ExpectTone(transform, n, false);
    }
    ASSERT_EQ(dlclose(library), 0) << dlerror();
    EXPECT_FALSE(Loaded(TAVIK_IPP_UNLOAD_PROBE)) << "the library was not unloaded";
    for (const char* name : kFftwLibraries) EXPECT_TRUE(Loaded(name)) << name;
  }
}

}  // namespace

#pragma once

// The FFTW plans behind the Fourier transform set-ups, one cache per
// precision in each library that carries this code (it is linked statically,
// so a process holds several caches over its one FFTW).
//
// FFTW's planner is not thread-safe, its execution is: the caches make it
// serialise itself (FFTW's threads library), so the caches of different
// libraries may plan at the same time. Plans are made on
// first request under the cache's lock and shared by every transform set-up that asks for
// the same transform; a transform set-up holds its plans until it is freed, so reading a
// held plan needs no lock. Plans no transform set-up holds stay cached for reuse, the
// least recently used beyond a small number being destroyed. At exit, and
// when the library is unloaded, the cache destroys its plans as their
// transform set-ups are freed; FFTW itself stays loaded, with its planner.
//
// A request for a measured plan is answered at once: from FFTW wisdom when
// the size was measured before on this machine, else with an estimated plan.
// Once an estimated plan has run a few transforms, a background thread
// has its size measured in a child process by FFTW's patient planner,
// without a time limit (FFTW's planner in this process stays free for other
// requests meanwhile, and every caller runs the estimated plan), reads
// the child's wisdom back and makes the measured plan from it; the measured
// plan replaces the estimated one for every holder as soon as it exists, and
// the wisdom is saved (written beside the file and renamed over it, so that
// a process that ends meanwhile leaves the previous file whole). A process
// that ends while a child measures stops the child. Where no child process
// can be started, and in builds with the address sanitizer, the thread
// measures in this process within a time limit.
// Wisdom lives per user in "$TAVIK_FFTW_WISDOM_DIR", else
// "$XDG_CACHE_HOME/tavik", else "$HOME/.cache/tavik", as "fftw3.wisdom"
// (double precision) and "fftw3f.wisdom" (single precision).

#include <fftw3.h>

#include <compare>
#include <cstddef>

namespace ipp_fft {

// The FFTW interface of one precision: execution (thread-safe) and planning
// (only under the cache's planner lock).
template <typename R>
struct Fftw;

template <>
struct Fftw<double> {
  using Plan = fftw_plan;
  using Complex = fftw_complex;
  static void* Malloc(std::size_t bytes) { return fftw_malloc(bytes); }
  static void Free(void* p) { fftw_free(p); }
  static int AlignmentOf(const void* p) { return fftw_alignment_of(static_cast<double*>(const_cast<void*>(p))); }
  static void Run(Plan p, Complex* in, Complex* out) { fftw_execute_dft(p, in, out); }
  static void Run(Plan p, double* in, Complex* out) { fftw_execute_dft_r2c(p, in, out); }
  static void Run(Plan p, Complex* in, double* out) { fftw_execute_dft_c2r(p, in, out); }
  static void Run(Plan p, double* ri, double* ii, double* ro, double* io) { fftw_execute_split_dft(p, ri, ii, ro, io); }
  static constexpr const char* kWisdomFile = "fftw3.wisdom";
  static void MakePlannerThreadSafe() { fftw_make_planner_thread_safe(); }
  // A function of FFTW's library and one of its threads library.
  static void* PlannerFunction() { return reinterpret_cast<void*>(&fftw_plan_dft_1d); }
  static void* ThreadsFunction() { return reinterpret_cast<void*>(&fftw_make_planner_thread_safe); }
  static Plan C2C(int n, Complex* in, Complex* out, int sign, unsigned flags) {
    return fftw_plan_dft_1d(n, in, out, sign, flags);
  }
  static Plan R2C(int n, double* in, Complex* out, unsigned flags) { return fftw_plan_dft_r2c_1d(n, in, out, flags); }
  static Plan C2R(int n, Complex* in, double* out, unsigned flags) { return fftw_plan_dft_c2r_1d(n, in, out, flags); }
  // Split complex (separate real and imaginary arrays): always the forward
  // transform; the inverse runs it with real and imaginary parts swapped.
  static Plan Split(int n, double* ri, double* ii, double* ro, double* io, unsigned flags) {
    fftw_iodim dim{n, 1, 1};
    return fftw_plan_guru_split_dft(1, &dim, 0, nullptr, ri, ii, ro, io, flags);
  }
  static void Destroy(Plan p) { fftw_destroy_plan(p); }
  static void SetTimeLimit(double seconds) { fftw_set_timelimit(seconds); }
  static bool Import(const char* path) { return fftw_import_wisdom_from_filename(path) != 0; }
  static bool Export(const char* path) { return fftw_export_wisdom_to_filename(path) != 0; }
  static void Forget() { fftw_forget_wisdom(); }
  // The wisdom as text (allocated with malloc), and wisdom read from text.
  static char* ExportText() { return fftw_export_wisdom_to_string(); }
  static bool ImportText(const char* text) { return fftw_import_wisdom_from_string(text) != 0; }
};

template <>
struct Fftw<float> {
  using Plan = fftwf_plan;
  using Complex = fftwf_complex;
  static void* Malloc(std::size_t bytes) { return fftwf_malloc(bytes); }
  static void Free(void* p) { fftwf_free(p); }
  static int AlignmentOf(const void* p) { return fftwf_alignment_of(static_cast<float*>(const_cast<void*>(p))); }
  static void Run(Plan p, Complex* in, Complex* out) { fftwf_execute_dft(p, in, out); }
  static void Run(Plan p, float* in, Complex* out) { fftwf_execute_dft_r2c(p, in, out); }
  static void Run(Plan p, Complex* in, float* out) { fftwf_execute_dft_c2r(p, in, out); }
  static void Run(Plan p, float* ri, float* ii, float* ro, float* io) { fftwf_execute_split_dft(p, ri, ii, ro, io); }
  static constexpr const char* kWisdomFile = "fftw3f.wisdom";
  static void MakePlannerThreadSafe() { fftwf_make_planner_thread_safe(); }
  // A function of FFTW's library and one of its threads library.
  static void* PlannerFunction() { return reinterpret_cast<void*>(&fftwf_plan_dft_1d); }
  static void* ThreadsFunction() { return reinterpret_cast<void*>(&fftwf_make_planner_thread_safe); }
  static Plan C2C(int n, Complex* in, Complex* out, int sign, unsigned flags) {
    return fftwf_plan_dft_1d(n, in, out, sign, flags);
  }
  static Plan R2C(int n, float* in, Complex* out, unsigned flags) { return fftwf_plan_dft_r2c_1d(n, in, out, flags); }
  static Plan C2R(int n, Complex* in, float* out, unsigned flags) { return fftwf_plan_dft_c2r_1d(n, in, out, flags); }
  // Split complex (separate real and imaginary arrays): always the forward
  // transform; the inverse runs it with real and imaginary parts swapped.
  static Plan Split(int n, float* ri, float* ii, float* ro, float* io, unsigned flags) {
    fftwf_iodim dim{n, 1, 1};
    return fftwf_plan_guru_split_dft(1, &dim, 0, nullptr, ri, ii, ro, io, flags);
  }
  static void Destroy(Plan p) { fftwf_destroy_plan(p); }
  static void SetTimeLimit(double seconds) { fftwf_set_timelimit(seconds); }
  static bool Import(const char* path) { return fftwf_import_wisdom_from_filename(path) != 0; }
  static bool Export(const char* path) { return fftwf_export_wisdom_to_filename(path) != 0; }
  static void Forget() { fftwf_forget_wisdom(); }
  // The wisdom as text (allocated with malloc), and wisdom read from text.
  static char* ExportText() { return fftwf_export_wisdom_to_string(); }
  static bool ImportText(const char* text) { return fftwf_import_wisdom_from_string(text) != 0; }
};

// Split: complex data as two arrays, real parts and imaginary parts.
enum class Shape { kComplex, kReal, kSplit };
enum class Direction { kForward, kInverse };
// SIMD plans run on arrays aligned like FFTW's own allocations, the others on
// any array.
enum class Alignment { kSimd, kAny };
// In place: source and destination are one array. Preserving: out of place,
// and the source is left as it was (FFTW's complex-to-real transforms
// otherwise overwrite it).
enum class Placement { kOutOfPlace, kInPlace, kPreserveInput };
enum class Rigor { kEstimate, kMeasure };

struct PlanKey {
  Shape shape;
  Direction dir;
  Alignment alignment;
  Placement placement;
  Rigor rigor;
  int n;
  auto operator<=>(const PlanKey&) const = default;
};

template <typename R>
struct PlanEntry;

// A held plan for the key (the caller releases it once), or null when FFTW
// cannot make one.
template <typename R>
PlanEntry<R>* AcquirePlan(const PlanKey& key);
template <typename R>
void ReleasePlan(PlanEntry<R>* entry);
// The plan to run: the measured one once it exists, else the first one.
// Lock-free; the entry must be held.
template <typename R>
typename Fftw<R>::Plan PlanOf(const PlanEntry<R>* entry);

}  // namespace ipp_fft

#include "radix2_passes.h"

#include "conditioning/radix2.h"
#include "conditioning/radix2_vectors.h"

#include "radix2_layout.h"

#include "cpu/features.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <new>

namespace fsp::radix2 {
namespace {

// Points per block of the first passes: their butterflies stay inside one
// block, so all of those passes run over a block while it is in the cache
// (re and im of 4096 points are 64 KiB); an even number of passes per block
// lets them all go two at a time.
constexpr int32_t kBlock = 4096;
// Up to one block a working buffer costs more than the aliasing it avoids:
// the sweeps load each quartet before they store it, and a block stays in
// the cache.
constexpr int32_t kMinCopySize = 2 * kBlock;
// Gap between the real and imaginary parts in the working buffer, in
// doubles, so that they are not a multiple of 4 KiB apart.
constexpr int32_t kGap = 40;
// The most sweeps a transform makes (one per pass at worst).
constexpr int kMaxSweeps = 32;

// The butterfly of one pass on one pair of points with twiddle (c, s), as
// the decimation in time defines it: t = b (c - j s), b = a - t, a = a + t.
// The inverse's twiddle has its sine negated; x * -s is exactly -(x * s),
// so the inverse subtracts the product that the forward adds and the other
// way round. T is double, Pair or Quad.
template <bool Inverse, typename T>
[[gnu::always_inline]] inline void Butterfly(T& ra, T& ia, T& rb, T& ib, const T& c, const T& s) {
  const T tr = Inverse ? rb * c - ib * s : rb * c + ib * s;
  const T ti = Inverse ? ib * c + rb * s : ib * c - rb * s;
  rb = ra - tr;
  ra = ra + tr;
  ib = ia - ti;
  ia = ia + ti;
}

// Two doubles in one register: the widest vector of the baseline processor.
typedef double Pair __attribute__((vector_size(16)));
typedef long long PairMask __attribute__((vector_size(16)));

// Loads of a double, Pair or Quad from consecutive doubles, and from every
// second double.
[[gnu::always_inline]] inline void Load(double& v, const double* p) { v = *p; }
[[gnu::always_inline]] inline void Load(Pair& v, const double* p) { __builtin_memcpy(&v, p, sizeof v); }
[[gnu::always_inline]] inline void Load(Quad& v, const double* p) { LoadQuad(v, p); }
[[gnu::always_inline]] inline void LoadEven(double& v, const double* p) { v = *p; }
[[gnu::always_inline]] inline void LoadEven(Pair& v, const double* p) {
  Pair low, high;
  Load(low, p), Load(high, p + 2);
  v = __builtin_shuffle(low, high, PairMask{0, 2});
}
[[gnu::always_inline]] inline void LoadEven(Quad& v, const double* p) {
  Quad low, high;
  LoadQuad(low, p), LoadQuad(high, p + 4);
  v = __builtin_shuffle(low, high, QuadMask{0, 2, 4, 6});
}
[[gnu::always_inline]] inline void Store(double* p, const double& v) { *p = v; }
[[gnu::always_inline]] inline void Store(double* p, const Pair& v) { __builtin_memcpy(p, &v, sizeof v); }
[[gnu::always_inline]] inline void Store(double* p, const Quad& v) { StoreQuad(p, v); }

// The twiddles of one span: cosine[k] + j sine[k] = e^(j 2 pi k / span)
// for k < span / 2.
struct Roots {
  const double* cosine;
  const double* sine;
};

// Where a sweep reads and writes: the same arrays, or (the first and last
// sweeps through a working buffer) different ones.
struct Arrays {
  const double* inRe;
  const double* inIm;
  double* outRe;
  double* outIm;
};

// Passes `half` and 2 * half together over the groups of 4 * half points in
// [begin, end): each quartet is loaded once, goes through both passes'
// butterflies in the order the passes define, and is stored once, multiplied
// by `scale` when Scale. V holds as many neighbouring quartets as it has
// lanes (half a multiple of that). `w` holds the twiddles of span 4 * half:
// the first pass's twiddle j is the one of index 2j there.
template <typename V, bool Inverse, bool Scale>
[[gnu::always_inline]] inline void TwoPassesOf(const Arrays& x, int32_t begin, int32_t end, int32_t half,
                                               const Roots& w, double scale) {
  constexpr int32_t kLanes = sizeof(V) / sizeof(double);
  for (int32_t g = begin; g < end; g += 4 * half) {
    const double* r = x.inRe + g;
    const double* i = x.inIm + g;
    double* outR = x.outRe + g;
    double* outI = x.outIm + g;
    for (int32_t j = 0; j < half; j += kLanes) {
      V ra, rb, rc, rd, ia, ib, ic, id, w1c, w1s, w2c, w2s, w3c, w3s;
      Load(ra, r + j), Load(rb, r + j + half), Load(rc, r + j + 2 * half), Load(rd, r + j + 3 * half);
      Load(ia, i + j), Load(ib, i + j + half), Load(ic, i + j + 2 * half), Load(id, i + j + 3 * half);
      LoadEven(w1c, w.cosine + 2 * j), LoadEven(w1s, w.sine + 2 * j);
      Load(w2c, w.cosine + j), Load(w2s, w.sine + j);
      Load(w3c, w.cosine + j + half), Load(w3s, w.sine + j + half);
      Butterfly<Inverse>(ra, ia, rb, ib, w1c, w1s);
      Butterfly<Inverse>(rc, ic, rd, id, w1c, w1s);
      Butterfly<Inverse>(ra, ia, rc, ic, w2c, w2s);
      Butterfly<Inverse>(rb, ib, rd, id, w3c, w3s);
      if (Scale) ra *= scale, rb *= scale, rc *= scale, rd *= scale, ia *= scale, ib *= scale, ic *= scale, id *= scale;
      Store(outR + j, ra), Store(outR + j + half, rb), Store(outR + j + 2 * half, rc), Store(outR + j + 3 * half, rd);
      Store(outI + j, ia), Store(outI + j + half, ib), Store(outI + j + 2 * half, ic), Store(outI + j + 3 * half, id);
    }
  }
}

// Passes 1 and 2 (half = 1) over [begin, end), a multiple of 16 points: four
// quartets at a time, transposed so that each register holds the same
// point of four quartets, then the butterflies of TwoPassesOf. With Four,
// passes 3 and 4 follow on the 16 points while they are in registers
// (transposed back, each register holds four neighbours: TwoPassesOf of
// half 4). `w4` and `w16` hold the twiddles of spans 4 and 16.
template <bool Four, bool Inverse, bool Scale>
[[gnu::always_inline]] inline void FirstPasses(const Arrays& x, int32_t begin, int32_t end, const Roots& w4,
                                               const Roots& w16, double scale) {
  const Quad w1c = {w4.cosine[0], w4.cosine[0], w4.cosine[0], w4.cosine[0]};
  const Quad w1s = {w4.sine[0], w4.sine[0], w4.sine[0], w4.sine[0]};
  const Quad w3c = {w4.cosine[1], w4.cosine[1], w4.cosine[1], w4.cosine[1]};
  const Quad w3s = {w4.sine[1], w4.sine[1], w4.sine[1], w4.sine[1]};
  Quad v1c, v1s, v2c, v2s, v3c, v3s;
  if (Four) {
    LoadEven(v1c, w16.cosine), LoadEven(v1s, w16.sine);
    LoadQuad(v2c, w16.cosine), LoadQuad(v2s, w16.sine), LoadQuad(v3c, w16.cosine + 4), LoadQuad(v3s, w16.sine + 4);
  }
  for (int32_t g = begin; g < end; g += 16) {
    Quad ra, rb, rc, rd, ia, ib, ic, id;
    LoadQuad(ra, x.inRe + g), LoadQuad(rb, x.inRe + g + 4), LoadQuad(rc, x.inRe + g + 8), LoadQuad(rd, x.inRe + g + 12);
    LoadQuad(ia, x.inIm + g), LoadQuad(ib, x.inIm + g + 4), LoadQuad(ic, x.inIm + g + 8), LoadQuad(id, x.inIm + g + 12);
    Transpose(ra, rb, rc, rd);
    Transpose(ia, ib, ic, id);
    Butterfly<Inverse>(ra, ia, rb, ib, w1c, w1s);
    Butterfly<Inverse>(rc, ic, rd, id, w1c, w1s);
    Butterfly<Inverse>(ra, ia, rc, ic, w1c, w1s);
    Butterfly<Inverse>(rb, ib, rd, id, w3c, w3s);
    Transpose(ra, rb, rc, rd);
    Transpose(ia, ib, ic, id);
    if (Four) {
      Butterfly<Inverse>(ra, ia, rb, ib, v1c, v1s);
      Butterfly<Inverse>(rc, ic, rd, id, v1c, v1s);
      Butterfly<Inverse>(ra, ia, rc, ic, v2c, v2s);
      Butterfly<Inverse>(rb, ib, rd, id, v3c, v3s);
    }
    if (Scale) ra *= scale, rb *= scale, rc *= scale, rd *= scale, ia *= scale, ib *= scale, ic *= scale, id *= scale;
    StoreQuad(x.outRe + g, ra), StoreQuad(x.outRe + g + 4, rb), StoreQuad(x.outRe + g + 8, rc);
    StoreQuad(x.outRe + g + 12, rd);
    StoreQuad(x.outIm + g, ia), StoreQuad(x.outIm + g + 4, ib), StoreQuad(x.outIm + g + 8, ic);
    StoreQuad(x.outIm + g + 12, id);
  }
}

// One pass `half` over the pairs in [begin, end); `w` holds the twiddles of
// span 2 * half.
template <typename V, bool Inverse, bool Scale>
[[gnu::always_inline]] inline void OnePassOf(const Arrays& x, int32_t begin, int32_t end, int32_t half,
                                             const Roots& w, double scale) {
  constexpr int32_t kLanes = sizeof(V) / sizeof(double);
  for (int32_t g = begin; g < end; g += 2 * half) {
    for (int32_t j = 0; j < half; j += kLanes) {
      V ra, rb, ia, ib, c, s;
      Load(ra, x.inRe + g + j), Load(rb, x.inRe + g + j + half);
      Load(ia, x.inIm + g + j), Load(ib, x.inIm + g + j + half);
      Load(c, w.cosine + j), Load(s, w.sine + j);
      Butterfly<Inverse>(ra, ia, rb, ib, c, s);
      if (Scale) ra *= scale, rb *= scale, ia *= scale, ib *= scale;
      Store(x.outRe + g + j, ra), Store(x.outRe + g + j + half, rb);
      Store(x.outIm + g + j, ia), Store(x.outIm + g + j + half, ib);
    }
  }
}

// The sweeps of the passes from `half` up to (not including) `last`: four
// passes at once from the first while four remain, then two at a time
// while two remain, then one.
struct Sweeps {
  int count = 0;
  int32_t half[kMaxSweeps];
  int passes[kMaxSweeps];
  Sweeps(int32_t from, int32_t last) {
    for (int32_t h = from; h < last; h <<= passes[count - 1]) {
      half[count] = h;
      passes[count] = h == 1 && 16 <= last ? 4 : 4 * h <= last ? 2 : 1;
      ++count;
    }
  }
  // The span of the sweep's last pass.
  int32_t Span(int k) const { return half[k] << passes[k]; }
};

// One sweep `k` over [begin, end) in vectors V (Quad or Pair); `w` holds
// the twiddles of its last pass's span, `w4` those of span 4. The first
// passes go on transposed quartets with Quad; with Pair one at a time.
template <typename V, bool Inverse, bool Scale>
[[gnu::always_inline]] inline void Sweep(const Arrays& x, int32_t begin, int32_t end, const Sweeps& sweeps, int k,
                                         const Roots& w, const Roots& w4, double scale) {
  constexpr bool kQuad = sizeof(V) == sizeof(Quad);
  constexpr int32_t kLanes = sizeof(V) / sizeof(double);
  const int32_t half = sweeps.half[k];
  if constexpr (kQuad) {
    if (sweeps.passes[k] == 4) return FirstPasses<true, Inverse, Scale>(x, begin, end, w4, w, scale);
    if (sweeps.passes[k] == 2 && half == 1 && (end - begin) % 16 == 0)
      return FirstPasses<false, Inverse, Scale>(x, begin, end, w, w, scale);
  }
  if (sweeps.passes[k] == 4) {
    TwoPassesOf<double, Inverse, false>(x, begin, end, 1, w4, scale);
    const Arrays out{x.outRe, x.outIm, x.outRe, x.outIm};
    TwoPassesOf<V, Inverse, Scale>(out, begin, end, 4, w, scale);
  } else if (sweeps.passes[k] == 2) {
    if (half >= kLanes)
      TwoPassesOf<V, Inverse, Scale>(x, begin, end, half, w, scale);
    else
      TwoPassesOf<double, Inverse, Scale>(x, begin, end, half, w, scale);
  } else if (half >= kLanes) {
    OnePassOf<V, Inverse, Scale>(x, begin, end, half, w, scale);
  } else {
    OnePassOf<double, Inverse, Scale>(x, begin, end, half, w, scale);
  }
}

int Log2(int32_t n) { return __builtin_ctz(static_cast<uint32_t>(n)); }

// The twiddles of the spans the sweeps use. The sine table of the largest
// size holds those of span s at a stride of largest / s: for the largest
// span they are the table itself (cosines from its quarter on); the others
// are copied out once per transform, so that every sweep reads its
// twiddles one after the other.
class Twiddles {
 public:
  Twiddles(int32_t size, const double* table, int32_t shift, const Sweeps& first, const Sweeps& rest)
      : largest_(size << shift), table_(table) {
    std::size_t entries = 0;
    for (const Sweeps* sweeps : {&first, &rest})
      for (int k = 0; k < sweeps->count; ++k) {
        if (!Direct(sweeps->Span(k))) entries += static_cast<std::size_t>(sweeps->Span(k));
        if (sweeps->passes[k] == 4 && !Direct(4)) entries += 4;
      }
    double* next = local_;
    if (entries > kLocal) {
      storage_.reset(new double[entries]);
      next = storage_.get();
    }
    for (const Sweeps* sweeps : {&first, &rest})
      for (int k = 0; k < sweeps->count; ++k) {
        next = Fill(sweeps->Span(k), next);
        if (sweeps->passes[k] == 4) next = Fill(4, next);
      }
  }
  const Roots& Of(int32_t span) const { return roots_[Log2(span)]; }

 private:
  // A table of fewer than four entries holds no cosine to read.
  bool Direct(int32_t span) const { return span == largest_ && span >= 4; }

  double* Fill(int32_t span, double* next) {
    Roots& roots = roots_[Log2(span)];
    if (Direct(span)) {
      roots = Roots{table_ + largest_ / 4, table_};
      return next;
    }
    const int32_t count = span / 2;
    const int32_t stride = largest_ / span;
    double* cosine = next;
    double* sine = next + count;
    // The first twiddle is exactly 1.
    cosine[0] = 1.0;
    sine[0] = 0.0;
    for (int32_t k = 1; k < count; ++k) {
      cosine[k] = table_[largest_ / 4 + k * stride];
      sine[k] = table_[k * stride];
    }
    roots = Roots{cosine, sine};
    return next + span;
  }

  int32_t largest_;
  const double* table_;
  // The twiddles of transforms up to 4096 points fit in the object itself.
  static constexpr std::size_t kLocal = 1536;
  alignas(64) double local_[kLocal];
  std::unique_ptr<double[]> storage_;
  Roots roots_[32];
};

// Room for a transform's own twiddles, made there only when none were made
// beforehand (a std::optional would clear all of its room on every call).
class OwnTwiddles {
 public:
  OwnTwiddles() {}
  OwnTwiddles(const OwnTwiddles&) = delete;
  OwnTwiddles& operator=(const OwnTwiddles&) = delete;
  ~OwnTwiddles() {
    if (made_ != nullptr) made_->~Twiddles();
  }
  const Twiddles& Make(int32_t size, const double* table, int32_t shift, const Sweeps& first, const Sweeps& rest) {
    made_ = new (room_) Twiddles(size, table, shift, first, rest);
    return *made_;
  }

 private:
  alignas(Twiddles) unsigned char room_[sizeof(Twiddles)];
  Twiddles* made_ = nullptr;
};

// Sweep k of `sweeps` over [begin, end), scaled or not.
template <typename V, bool Inverse>
[[gnu::always_inline]] inline void RunSweep(const Sweeps& sweeps, int k, const Twiddles& tw, const Arrays& x,
                                            int32_t begin, int32_t end, bool scaled, double scale) {
  const Roots& w = tw.Of(sweeps.Span(k));
  const Roots& w4 = tw.Of(4);
  if (scaled)
    Sweep<V, Inverse, true>(x, begin, end, sweeps, k, w, w4, scale);
  else
    Sweep<V, Inverse, false>(x, begin, end, sweeps, k, w, w4, scale);
}

// Every pass over disjoint arrays: the first passes block by block (a block
// stays in the cache through all of them), the others over the whole array.
// (re, im) is where the data are and the result goes; (workRe, workIm)
// where the sweeps between the first and the last run (the same arrays, or
// a working buffer). The forward scaling by 1/size rides on the last sweep.
template <typename V, bool Inverse>
[[gnu::always_inline]] inline void AllPassesOf(int32_t size, double* re, double* im, double* workRe, double* workIm,
                                               const double* sine, int32_t shift, const Twiddles* prepared) {
  const int32_t block = size < kBlock ? size : kBlock;
  const Sweeps first(1, block), rest(block, size);
  OwnTwiddles own;
  const Twiddles& tw = prepared != nullptr ? *prepared : own.Make(size, sine, shift, first, rest);
  const double scale = 1.0 / size;
  // The first sweep of a block reads the caller's arrays, the last sweep of
  // all writes them.
  const Arrays fromCaller{re, im, workRe, workIm};
  const Arrays inWork{workRe, workIm, workRe, workIm};
  const Arrays toCaller{workRe, workIm, re, im};
  const Arrays onlyCaller{re, im, re, im};
  for (int32_t begin = 0; begin < size; begin += block) {
    for (int k = 0; k < first.count; ++k) {
      const bool last = rest.count == 0 && k == first.count - 1;
      const Arrays& x = k == 0 ? (last ? onlyCaller : fromCaller) : (last ? toCaller : inWork);
      RunSweep<V, Inverse>(first, k, tw, x, begin, begin + block, last && !Inverse, scale);
    }
  }
  for (int k = 0; k < rest.count; ++k) {
    const bool last = k == rest.count - 1;
    RunSweep<V, Inverse>(rest, k, tw, last ? toCaller : inWork, 0, size, last && !Inverse, scale);
  }
}

void AllPassesBaseline(int32_t size, double* re, double* im, double* workRe, double* workIm, bool inverse,
                       const double* sine, int32_t shift, const Twiddles* prepared) {
  if (inverse)
    AllPassesOf<Pair, true>(size, re, im, workRe, workIm, sine, shift, prepared);
  else
    AllPassesOf<Pair, false>(size, re, im, workRe, workIm, sine, shift, prepared);
}

__attribute__((target("avx2"))) void AllPassesAvx2(int32_t size, double* re, double* im, double* workRe,
                                                   double* workIm, bool inverse, const double* sine, int32_t shift,
                                                   const Twiddles* prepared) {
  if (inverse)
    AllPassesOf<Quad, true>(size, re, im, workRe, workIm, sine, shift, prepared);
  else
    AllPassesOf<Quad, false>(size, re, im, workRe, workIm, sine, shift, prepared);
}

// `prepared`: the twiddles of this size, table and shift, made beforehand;
// null: copied out of the table here.
void AllPasses(int32_t size, double* re, double* im, double* workRe, double* workIm, bool inverse,
               const double* sine, int32_t shift, const Twiddles* prepared) {
  if (cpu::HasAvx2())
    AllPassesAvx2(size, re, im, workRe, workIm, inverse, sine, shift, prepared);
  else
    AllPassesBaseline(size, re, im, workRe, workIm, inverse, sine, shift, prepared);
}

// The passes in their defining order, one butterfly at a time: for real and
// imaginary parts that overlap (the same array), where the order of the
// loads and stores decides the result.
void PassesInOrder(int32_t size, double* re, double* im, bool inverse, const double* sine, int32_t shift) {
  const int32_t largest = size << shift;
  for (int32_t half = 1; half < size; half *= 2) {
    const int32_t span = 2 * half;
    const int32_t stride = (size / span) << shift;
    for (int32_t j = 0; j < half; ++j) {
      double s = 0.0, c = 1.0;
      if (j > 0) {
        s = sine[j * stride];
        c = sine[largest / 4 + j * stride];
      }
      if (inverse) s = -s;
      for (int32_t a = j; a < size; a += span) {
        const int32_t b = a + half;
        const double tr = re[b] * c + im[b] * s;
        const double ti = im[b] * c - re[b] * s;
        re[b] = re[a] - tr;
        re[a] += tr;
        im[b] = im[a] - ti;
        im[a] += ti;
      }
    }
  }
}

}  // namespace

}  // namespace fsp::radix2

// The twiddles of one size, table and shift, made once (see radix2.h).
struct FspButterflyTwiddles {
  FspButterflyTwiddles(int32_t n, const double* table, int32_t tableShift, const fsp::radix2::Sweeps& first,
                       const fsp::radix2::Sweeps& rest)
      : size(n), sine(table), shift(tableShift), twiddles(n, table, tableShift, first, rest) {}
  int32_t size;
  const double* sine;
  int32_t shift;
  fsp::radix2::Twiddles twiddles;  // points into itself: made in place, never moved
};

namespace fsp::radix2 {

void Butterflies(int32_t size, double* re, double* im, bool inverse, const double* sine, int32_t shift) {
  Butterflies(size, re, im, inverse, sine, shift, nullptr);
}

void Butterflies(int32_t size, double* re, double* im, bool inverse, const double* sine, int32_t shift,
                 const FspButterflyTwiddles* prepared) {
  const Twiddles* tw = prepared != nullptr ? &prepared->twiddles : nullptr;
  if (size < 2) return;
  if (Overlap(size, re, im)) {
    PassesInOrder(size, re, im, inverse, sine, shift);
    if (!inverse) {
      for (int32_t i = 0; i < size; ++i) {
        re[i] /= size;
        im[i] /= size;
      }
    }
    return;
  }
  if (size >= kMinCopySize && Aliased4K(re, im)) {
    // The sweeps between the first and the last run in one working buffer
    // that holds both parts a gap apart, half a page away from the caller's
    // real parts: the first sweep reads the caller's arrays and the last
    // writes them back, so the copy costs no pass of its own.
    constexpr std::size_t kPage = 4096;
    std::unique_ptr<double[]> work(new double[2 * static_cast<std::size_t>(size) + kGap + kPage / sizeof(double)]);
    const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(work.get());
    const std::uintptr_t shiftBytes = (kPage / 2 + reinterpret_cast<std::uintptr_t>(re) - base) % kPage;
    double* workRe = work.get() + shiftBytes / sizeof(double);
    AllPasses(size, re, im, workRe, workRe + size + kGap, inverse, sine, shift, tw);
    return;
  }
  AllPasses(size, re, im, re, im, inverse, sine, shift, tw);
}

}  // namespace fsp::radix2

namespace fsp {

FspButterflyTwiddles* fspMakeButterflyTwiddles(int32_t size, const double* sine, int32_t shift) {
  using namespace fsp::radix2;
  if (size < 2 || (size & (size - 1)) != 0 || sine == nullptr || shift < 0 || shift > 30 ||
      (int64_t(size) << shift) > (int64_t(1) << 30))
    return nullptr;
  const int32_t block = size < kBlock ? size : kBlock;
  const Sweeps first(1, block), rest(block, size);
  try {
    return new FspButterflyTwiddles(size, sine, shift, first, rest);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void fspFreeButterflyTwiddles(FspButterflyTwiddles* twiddles) { delete twiddles; }

void fspFftSlotButterfliesWith(const FspButterflyTwiddles& twiddles, double* re, double* im, bool inverse) {
  fsp::radix2::Butterflies(twiddles.size, re, im, inverse, twiddles.sine, twiddles.shift, &twiddles);
}

}  // namespace fsp

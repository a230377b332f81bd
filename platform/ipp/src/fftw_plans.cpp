#include "fftw_plans.h"

#include "ipp/testing.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace ipp_fft {

template <typename R>
struct PlanEntry {
  using Plan = typename Fftw<R>::Plan;
  PlanKey key;
  Plan first = nullptr;                  // made on request
  std::atomic<Plan> measured{nullptr};  // made in the background, when asked for
  mutable std::atomic<int> runs{0};      // transforms run while not yet measured
  int holders = 0;                       // transform set-ups and the measuring queue
  bool idle = false;
  typename std::list<PlanEntry*>::iterator idlePosition;
};

namespace {

// Unheld plans kept per precision beyond those the transform set-ups hold.
constexpr std::size_t kIdlePlans = 32;
// Transforms an unmeasured plan runs before its measurement is queued: a
// size used once is never measured, and one-off sizes never keep the planner
// busy.
constexpr int kRunsBeforeMeasuring = 16;
// Sizes waiting for their measurement at most.
constexpr std::size_t kQueuedMeasurements = 16;
// Upper bound of one background measurement made in this process (when no
// child process can be started), in seconds. A measurement cut short by the
// bound keeps a plan but may leave it out of the wisdom; tests that read the
// wisdom back lift the bound (FFTW_NO_TIMELIMIT). A child measures without
// a bound.
constexpr double kMeasureSeconds = 1.0;
std::atomic<double> g_measureSeconds{kMeasureSeconds};
// The rigor of a child's measurement. The patient planner tries more
// algorithms than FFTW_MEASURE and, timing each of them, is less often
// misled by a busy machine; it takes minutes at a million points, which a
// child spends once per size and machine (the wisdom keeps its plan).
// Plans are looked up in the wisdom as FFTW_MEASURE, which a patient
// entry answers too.
constexpr unsigned kChildRigor = FFTW_PATIENT;

// The per-user folder of the wisdom files; empty when none can be named.
std::filesystem::path WisdomFolder() {
  if (const char* dir = std::getenv("TAVIK_FFTW_WISDOM_DIR"); dir != nullptr && *dir != '\0') return dir;
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache != nullptr && *cache != '\0')
    return std::filesystem::path(cache) / "tavik";
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
    return std::filesystem::path(home) / ".cache" / "tavik";
  return {};
}

// Keeps the shared library that holds `function` loaded for the rest of the
// process. The handle is never closed.
void KeepLoaded(void* function) {
  Dl_info info{};
  if (dladdr(function, &info) == 0 || info.dli_fname == nullptr) return;
  dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

template <typename R>
class PlanCache {
 public:
  using Plan = typename Fftw<R>::Plan;
  using Entry = PlanEntry<R>;

  // In static storage and never destroyed: transform set-ups may be freed by
  // other objects' destructors at exit, or when the library is unloaded. The
  // closer, made with the cache and so run after every static object made
  // later, stops the measuring thread and destroys the plans no transform
  // set-up holds; from then on a plan is destroyed as soon as its last
  // transform set-up is freed. Once the last one is, the cache holds no
  // memory (its containers allocate only for what they hold), and unloading
  // the library leaves nothing behind.
  static PlanCache& Instance() {
    alignas(PlanCache) static unsigned char storage[sizeof(PlanCache)];
    static PlanCache* cache = new (storage) PlanCache;
    static const struct Closer {
      PlanCache* cache;
      ~Closer() { cache->Close(); }
    } closer{cache};
    return *cache;
  }

  Entry* Acquire(const PlanKey& key) {
    {
      std::lock_guard<std::mutex> guard(m_lock);
      if (Entry* e = HoldExisting(key)) return e;
    }
    // Planning under the planner lock only: lookups of existing plans go on
    // meanwhile.
    std::lock_guard<std::mutex> planning(m_planner);
    {
      std::lock_guard<std::mutex> guard(m_lock);
      if (Entry* e = HoldExisting(key)) return e;
    }
    LoadWisdom();
    DestroyLocked({});
    auto entry = std::make_unique<Entry>();
    entry->key = key;
    bool measureLater = false;
    if (key.rigor == Rigor::kMeasure) {
      entry->first = Make(key, FFTW_MEASURE | FFTW_WISDOM_ONLY);
      if (entry->first != nullptr) entry->measured.store(entry->first, std::memory_order_release);
      measureLater = entry->first == nullptr;
    }
    if (entry->first == nullptr) entry->first = Make(key, FFTW_ESTIMATE);
    if (entry->first == nullptr) return nullptr;
    if (!measureLater) entry->runs.store(-1, std::memory_order_relaxed);  // nothing to measure

    std::lock_guard<std::mutex> guard(m_lock);
    Entry* e = entry.get();
    e->holders = 1;
    m_entries.emplace(key, std::move(entry));
    return e;
  }

  // Queues the entry's measurement. A full queue takes no more: the entry
  // asks again after as many runs, and the queue never holds plans without
  // bound.
  void RequestMeasurement(Entry* e) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_queue.size() >= kQueuedMeasurements || m_stop) {
      e->runs.store(0, std::memory_order_relaxed);
      return;
    }
    ++e->holders;  // the queue holds it until it is measured
    m_queue.push_back(e);
    StartMeasuring();
    m_wake.notify_one();
  }

  void Release(Entry* e) {
    std::vector<Plan> victims;
    {
      std::lock_guard<std::mutex> guard(m_lock);
      DropHold(e, victims);
    }
    Destroy(victims);
  }

  bool WaitUntilMeasured(std::chrono::milliseconds bound) {
    std::unique_lock<std::mutex> guard(m_lock);
    return m_done.wait_for(guard, bound, [this] { return m_queue.empty() && !m_measuring; });
  }

  ipp_testing::PlanCounts Count() {
    std::lock_guard<std::mutex> guard(m_lock);
    ipp_testing::PlanCounts counts;
    counts.plans = static_cast<int>(m_entries.size());
    counts.idle = static_cast<int>(m_idle.size());
    for (const auto& [key, e] : m_entries)
      if (e->measured.load(std::memory_order_acquire) != nullptr) ++counts.measured;
    counts.pending = static_cast<int>(m_queue.size()) + (m_measuring ? 1 : 0);
    return counts;
  }

  void Forget() {
    std::lock_guard<std::mutex> planning(m_planner);
    std::vector<Plan> victims;
    {
      std::lock_guard<std::mutex> guard(m_lock);
      while (!m_idle.empty()) Evict(m_idle.front(), victims);
    }
    DestroyLocked(victims);
    Fftw<R>::Forget();
    m_wisdomLoaded = false;
  }

  // Stops measuring and destroys every plan no transform set-up holds; plans released
  // later are destroyed at once instead of being kept.
  void Close() {
    StopMeasuring();
    std::lock_guard<std::mutex> planning(m_planner);
    std::vector<Plan> victims;
    {
      std::lock_guard<std::mutex> guard(m_lock);
      m_closed = true;
      while (!m_queue.empty()) {
        Entry* e = m_queue.front();
        m_queue.pop_front();
        DropHold(e, victims);
      }
      while (!m_idle.empty()) Evict(m_idle.front(), victims);
    }
    DestroyLocked(victims);
  }

  // Measured plans wait (true) before they replace the estimated ones, or
  // go on (false).
  void HoldMeasured(bool hold) {
    {
      std::lock_guard<std::mutex> guard(m_lock);
      m_holdMeasured = hold;
    }
    m_wake.notify_all();
  }

  void StopMeasuring() {
    {
      std::lock_guard<std::mutex> guard(m_lock);
      m_stop = true;
      if (m_child > 0) kill(m_child, SIGKILL);
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
  }

 private:
  // Every library of the process carries its own copy of this cache (and
  // of its lock) over the one FFTW of the process, so FFTW's planner is
  // made to serialise itself as well.
  //
  // FFTW keeps its planner (the algorithms it has set up, and the wisdom)
  // for the whole process in memory that only its own globals point to. A
  // library that carries this cache may be unloaded, and FFTW with it when
  // no other library uses it: the planner's memory would be lost, and the
  // library loaded again would start a planner of its own. So FFTW stays
  // loaded once a cache uses it, and so does its threads library, whose
  // lock FFTW's planner calls.
  PlanCache() {
    KeepLoaded(Fftw<R>::PlannerFunction());
    KeepLoaded(Fftw<R>::ThreadsFunction());
    Fftw<R>::MakePlannerThreadSafe();
  }

  // Under m_lock.
  Entry* HoldExisting(const PlanKey& key) {
    auto it = m_entries.find(key);
    if (it == m_entries.end()) return nullptr;
    Entry* e = it->second.get();
    if (e->idle) {
      m_idle.erase(e->idlePosition);
      e->idle = false;
    }
    ++e->holders;
    return e;
  }

  // Under m_lock; plans to destroy are collected for DestroyLocked.
  void DropHold(Entry* e, std::vector<Plan>& victims) {
    if (--e->holders > 0) return;
    e->idle = true;
    e->idlePosition = m_idle.insert(m_idle.end(), e);
    const std::size_t keep = m_closed ? 0 : kIdlePlans;
    while (m_idle.size() > keep) Evict(m_idle.front(), victims);
  }

  void Evict(Entry* e, std::vector<Plan>& victims) {
    m_idle.erase(e->idlePosition);
    Plan measured = e->measured.load(std::memory_order_acquire);
    if (measured != nullptr && measured != e->first) victims.push_back(measured);
    victims.push_back(e->first);
    const PlanKey key = e->key;  // the entry goes with its map node
    m_entries.erase(key);
  }

  // Destroys the plans now, or, while a measurement holds the planner, the
  // next time the planner is taken: releasing a transform set-up never waits for one.
  void Destroy(const std::vector<Plan>& victims) {
    if (victims.empty()) return;
    std::unique_lock<std::mutex> planning(m_planner, std::try_to_lock);
    if (!planning.owns_lock()) {
      std::lock_guard<std::mutex> guard(m_lock);
      m_unused.insert(m_unused.end(), victims.begin(), victims.end());
      return;
    }
    DestroyLocked(victims);
  }
  // Under the planner lock; also destroys the plans left for later.
  void DestroyLocked(const std::vector<Plan>& victims) {
    std::vector<Plan> later;
    {
      std::lock_guard<std::mutex> guard(m_lock);
      later.swap(m_unused);
    }
    for (Plan p : victims) Fftw<R>::Destroy(p);
    for (Plan p : later) Fftw<R>::Destroy(p);
  }

  // Under the planner lock.
  Plan Make(const PlanKey& key, unsigned rigor) const {
    using C = typename Fftw<R>::Complex;
    unsigned flags = rigor | (key.alignment == Alignment::kAny ? FFTW_UNALIGNED : 0u);
    if (key.placement == Placement::kPreserveInput) flags |= FFTW_PRESERVE_INPUT;
    if (key.placement == Placement::kOutOfPlace && key.shape == Shape::kReal && key.dir == Direction::kInverse)
      flags |= FFTW_DESTROY_INPUT;
    const std::size_t count = key.shape == Shape::kReal ? static_cast<std::size_t>(key.n) / 2 + 1
                                                        : static_cast<std::size_t>(key.n);
    auto* in = static_cast<C*>(Fftw<R>::Malloc(sizeof(C) * count));
    auto* out = key.placement == Placement::kInPlace ? in : static_cast<C*>(Fftw<R>::Malloc(sizeof(C) * count));
    Plan plan = nullptr;
    if (in != nullptr && out != nullptr) {
      if (key.shape == Shape::kSplit) {
        // The real parts in the first half of the block, the imaginary in the second.
        auto* ri = reinterpret_cast<R*>(in);
        auto* ro = reinterpret_cast<R*>(out);
        plan = Fftw<R>::Split(key.n, ri, ri + key.n, ro, ro + key.n, flags);
      } else if (key.shape == Shape::kComplex)
        plan = Fftw<R>::C2C(key.n, in, out, key.dir == Direction::kForward ? FFTW_FORWARD : FFTW_BACKWARD, flags);
      else if (key.dir == Direction::kForward)
        plan = Fftw<R>::R2C(key.n, reinterpret_cast<R*>(in), out, flags);
      else
        plan = Fftw<R>::C2R(key.n, in, reinterpret_cast<R*>(out), flags);
    }
    if (out != in) Fftw<R>::Free(out);
    Fftw<R>::Free(in);
    return plan;
  }

  // Under the planner lock: once per process (again after Forget).
  void LoadWisdom() {
    if (m_wisdomLoaded) return;
    m_wisdomLoaded = true;
    const std::filesystem::path folder = WisdomFolder();
    if (!folder.empty()) Fftw<R>::Import((folder / Fftw<R>::kWisdomFile).c_str());
  }

  // Under the planner lock. Written beside the file and renamed over it, so
  // that a reader never sees half a file.
  static void SaveWisdom() {
    const std::filesystem::path folder = WisdomFolder();
    if (folder.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::filesystem::path file = folder / Fftw<R>::kWisdomFile;
    std::filesystem::path temp = file;
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".tmp%ld", static_cast<long>(getpid()));
    temp += suffix;
    if (Fftw<R>::Export(temp.c_str()))
      std::filesystem::rename(temp, file, ec);
    if (ec || std::filesystem::exists(temp, ec)) std::filesystem::remove(temp, ec);
  }

  // Under m_lock.
  void StartMeasuring() {
    if (m_thread.joinable() || m_stop) return;
    m_thread = std::thread([this] { MeasureLoop(); });
  }

  void MeasureLoop() {
    std::unique_lock<std::mutex> guard(m_lock);
    for (;;) {
      m_wake.wait(guard, [this] { return m_stop || !m_queue.empty(); });
      if (m_stop) return;
      Entry* e = m_queue.front();
      m_queue.pop_front();
      m_measuring = true;
      const PlanKey key = e->key;
      guard.unlock();
      Plan plan = nullptr;
      if (!MeasureInChild(key, plan)) {
        std::lock_guard<std::mutex> planning(m_planner);
        Fftw<R>::SetTimeLimit(g_measureSeconds.load());
        plan = Make(key, FFTW_MEASURE);
        if (plan != nullptr) SaveWisdom();
        DestroyLocked({});
      }
      std::vector<Plan> victims;
      guard.lock();
      m_wake.wait(guard, [this] { return !m_holdMeasured || m_stop; });
      if (plan != nullptr) e->measured.store(plan, std::memory_order_release);
      DropHold(e, victims);
      m_measuring = false;
      if (m_queue.empty()) m_done.notify_all();
      guard.unlock();
      Destroy(victims);
      guard.lock();
    }
  }

  // Has the key's transform measured by a child process without a time
  // limit and makes the plan from the wisdom the child writes back (null
  // when the child found none or was stopped). The planner lock is held only
  // while the child is made and while the wisdom is read in. False when no
  // child could be started.
  bool MeasureInChild(const PlanKey& key, Plan& plan) {
#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer's allocator (GCC 12's run-time) takes no part in
    // fork: a child made while another thread of this process allocates
    // inherits the allocator's lock held and waits for it forever at its
    // first allocation. Such builds measure in this process.
    (void)key;
    (void)plan;
    return false;
#endif
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) return false;
    const pid_t parent = getpid();
    pid_t child = -1;
    {
      std::lock_guard<std::mutex> planning(m_planner);
      child = fork();
      if (child == 0) MeasureAndExit(key, pipeEnds[1], parent);
    }
    close(pipeEnds[1]);
    if (child < 0) {
      close(pipeEnds[0]);
      return false;
    }
    {
      std::lock_guard<std::mutex> guard(m_lock);
      m_child = child;
      if (m_stop) kill(child, SIGKILL);
    }
    std::string wisdom;
    char buffer[4096];
    for (;;) {
      const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
      if (got > 0) wisdom.append(buffer, static_cast<std::size_t>(got));
      else if (got == 0 || errno != EINTR) break;
    }
    close(pipeEnds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    {
      std::lock_guard<std::mutex> guard(m_lock);
      m_child = -1;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || wisdom.empty()) return true;
    std::lock_guard<std::mutex> planning(m_planner);
    if (Fftw<R>::ImportText(wisdom.c_str())) {
      plan = Make(key, FFTW_MEASURE | FFTW_WISDOM_ONLY);
      if (plan != nullptr) SaveWisdom();
    }
    DestroyLocked({});
    return true;
  }

  // In the child: measures the transform, writes all the wisdom it has to
  // `out` and exits (1 when there is no plan or the text cannot be sent). It
  // keeps no other descriptor of the parent's open, so that nobody waits for
  // the end of a file or socket on its account, and ends with its parent.
  [[noreturn]] void MeasureAndExit(const PlanKey& key, int out, pid_t parent) const {
    if (out > 0) close_range(0, static_cast<unsigned>(out) - 1, 0);
    close_range(static_cast<unsigned>(out) + 1, ~0u, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(1);
    Fftw<R>::SetTimeLimit(FFTW_NO_TIMELIMIT);
    Plan plan = Make(key, kChildRigor);
    char* text = plan != nullptr ? Fftw<R>::ExportText() : nullptr;
    if (text == nullptr) _exit(1);
    const std::size_t length = std::strlen(text);
    for (std::size_t sent = 0; sent < length;) {
      const ssize_t put = write(out, text + sent, length - sent);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) _exit(1);
      sent += static_cast<std::size_t>(put);
    }
    _exit(0);
  }

  std::mutex m_planner;  // FFTW's planner: plan making and destruction, wisdom
  std::mutex m_lock;     // the members below
  std::condition_variable m_wake;
  std::condition_variable m_done;
  std::map<PlanKey, std::unique_ptr<Entry>> m_entries;
  std::list<Entry*> m_idle;  // unheld, least recently used first
  std::list<Entry*> m_queue;
  std::vector<Plan> m_unused;  // released while the planner was busy
  bool m_measuring = false;
  bool m_stop = false;
  bool m_closed = false;  // at exit: no unheld plan is kept
  bool m_holdMeasured = false;
  bool m_wisdomLoaded = false;  // guarded by m_planner
  pid_t m_child = -1;           // the measuring child process, while one runs
  std::thread m_thread;
};

}  // namespace

template <typename R>
PlanEntry<R>* AcquirePlan(const PlanKey& key) {
  return PlanCache<R>::Instance().Acquire(key);
}

template <typename R>
void ReleasePlan(PlanEntry<R>* entry) {
  if (entry != nullptr) PlanCache<R>::Instance().Release(entry);
}

template <typename R>
typename Fftw<R>::Plan PlanOf(const PlanEntry<R>* entry) {
  typename Fftw<R>::Plan measured = entry->measured.load(std::memory_order_acquire);
  if (measured != nullptr) return measured;
  // Entries that need no measurement count from -1 downwards, never reaching
  // the threshold.
  if (entry->runs.load(std::memory_order_relaxed) >= 0 &&
      entry->runs.fetch_add(1, std::memory_order_relaxed) == kRunsBeforeMeasuring)
    PlanCache<R>::Instance().RequestMeasurement(const_cast<PlanEntry<R>*>(entry));
  return entry->first;
}

template PlanEntry<float>* AcquirePlan<float>(const PlanKey&);
template PlanEntry<double>* AcquirePlan<double>(const PlanKey&);
template void ReleasePlan<float>(PlanEntry<float>*);
template void ReleasePlan<double>(PlanEntry<double>*);
template Fftw<float>::Plan PlanOf<float>(const PlanEntry<float>*);
template Fftw<double>::Plan PlanOf<double>(const PlanEntry<double>*);

}  // namespace ipp_fft

namespace ipp_testing {

bool WaitForPlanner(int milliseconds) {
  const std::chrono::milliseconds bound(milliseconds);
  return ipp_fft::PlanCache<double>::Instance().WaitUntilMeasured(bound) &&
         ipp_fft::PlanCache<float>::Instance().WaitUntilMeasured(bound);
}

PlanCounts CountPlans(bool doublePrecision) {
  return doublePrecision ? ipp_fft::PlanCache<double>::Instance().Count()
                         : ipp_fft::PlanCache<float>::Instance().Count();
}

void ClosePlans() {
  ipp_fft::PlanCache<double>::Instance().Close();
  ipp_fft::PlanCache<float>::Instance().Close();
}

void LiftMeasureTimeLimit(bool lift) {
  ipp_fft::g_measureSeconds.store(lift ? FFTW_NO_TIMELIMIT : ipp_fft::kMeasureSeconds);
}

void HoldMeasuredPlans(bool hold) {
  ipp_fft::PlanCache<double>::Instance().HoldMeasured(hold);
  ipp_fft::PlanCache<float>::Instance().HoldMeasured(hold);
}

void ForgetPlans() {
  ipp_fft::PlanCache<double>::Instance().Forget();
  ipp_fft::PlanCache<float>::Instance().Forget();
}

}  // namespace ipp_testing

#include "frame/library_call.h"

#include <cfenv>
#include <csetjmp>
#include <csignal>
#include <cstdlib>

namespace frame {
namespace {

constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};
constexpr int kSignalCount = sizeof kFaultSignals / sizeof kFaultSignals[0];

struct sigaction previous[kSignalCount];
thread_local sigjmp_buf* activeCall = nullptr;

int SlotOf(int signal) {
  for (int i = 0; i < kSignalCount; ++i)
    if (kFaultSignals[i] == signal) return i;
  return -1;
}

// A signal raised by the processor for the instruction that ran, not one
// sent by kill, tkill or sigqueue (those carry a code of 0 or below).
bool RaisedByTheProcessor(const siginfo_t* info) { return info && info->si_code > 0; }

void OnFault(int signal, siginfo_t* info, void* context) {
  sigjmp_buf* call = activeCall;
  if (call && RaisedByTheProcessor(info)) {
    activeCall = nullptr;
    siglongjmp(*call, 1);
  }
  // Not a fault of a guarded call: what was there before handles it.
  const int slot = SlotOf(signal);
  const struct sigaction& before = previous[slot];
  if (before.sa_flags & SA_SIGINFO) {
    before.sa_sigaction(signal, info, context);
  } else if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
    before.sa_handler(signal);
  } else {
    // Default action. A processor fault recurs when its instruction runs
    // again; a sent signal is raised once more, now with the default action.
    struct sigaction fallback{};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    if (!RaisedByTheProcessor(info)) raise(signal);
  }
}

void InstallHandlers() {
  struct sigaction action{};
  action.sa_sigaction = OnFault;
  // SA_ONSTACK: a stack overflow is caught on the thread's alternate stack.
  action.sa_flags = SA_SIGINFO | SA_NODEFER | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < kSignalCount; ++i) sigaction(kFaultSignals[i], &action, &previous[i]);
}

// The calling thread's alternate signal stack: the one it has, else one of
// our own for the thread's lifetime.
class AlternateStack {
 public:
  AlternateStack() {
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) return;
    const size_t size = SIGSTKSZ < 65536 ? 65536 : SIGSTKSZ;
    memory_ = std::malloc(size);
    if (!memory_) return;
    stack_t own{};
    own.ss_sp = memory_;
    own.ss_size = size;
    if (sigaltstack(&own, nullptr) != 0) {
      std::free(memory_);
      memory_ = nullptr;
    }
  }
  ~AlternateStack() {
    if (!memory_) return;
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    sigaltstack(&off, nullptr);
    std::free(memory_);
  }
  AlternateStack(const AlternateStack&) = delete;
  AlternateStack& operator=(const AlternateStack&) = delete;

 private:
  void* memory_ = nullptr;
};

// The part a fault jumps out of: nothing here owns a resource.
[[gnu::noinline]] bool RunCatchingFaults(void (*call)(void*), void* context) {
  sigjmp_buf jump;
  sigjmp_buf* const outer = activeCall;
  if (sigsetjmp(jump, 1) != 0) {
    activeCall = outer;
    return false;
  }
  activeCall = &jump;
  call(context);
  activeCall = outer;
  return true;
}

// The fault handlers, once per process, and the calling thread's alternate
// stack, before the first guarded call.
void PrepareFaultHandling() {
  static const bool installed = (InstallHandlers(), true);
  (void)installed;
  thread_local AlternateStack alternateStack;
  (void)alternateStack;
}

}  // namespace

bool RunGuardedCall(Interpreter interpreter, void (*call)(void*), void* context) {
  PrepareFaultHandling();
  std::fenv_t callerEnvironment;
  std::fegetenv(&callerEnvironment);
  PyThreadState* const state = interpreter == Interpreter::Released ? PyEval_SaveThread() : nullptr;
  const bool completed = RunCatchingFaults(call, context);
  if (state) PyEval_RestoreThread(state);
  std::fesetenv(&callerEnvironment);
  return completed;
}

std::mutex& ModuleLock() {
  static std::mutex lock;
  return lock;
}

bool RunModuleLockedCall(Interpreter interpreter, void (*call)(void*), void* context) {
  PyThreadState* state = PyEval_SaveThread();
  std::mutex& lock = ModuleLock();
  lock.lock();
  const bool held = interpreter == Interpreter::Held;
  if (held) PyEval_RestoreThread(state);
  // The interpreter lock is already where the call wants it: the guard
  // leaves it alone and keeps the floating-point environment.
  const bool completed = RunGuardedCall(Interpreter::Held, call, context);
  if (held) state = PyEval_SaveThread();
  lock.unlock();
  PyEval_RestoreThread(state);
  return completed;
}

PyObject* RuntimeFault() {
  PyErr_SetString(PyExc_RuntimeError, "runtime error");
  return nullptr;
}

std::unique_ptr<char[]> NewTextBuffer(size_t size) {
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[size]);
  if (!buffer) {
    PyErr_NoMemory();
    return nullptr;
  }
  buffer[0] = '\0';
  return buffer;
}

}  // namespace frame

#include "frame/library_call.h"

#include <csetjmp>
#include <csignal>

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

void OnFault(int signal, siginfo_t* info, void* context) {
  if (sigjmp_buf* call = activeCall) {
    activeCall = nullptr;
    siglongjmp(*call, 1);
  }
  // Not inside a guarded call: what was there before handles it.
  const int slot = SlotOf(signal);
  const struct sigaction& before = previous[slot];
  if (before.sa_flags & SA_SIGINFO) {
    before.sa_sigaction(signal, info, context);
  } else if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
    before.sa_handler(signal);
  } else {
    // Default action: the faulting instruction runs again and ends the process.
    struct sigaction fallback{};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
  }
}

void InstallHandlers() {
  struct sigaction action{};
  action.sa_sigaction = OnFault;
  action.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < kSignalCount; ++i) sigaction(kFaultSignals[i], &action, &previous[i]);
}

}  // namespace

bool RunCatchingFaults(void (*call)(void*), void* context) {
  static const bool installed = (InstallHandlers(), true);
  (void)installed;
  sigjmp_buf jump;
  sigjmp_buf* outer = activeCall;
  if (sigsetjmp(jump, 1) != 0) {
    activeCall = outer;
    return false;
  }
  activeCall = &jump;
  call(context);
  activeCall = outer;
  return true;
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

#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "win/export.h"
#include "win/types.h"

namespace win {

// A window handle: a process-wide integer, 0 for none. Handles are never
// reused while the process runs. A window belongs to the thread that created
// it; when that thread ends, its windows are destroyed and the messages
// waiting for them dropped, as on Windows.
using HWND = intptr_t;

inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_USER = 0x0400;

// One posted message.
struct MSG {
  HWND hwnd = 0;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

// Handles the messages of one window on the thread that owns it.
using WindowProc = std::function<void(const MSG&)>;

// Told (on the posting thread) that a message waits for the thread that
// installed it; a GUI toolkit uses it to schedule DispatchMessages on its own
// thread. Must not block.
using WakeCallback = std::function<void()>;

// Creates a window handle owned by the calling thread: its messages are
// drained by that thread. The caption is how other code finds it.
WIN_API HWND CreateWindowHandle(const std::string& caption, WindowProc proc = {});

// Forgets the window and drops its queued messages; false for an unknown handle.
WIN_API bool DestroyWindowHandle(HWND hwnd);

WIN_API bool IsWindow(HWND hwnd);

// Replaces the handler of a window; false for an unknown handle.
WIN_API bool SetWindowProc(HWND hwnd, WindowProc proc);

WIN_API bool SetWindowText(HWND hwnd, const std::string& caption);

// The caption, "" for an unknown handle.
WIN_API std::string GetWindowText(HWND hwnd);

// The oldest window whose caption equals the text exactly; 0 when there is
// none or the text is empty.
WIN_API HWND FindWindow(const std::string& caption);

// At most this many posted messages wait for one thread.
inline constexpr size_t kPostedMessageLimit = 10000;

// Queues a message for the window and wakes its owning thread; never waits.
// False when the window does not exist or its thread already has
// kPostedMessageLimit messages waiting. Safe from any thread.
WIN_API bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Removes every queued message with that number for that window, unhandled.
// Returns how many were removed. Safe from any thread.
WIN_API size_t RemoveMessages(HWND hwnd, UINT message);

// How many messages wait for the window.
WIN_API size_t QueuedMessageCount(HWND hwnd);

// Installs the calling thread's wake callback (empty removes it).
WIN_API void SetWakeCallback(WakeCallback wake);

// Takes the oldest message for the calling thread's windows without waiting;
// false when none is queued.
WIN_API bool PeekMessage(MSG& msg);

// Takes the oldest message for the calling thread's windows, waiting at most
// timeoutMs of the replaceable clock (INFINITE: no limit); false when none
// came in time.
WIN_API bool GetMessage(MSG& msg, DWORD timeoutMs);

// Hands every message queued for the calling thread's windows when the call
// began, oldest first, to its window's handler; messages posted meanwhile
// wait for the next call (the wake callback announces them). Returns how
// many were handled.
WIN_API size_t DispatchMessages();

}  // namespace win

import ctypes
import ctypes.util
import os
import threading
import time

import pytest

FE_DIVBYZERO = 0x04
FE_INEXACT = 0x20
FE_ALL_EXCEPT = 0x3D
LINUX_DEFAULT_CW = 0x037F

libm = ctypes.CDLL(ctypes.util.find_library("m"))


def three_ints(fn):
    values = [ctypes.c_int32(-1) for _ in range(3)]
    fn(*[ctypes.byref(v) for v in values])
    return tuple(v.value for v in values)


def test_local_date_and_time_follow_the_real_clock(qvcmn):
    # The field order is checked exactly through a stand-in clock in the C++
    # tests; here only that the library reads the machine's local time. A
    # reading may straddle a second boundary, so it is compared loosely.
    date = three_ints(qvcmn.GetDate)
    clock = three_ints(qvcmn.GetTime)
    reading = time.mktime((*date, *clock, 0, 0, -1))
    assert abs(reading - time.time()) <= 2


@pytest.mark.parametrize("hour,minute,second", [(24, 0, 0), (-1, 0, 0), (0, 60, 0), (0, 0, 60)])
def test_impossible_time_is_refused(qvcmn, hour, minute, second):
    assert qvcmn.SetTime(hour, minute, second) == 0


@pytest.mark.parametrize("year,month,day", [(2023, 2, 29), (2024, 13, 1), (2024, 4, 31)])
def test_impossible_date_is_refused(qvcmn, year, month, day):
    assert qvcmn.SetDate(year, month, day) == 0


def test_wait_millisecond_passes_more_than_the_time(qvcmn):
    start_tick, start = qvcmn.timeGetTime(), time.monotonic()
    qvcmn.WaitMilliSecond(10)
    ticks = (qvcmn.timeGetTime() - start_tick) & 0xFFFFFFFF
    elapsed_ms = (time.monotonic() - start) * 1000
    assert ticks > 10
    assert elapsed_ms >= 10


def run_bounded(fn, *args):
    """Runs fn in a thread and reports whether it returned within 2 s."""
    worker = threading.Thread(target=fn, args=args, daemon=True)
    worker.start()
    worker.join(timeout=2)
    return not worker.is_alive()


def test_zero_and_negative_waits_return_at_once(qvcmn):
    assert run_bounded(qvcmn.WaitMilliSecond, 0)
    assert run_bounded(qvcmn.Sleep, -5)
    assert run_bounded(qvcmn.Sleep, 0)


def test_clock_follows_the_system_millisecond_clock(qvcmn):
    # The monotonic interval brackets the tick interval, so preemption between
    # two readings can only lengthen the outer one.
    start = time.monotonic()
    start_tick = qvcmn.timeGetTime()
    qvcmn.Sleep(5)
    end_tick = qvcmn.timeGetTime()
    elapsed_ms = (time.monotonic() - start) * 1000
    ticks = (end_tick - start_tick) & 0xFFFFFFFF
    assert 5 <= ticks <= elapsed_ms + 1


def test_thread_priority_sets_the_calling_threads_nice_value(qvcmn):
    main_nice = os.getpriority(os.PRIO_PROCESS, threading.get_native_id())
    seen = []

    def worker():
        tid = threading.get_native_id()
        for priority in (-1, -2, -15, 7):  # 7 is no priority: nothing changes
            qvcmn.SetCurrentThreadPriority(priority)
            seen.append(os.getpriority(os.PRIO_PROCESS, tid))

    assert run_bounded(worker)
    assert seen == [5, 10, 19, 19]
    assert os.getpriority(os.PRIO_PROCESS, threading.get_native_id()) == main_nice


def test_control_word_is_read_and_kept(qvcmn):
    assert qvcmn.Get8087CWP() == LINUX_DEFAULT_CW
    qvcmn.timeGetTime()  # a guarded export restores the caller's word
    assert qvcmn.Get8087CWP() == LINUX_DEFAULT_CW


def test_reading_the_control_word_clears_pending_exceptions(qvcmn):
    libm.feraiseexcept(FE_INEXACT)
    assert libm.fetestexcept(FE_ALL_EXCEPT) == FE_INEXACT
    qvcmn.Get8087CWP()
    assert libm.fetestexcept(FE_ALL_EXCEPT) == 0


@pytest.mark.parametrize("a,b,expected", [
    (1.0, 4.0, 0.25),
    (1.0, 3.0, 1.0 / 3.0),  # inexact stays masked under the default word
    (1.0, 0.0, 456.0),      # zero divide, invalid and overflow are unmasked there
    (0.0, 0.0, 456.0),
    (1e308, 1e-10, 456.0),
    (-6.0, 0.5, -12.0),
])
def test_float_division_under_the_default_word(qvcmn, a, b, expected):
    out = ctypes.c_double(-1.0)
    qvcmn.Test8087FloatP(a, b, ctypes.byref(out))
    assert out.value == expected
    assert qvcmn.Get8087CWP() == LINUX_DEFAULT_CW
    assert libm.fetestexcept(FE_ALL_EXCEPT) == 0


@pytest.mark.parametrize("a,b,expected", [
    (7, 0, 123), (7, 2, 3), (-7, 2, -3), (-2147483648, -1, 123), (-2147483648, 1, -2147483648),
])
def test_integer_division(qvcmn, a, b, expected):
    assert qvcmn.Test8087IntP(a, b) == expected

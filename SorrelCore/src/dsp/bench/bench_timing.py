"""Timing helper the benchmark scripts share."""
import time


def best(repeats, f, clock=time.perf_counter):
    """The shortest of repeats calls of f, by clock (wall time unless told:
    time.thread_time counts only the processor time of this thread, which a
    busy machine does not stretch)."""
    times = []
    for _ in range(repeats):
        t0 = clock()
        f()
        times.append(clock() - t0)
    return min(times)

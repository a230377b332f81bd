"""A computing module made by the frame, as a script sees it: its own error
class, RuntimeError "Runtime error" for a fault inside a locked call, and
the module lock taken only after the interpreter is given up."""

import faulthandler
import os
import sys
import threading

import pytest

sys.path.insert(0, os.environ["TAVIK_TEST_LIB_DIR"])
import frameFaultProbe as probe  # noqa: E402


def test_error_class_from_the_module_spec():
    assert issubclass(probe.error, Exception)
    assert probe.error.__module__ == "frameFault" and probe.error.__name__ == "error"


@pytest.mark.parametrize("method", [probe.fault, probe.faultReleased])
def test_a_fault_in_a_locked_call_is_the_modules_runtime_error(method):
    for _ in range(2):  # the module lock is free again after a fault
        with pytest.raises(RuntimeError, match="^Runtime error$"):
            method()
    assert probe.heldCall() is True


def test_a_call_waiting_for_the_module_lock_holds_no_interpreter():
    # A hang here would be the failure: end it with a report, not a stall.
    # The report goes to the process's own standard error, which a capture of
    # sys.stderr (pytest's --capture=sys) cannot take away.
    faulthandler.dump_traceback_later(60, exit=True, file=sys.__stderr__)
    try:
        results = {}
        holder = threading.Thread(target=lambda: results.update(holder=probe.lockedWait()))
        holder.start()
        assert probe.awaitEntered()
        waiter = threading.Thread(target=lambda: results.update(waiter=probe.heldCall()))
        waiter.start()
        # This thread keeps running Python while the other waits for the lock.
        while probe.arrivals() < 1:
            pass
        total = sum(range(100000))
        probe.release()
        holder.join(30)
        waiter.join(30)
        assert total == 4999950000
        assert results == {"holder": True, "waiter": True}
    finally:
        faulthandler.cancel_dump_traceback_later()

"""Whether a serial device is free: no process holds it open under its lock."""

import fcntl
import os


def port_free(device):
    """True when the device opens and its exclusive lock can be taken."""
    try:
        fd = os.open(device, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
    except OSError:
        return False
    try:
        fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
        return True
    except OSError:
        return False
    finally:
        os.close(fd)

"""Start-up entry points of the test scripts."""
import meassys


def StartUp():
    meassys.record("StartUp", None)


def InitStartUp():
    meassys.record("InitStartUp", None)

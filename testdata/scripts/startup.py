"""Start-up entry points of the test scripts. With the instrument's modules
installed beside them they also build the first screen."""
import firstscreen
import meassys


def StartUp():
    meassys.record("StartUp", None)
    if firstscreen.available():
        firstscreen.StartUp()


def InitStartUp():
    meassys.record("InitStartUp", None)
    firstscreen.InitStartUp()

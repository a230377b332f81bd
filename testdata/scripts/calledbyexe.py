"""The event functions the application calls; each records its arguments and
gives the default answer unless a test asks for another."""
import meassys


def KeyEvent(key):
    return meassys.record("KeyEvent", key, key)


def ActiveEvent(code):
    meassys.record("ActiveEvent", None, code)


def ModeUserEvent(code):
    meassys.record("ModeUserEvent", None, code)


def MacroUserEvent(code):
    meassys.record("MacroUserEvent", None, code)


def RemoteUserEvent(code):
    meassys.record("RemoteUserEvent", None, code)


def RemoteUsbUserEvent(code):
    meassys.record("RemoteUsbUserEvent", None, code)


def SaveConfig(text):
    meassys.record("SaveConfig", None, text)


def CheckTemperature():
    return meassys.record("CheckTemperature", (0, 25.0, 0))


def ViewActivate():
    meassys.record("ViewActivate", None)


def StopThreads():
    meassys.record("StopThreads", None)


def StartThreads():
    meassys.record("StartThreads", None)


def Terminate():
    meassys.record("Terminate", None)


for _name, _value in meassys.replaced.items():
    if _value is meassys.MISSING:
        globals().pop(_name, None)
    else:
        globals()[_name] = _value

"""The event functions the application calls; each records its arguments and
gives the default answer unless a test asks for another. When the first
screen is up, keys, acquisition cycles and the thread and end events also
reach it."""
import firstscreen
import meassys


def KeyEvent(key):
    result = meassys.record("KeyEvent", key, key)
    if firstscreen.screen is not None:
        firstscreen.screen.key(key)
    return result


def ActiveEvent(code):
    meassys.record("ActiveEvent", None, code)


def ModeUserEvent(code):
    if firstscreen.screen is not None and code == firstscreen.CYCLE_EVENT:
        firstscreen.screen.mode_event(code)  # the acquisition loop's cycles are not recorded
        return
    meassys.record("ModeUserEvent", None, code)


def MacroUserEvent(code):
    meassys.record("MacroUserEvent", None, code)


def RemoteUserEvent(code):
    meassys.record("RemoteUserEvent", None, code)


def RemoteUsbUserEvent(code):
    meassys.record("RemoteUsbUserEvent", None, code)


def SaveConfig(text):
    meassys.record("SaveConfig", None, text)
    if firstscreen.screen is not None:
        firstscreen.screen.tell("SaveConfig")


def CheckTemperature():
    return meassys.record("CheckTemperature", (0, 25.0, 0))


def ViewActivate():
    meassys.record("ViewActivate", None)


def StopThreads():
    meassys.record("StopThreads", None)
    if firstscreen.screen is not None:
        firstscreen.screen.stop_timer()


def StartThreads():
    meassys.record("StartThreads", None)
    if firstscreen.screen is not None:
        firstscreen.screen.start_timer()


def Terminate():
    meassys.record("Terminate", None)
    if firstscreen.screen is not None:
        firstscreen.screen.stop_timer()
        firstscreen.screen.tell("Terminate")


for _name, _value in meassys.replaced.items():
    if _value is meassys.MISSING:
        globals().pop(_name, None)
    else:
        globals()[_name] = _value

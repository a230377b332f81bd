"""Stack-trace entry point of the test scripts."""
import meassys


def StackTrace():
    return meassys.record("StackTrace", "no stack trace")

"""Shared module of the test scripts: records every call the application makes
into them and lets a test steer the answers."""

calls = []      # (name, arguments...) in call order
answers = {}    # name -> function of the arguments giving the answer instead of the default
replaced = {}   # calledbyexe entry name -> object put in its place on import (MISSING removes it)
MISSING = object()


def record(name, default, *args):
    calls.append((name,) + args)
    answer = answers.get(name)
    if answer is not None:
        return answer(*args)
    return default

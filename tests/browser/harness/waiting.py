import os
import time

# Generous, since only a failing test waits this long.
TIMEOUT = float(os.environ.get("HARNWICK_TEST_TIMEOUT", 30))


class Transient(Exception):
    """What a condition looked at changed under it. `wait_until` tries again."""


def wait_until(condition, what="the condition", timeout=TIMEOUT):
    """Returns the first true value of `condition()`. `what` is a text, or a function that makes one on failure."""
    __tracebackhide__ = True
    deadline = time.monotonic() + timeout
    pause = 0.02
    while True:
        looked = time.monotonic()
        try:
            if value := condition():
                return value
        except Transient:
            pass
        if time.monotonic() > deadline:
            raise AssertionError(f"Waited {timeout:g} s for {what() if callable(what) else what}")
        # Looking through a window's controls costs the program as much as the test: look at most half the time, so
        # that a small machine's cores are left to the program that is being waited for.
        time.sleep(max(pause, time.monotonic() - looked))
        pause = min(pause * 1.5, 0.4)

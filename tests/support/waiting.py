"""How a test, the demo or a benchmark waits for what it must see, and how it
fails: every wait has a bound, and running out of it names what was awaited."""

import time

STEP_LIMIT_S = 60


class UpdateFailed(Exception):
    pass


def wait_for(condition, what, limit=STEP_LIMIT_S, interval=0.1):
    """condition()'s first true value; UpdateFailed once limit seconds pass without one."""
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(interval)
    raise UpdateFailed(f"timed out waiting for {what}")

"""How a run waits for what it must see, and how it fails."""

import time

STEP_LIMIT_S = 60


class UpdateFailed(Exception):
    pass


def wait_for(condition, what, limit=STEP_LIMIT_S):
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.1)
    raise UpdateFailed(f"timed out waiting for {what}")

"""The simulator's log: one line an event, on standard error (handheld.py sets
it up; each service logs under its own name). Text from clients goes through
shown(), so no client can end a line or forge another one."""


def shown(text):
    if isinstance(text, (bytes, bytearray)):
        text = bytes(text).decode("utf-8", "replace")
    return "".join(c if c.isprintable() else repr(c)[1:-1] for c in text)


# What stands for a password wherever one would be shown or given out.
MASK = "******"


def is_secret(key):
    return key.endswith("password")


def shown_setting(key, value):
    """A setting's value for the log: never a password's."""
    return MASK if is_secret(key) else shown(value)


def rate(size, seconds):
    """A transfer's rate for people: "1.2 MB/s"."""
    if seconds <= 0:
        return "at once"
    per_second = size / seconds
    for unit, scale in (("MB/s", 1e6), ("kB/s", 1e3)):
        if per_second >= scale:
            return f"{per_second / scale:.1f} {unit}"
    return f"{per_second:.0f} B/s"

"""Which addresses the simulated handheld may listen on: IPv4 loopback only."""

import ipaddress

NETWORK = ipaddress.ip_network("127.0.0.0/8")
AUTO = "auto"
# Where "auto" starts looking. Every part is 1..255, so the address can be typed
# into the PC updater's IP Setting; apart from the fixed ones that tests use.
FIRST_AUTO = ipaddress.ip_address("127.20.1.1")
AUTO_TRIES = 1000


def loopback_address(text):
    """The address in its usual form, or ValueError saying what is accepted."""
    try:
        addr = ipaddress.IPv4Address(text.strip())
    except ValueError:
        addr = None
    if addr is None or addr not in NETWORK:
        raise ValueError(f"{text!r} is not an IPv4 loopback address "
                         f"(127.0.0.0/8, e.g. 127.1.1.1, or '{AUTO}' for a free one)")
    return str(addr)


def auto_candidates():
    """Addresses to try in turn for "auto", none with a part 0."""
    addr, given = FIRST_AUTO, 0
    while given < AUTO_TRIES:
        if all(part != 0 for part in addr.packed):
            yield str(addr)
            given += 1
        addr += 1

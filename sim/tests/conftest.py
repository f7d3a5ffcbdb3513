import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))

from loopback import auto_candidates  # noqa: E402
from tcp_listener import AddressTaken  # noqa: E402


def start_on_free_address(make_service):
    """(address, started service) on the first loopback address whose port is free,
    so these tests run beside other simulators."""
    for addr in auto_candidates():
        service = make_service(addr)
        try:
            service.start()
        except AddressTaken:
            continue
        return addr, service
    raise AssertionError("no free loopback address")

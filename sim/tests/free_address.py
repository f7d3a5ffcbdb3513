"""Services of the simulator started on a loopback address of their own."""


from sim.loopback import auto_candidates
from sim.tcp_listener import AddressTaken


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

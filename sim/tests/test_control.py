import socket
import threading

import pytest

from sim.control import ControlServer, handle_request
from sim.switchboard import LINE_COST, RECORDING_LIMIT, SECONDS, Switchboard
from sim.tests.free_address import start_on_free_address


def test_set_get_reset_round_trip():
    board = Switchboard()
    board.declare("bridge.fault", "")
    board.declare_record("bridge.received")
    assert handle_request(board, "set bridge.fault silent") == b"OK 0\n"
    assert handle_request(board, "get bridge.fault") == b"OK 6\nsilent"
    board.record("bridge.received", b"USER root\n")
    assert handle_request(board, "get bridge.received") == b"OK 10\nUSER root\n"
    assert handle_request(board, "reset") == b"OK 0\n"
    assert handle_request(board, "get bridge.fault") == b"OK 0\n"
    assert handle_request(board, "get bridge.received") == b"OK 0\n"


def test_unknown_keys_values_and_verbs_are_refused():
    board = Switchboard()
    board.declare("bridge.call_delay", "0", SECONDS, "delay")
    assert handle_request(board, "set nothing 1").startswith(b"ERR unknown key")
    assert handle_request(board, "frobnicate").startswith(b"ERR unknown request")
    assert handle_request(board, "set bridge.call_delay soon") == \
        b"ERR setting bridge.call_delay takes a number of seconds, 0 or more, not 'soon'\n"
    assert handle_request(board, "get bridge.call_delay") == b"OK 1\n0"


def test_a_password_is_given_out_masked():
    board = Switchboard()
    board.declare("bridge.password", "tavrin")
    assert handle_request(board, "set bridge.password harbour7") == b"OK 0\n"
    assert handle_request(board, "get bridge.password") == b"OK 6\n******"
    assert board.value("bridge.password") == "harbour7"


@pytest.mark.parametrize("line", [b"x" * 1023 + b"\n", b"x\n"], ids=["long lines", "short lines"])
def test_a_recording_keeps_what_fits_its_memory_and_tells_what_it_dropped(line):
    board = Switchboard()
    board.declare_record("bridge.received")
    sent = RECORDING_LIMIT // len(line) + 5
    for _ in range(sent):
        # A line of its own, as each one read from a client is.
        board.record("bridge.received", bytearray(line))
    kept = RECORDING_LIMIT // (len(line) + LINE_COST)
    assert handle_request(board, "get bridge.received") == b"OK %d\n" % (kept * len(line)) + line * kept
    assert handle_request(board, "get bridge.received.dropped") == b"OK %d\n%d" % (len(str(sent - kept)), sent - kept)
    handle_request(board, "reset")
    assert handle_request(board, "get bridge.received.dropped") == b"OK 1\n0"


def test_idle_connections_are_capped_and_closed():
    board = Switchboard()
    addr, server = start_on_free_address(lambda addr: ControlServer(board, addr, 0, read_timeout=0.5,
                                                                    most_connections=2))
    try:
        threads = threading.active_count()

        def connect():
            return socket.create_connection((addr, server.port), timeout=5)

        idle = [connect(), connect()]
        with connect() as extra:
            assert extra.makefile("rb").read() == b"ERR too many connections\n"
        assert threading.active_count() <= threads + 2
        # Left without a request, each is closed, and its thread ends.
        assert [c.makefile("rb").read() for c in idle] == [b"", b""]
        with connect() as again:
            again.sendall(b"ping\n")
            assert again.makefile("rb").read() == b"OK 4\npong"
        for c in idle:
            c.close()
    finally:
        server.stop()

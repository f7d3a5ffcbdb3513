import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))

from control import handle_request  # noqa: E402
from switchboard import Switchboard  # noqa: E402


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


def test_unknown_keys_and_verbs_are_refused():
    board = Switchboard()
    assert handle_request(board, "set nothing 1").startswith(b"ERR unknown key")
    assert handle_request(board, "frobnicate").startswith(b"ERR unknown request")

import socket
import threading

import pytest

from cmake import facts
from sim import bridge
from sim.commands import COMMAND_OKAY, CommandTable
from sim.switchboard import LINE_COST, RECORDING_LIMIT, Switchboard
from sim.tests.free_address import start_on_free_address
from tests.support.waiting import wait_for


@pytest.fixture
def sim():
    board = Switchboard()
    commands = CommandTable()
    addr, service = start_on_free_address(lambda addr: bridge.Service(board, commands, None, addr))
    Client.host = addr
    yield board, commands
    service.stop()


class Client:
    host = None

    def __init__(self):
        self.sock = socket.create_connection((self.host, bridge.PORT), timeout=5)
        self.file = self.sock.makefile("rb")

    def line(self):
        return self.file.readline()

    def exchange(self, text):
        self.sock.sendall(text.encode())
        return self.line()

    def login(self, password=bridge.SHIPPED_PASSWORD):
        self.exchange("USER root\n")
        return self.exchange(f"PASS {password}\n")

    def close(self):
        self.file.close()
        self.sock.close()


def test_call_reaches_its_handler_with_escapes_undone(sim):
    board, commands = sim
    seen = []
    commands.register("QPE/Test", "take(QString)", lambda arg: seen.append(arg) or COMMAND_OKAY)
    c = Client()
    assert c.line() == b"220 Command bridge ready\n"
    assert c.login() == b"230 User logged in\n"
    assert c.exchange("CALL QPE/Test take(QString) /a&0x20;b&amp;c \n") == b"200 Command okay\n"
    assert c.exchange("CALL QPE/Test take(QString)  \n") == b"200 Command okay\n"
    assert c.exchange("CALL QPE/Test other(QString) x \n") == b"500 Unknown command\n"
    c.close()
    assert seen == ["/a b&amp;c", ""]
    assert board.get("bridge.calls").startswith(b"QPE/Test\ttake(QString)\t/a b&amp;c\n")
    received = board.get("bridge.received")
    # The password is never recorded.
    assert received.startswith(b"USER root\nPASS ******\nCALL QPE/Test take(QString) /a&0x20;b&amp;c \n")


def test_wrong_password_keeps_commands_out_unless_login_is_refused_anyway(sim):
    board, _ = sim
    board.set("bridge.answer", COMMAND_OKAY)
    c = Client()
    c.line()
    assert c.login("wrong") == b"530 Login incorrect\n"
    assert c.exchange("CALL QPE/System execute(QString) romwright \n") == b"530 Not logged in\n"
    c.close()

    board.set("bridge.fault", "refuse_login")
    c = Client()
    c.line()
    assert c.login() == b"530 Login incorrect\n"
    assert c.exchange("CALL QPE/System execute(QString) romwright \n") == b"200 Command okay\n"
    c.close()


def test_answer_switch_gives_successive_answers_and_repeats_the_last(sim):
    board, _ = sim
    board.set("bridge.answer", "500 No|200 Command okay")
    c = Client()
    c.line()
    c.login()
    answers = [c.exchange("CALL A b(QString) x \n") for _ in range(3)]
    c.close()
    assert answers == [b"500 No\n", b"200 Command okay\n", b"200 Command okay\n"]


def test_faults_close_and_crlf(sim):
    board, _ = sim
    board.set("bridge.fault", "close")
    c = Client()
    assert c.line() == b""
    c.close()
    assert board.get("bridge.connections") == b"accepted\n"

    board.set("bridge.fault", "crlf")
    c = Client()
    assert c.line() == b"220 Command bridge ready\r\n"
    c.close()

    board.set("bridge.fault", "silent")
    c = Client()
    c.sock.settimeout(0.3)
    c.sock.sendall(b"USER root\n")
    with pytest.raises(socket.timeout):
        c.line()
    c.close()
    assert board.get("bridge.received").endswith(b"USER root\n")


@pytest.mark.parametrize("length, answer", [
    (bridge.LINE_LIMIT, b"331 User name okay, need password\n"),
    (bridge.LINE_LIMIT + 1, b"500 Line too long\n"),
    (100 * bridge.LINE_LIMIT, b"500 Line too long\n"),
], ids=["at the limit", "one past it", "far past it"])
def test_a_line_past_the_limit_is_refused_and_skipped(sim, length, answer):
    c = Client()
    c.line()
    user = b"USER " + b"r" * (length - len(b"USER "))
    c.sock.sendall(user + b"\nUSER root\n")
    try:
        assert [c.line(), c.line()] == [answer, b"331 User name okay, need password\n"]
    finally:
        c.close()


def test_a_long_run_of_long_lines_keeps_only_the_newest_recorded(sim):
    board, _ = sim
    line = b"USER " + b"x" * (bridge.LINE_LIMIT - 6) + b"\n"
    lines = 3 * RECORDING_LIMIT // len(line)
    c = Client()
    c.line()
    c.sock.sendall(line * lines + b"USER root\n")
    for _ in range(lines + 1):
        c.line()
    c.close()
    received = board.get("bridge.received")
    assert len(received) <= RECORDING_LIMIT
    assert received.endswith(line + b"USER root\n")
    kept = received.count(b"\n")
    assert int(board.get("bridge.received.dropped")) == lines + 1 - kept
    assert kept * (len(line) + LINE_COST) > RECORDING_LIMIT - 2 * len(line), "the newest lines fill the recording"


def test_idle_connections_are_capped_and_dropped(sim):
    board, _ = sim
    board.set("bridge.most_connections", "3")
    threads = threading.active_count()
    served = [Client() for _ in range(3)]
    assert [c.line() for c in served] == [b"220 Command bridge ready\n"] * 3
    # Past the cap: a clear refusal, then the end, and no thread of its own.
    for _ in range(20):
        extra = Client()
        assert [extra.line(), extra.line()] == [b"421 Too many connections\n", b""]
        extra.close()
    assert threading.active_count() <= threads + 3
    served.pop().close()
    wait_for(lambda: threading.active_count() <= threads + 2, "the closed session's thread to end", 10, 0.02)
    again = Client()
    assert again.line() == b"220 Command bridge ready\n"
    for c in served + [again]:
        c.close()
    wait_for(lambda: threading.active_count() <= threads, "every session's thread to end", 10, 0.02)

    # A connection left without a line is closed once the idle time-out passes.
    board.set("bridge.idle_timeout", "0.3")
    idle = Client()
    assert idle.line() == b"220 Command bridge ready\n"
    idle.sock.settimeout(5)
    assert idle.line() == b""
    idle.close()


def test_the_idle_time_out_outlasts_the_pcs_longest_wait():
    board = Switchboard()
    bridge.Service(board, CommandTable(), None, "127.0.0.1")
    assert float(board.value("bridge.idle_timeout")) > facts.BRIDGE_EXCHANGE_LIMIT_MS / 1000

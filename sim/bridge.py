"""The simulated handheld's command bridge on TCP port 4243.

A line service: a greeting, then USER/PASS, then CALL lines of the form
"CALL <channel> <message> <argument> ", the argument's spaces written "&0x20;".
Each line gets one answer line; a CALL is answered with what its handler in
the CommandTable returns ("200 Command okay" on success).

Settings (switchboard keys):
  bridge.password  the login password; the handheld's shipped one by default.
  bridge.fault     "" none; "close" accept and close at once; "silent" accept
                   and never speak; "crlf" end answers with CR LF;
                   "refuse_login" refuse the login yet answer the commands.
  bridge.call_delay  seconds each CALL takes before it is answered, as the
                   handheld takes to unpack a package (0 by default).
  bridge.drip      seconds between the bytes of every line the bridge sends
                   (0 by default: each line in one piece).
  bridge.answer    test-only: when not empty, the answers for successive CALL
                   lines, separated by "|", the last one repeating; the
                   handlers are then not asked.
Recordings:
  bridge.received     every byte received, all connections in order.
  bridge.calls        one line per CALL: channel, message and the argument with
                      its escapes undone, separated by TAB.
  bridge.connections  one line "accepted" per connection.
"""

import socket
import time

from tcp_listener import TcpListener

PORT = 4243
SHIPPED_PASSWORD = "tavrin"
SPACE_ESCAPE = "&0x20;"

GREETING = "220 Command bridge ready"
USER_OKAY = "331 User name okay, need password"
LOGIN_OKAY = "230 User logged in"
LOGIN_REFUSED = "530 Login incorrect"
NOT_LOGGED_IN = "530 Not logged in"
SYNTAX_ERROR = "500 Syntax error"


def unescape_argument(text):
    return text.replace(SPACE_ESCAPE, " ")


def parse_call(rest):
    """(channel, message, argument) of what follows "CALL ", or None.

    The client ends the line with a space, so an empty argument leaves two.
    Escaped arguments hold no spaces, so trailing ones are never the argument's.
    """
    parts = rest.rstrip(" ").split(" ", 2)
    if len(parts) < 2 or not parts[0] or not parts[1]:
        return None
    argument = parts[2] if len(parts) == 3 else ""
    return parts[0], parts[1], unescape_argument(argument)


class Session:
    """The answers of one connection, apart from its socket."""

    def __init__(self, board, commands):
        self._board = board
        self._commands = commands
        self._user = None
        self._logged_in = False

    def answer(self, line):
        verb, _, rest = line.partition(" ")
        if verb == "USER":
            self._user = rest
            self._logged_in = False
            return USER_OKAY
        if verb == "PASS":
            good = self._user == "root" and rest == self._board.value("bridge.password")
            refuse = self._board.value("bridge.fault") == "refuse_login"
            self._logged_in = good or refuse
            return LOGIN_OKAY if good and not refuse else LOGIN_REFUSED
        if verb == "CALL":
            call = parse_call(rest)
            if call is None:
                return SYNTAX_ERROR
            if not self._logged_in:
                return NOT_LOGGED_IN
            return self._call(*call)
        return SYNTAX_ERROR

    def _call(self, channel, message, argument):
        time.sleep(float(self._board.value("bridge.call_delay")))
        previous = self._board.get("bridge.calls").count(b"\n")
        self._board.record("bridge.calls", f"{channel}\t{message}\t{argument}\n".encode())
        answers = self._board.value("bridge.answer")
        if answers:
            choices = answers.split("|")
            return choices[min(previous, len(choices) - 1)]
        return self._commands.dispatch(channel, message, argument)


class Service:
    def __init__(self, board, commands, root, host):
        board.declare("bridge.password", SHIPPED_PASSWORD)
        board.declare("bridge.fault", "")
        board.declare("bridge.answer", "")
        board.declare("bridge.call_delay", "0")
        board.declare("bridge.drip", "0")
        for key in ("bridge.received", "bridge.calls", "bridge.connections"):
            board.declare_record(key)

        def serve(rfile, wfile, connection):
            try:
                serve_connection(board, commands, rfile, wfile, connection)
            except OSError:
                # A client that closes with our greeting unread resets the connection.
                pass

        self._listener = TcpListener(host, PORT, serve)

    def start(self):
        self._listener.start()

    def stop(self):
        self._listener.stop()


def serve_connection(board, commands, rfile, wfile, connection):
    board.record("bridge.connections", b"accepted\n")
    fault = board.value("bridge.fault")
    if fault == "close":
        connection.shutdown(socket.SHUT_RDWR)
        return
    session = Session(board, commands)

    def say(text):
        ending = "\r\n" if board.value("bridge.fault") == "crlf" else "\n"
        data = (text + ending).encode("latin-1")
        drip = float(board.value("bridge.drip"))
        pieces = [data[i:i + 1] for i in range(len(data))] if drip else [data]
        for piece in pieces:
            wfile.write(piece)
            wfile.flush()
            time.sleep(drip)

    if fault != "silent":
        say(GREETING)
    while True:
        data = rfile.readline()
        if not data:
            return
        board.record("bridge.received", data)
        if board.value("bridge.fault") == "silent":
            continue
        line = data.decode("latin-1").rstrip("\n")
        say(session.answer(line))

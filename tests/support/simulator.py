"""Starting and steering a simulated handheld from Python (tests, demo, bench)."""

import ftplib
import os
import socket
import subprocess
import sys

import sim
from sim.bridge import PORT as BRIDGE_PORT, SHIPPED_PASSWORD
# The bridge's answer to a command carried out, for tests that read its log.
from sim.commands import COMMAND_OKAY  # noqa: F401
from sim.ftp_server import PORT as FTP_PORT, USER
from sim.loopback import AUTO

HANDHELD = os.path.join(os.path.dirname(sim.__file__), "handheld.py")


class SimulatedHandheld:
    """One simulator process on a loopback address; a context manager.

    With addr None it takes the first free one of its own choosing, with
    control_port None any free port; .addr and .control_port say which once
    it started. arm_package names the package whose ARM programs it may run
    (the handheld build's when None).
    """

    def __init__(self, addr=None, root=None, settings=(), control_port=None, log=None, arm_package=None):
        self.addr = addr
        self.root = root
        self.control_port = control_port
        self._settings = list(settings)
        self._log = log
        self._arm_package = arm_package
        self._process = None
        # The simulator gives its password out masked only: the one it was given is kept here.
        self._password = SHIPPED_PASSWORD
        for item in self._settings:
            key, _, value = item.partition("=")
            if key == "bridge.password":
                self._password = value

    def start(self):
        args = [sys.executable, HANDHELD, "--addr", self.addr or AUTO, "--root", self.root,
                "--control-port", str(self.control_port or 0)]
        for item in self._settings:
            args += ["--set", item]
        env = dict(os.environ, ROMWRIGHT_ARM_PACKAGE=self._arm_package) if self._arm_package else None
        self._process = subprocess.Popen(args, stdout=subprocess.PIPE, stdin=subprocess.DEVNULL,
                                         stderr=self._log, env=env)
        words = self._process.stdout.readline().decode().split()
        if len(words) != 3 or words[0] != "ready":
            self._process.wait(timeout=10)
            status, self._process = self._process.returncode, None
            raise RuntimeError(f"the simulated handheld did not start (exit {status}){self._last_said()}")
        self.addr, self.control_port = words[1], int(words[2])
        return self

    def _last_said(self):
        """The simulator's last line when its standard error goes to a log file."""
        name = getattr(self._log, "name", None)
        if not isinstance(name, str) or not os.path.isfile(name):
            return ""
        self._log.flush()
        with open(name, errors="replace") as f:
            lines = f.read().splitlines()
        return ": " + lines[-1] if lines else ""

    def stop(self):
        if self._process is None:
            return
        self._process.terminate()
        try:
            self._process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self._process.kill()
            self._process.wait()
        self._process = None

    def __enter__(self):
        return self if self._process else self.start()

    def __exit__(self, *exc):
        self.stop()

    def environment(self):
        return {"ROMWRIGHT_SIM_ADDR": self.addr, "ROMWRIGHT_SIM_ROOT": self.root,
                "ROMWRIGHT_SIM_CONTROL_PORT": str(self.control_port)}

    def request(self, line):
        """One control request; returns the reply's payload, raises on ERR."""
        with socket.create_connection((self.addr, self.control_port), timeout=10) as s:
            s.sendall(line.encode() + b"\n")
            reply = s.makefile("rb")
            status = reply.readline().decode().rstrip("\n")
            if not status.startswith("OK "):
                raise RuntimeError(f"simulator refused '{line}': {status}")
            return reply.read(int(status[3:]))

    def ftp(self):
        """An FTP client logged in as the PC updater logs in."""
        ftp = ftplib.FTP()
        ftp.connect(self.addr, FTP_PORT, timeout=10)
        ftp.login(USER, "")
        return ftp

    def bridge(self, *calls):
        """Logs in to the command bridge with its password and sends each line;
        returns the answers to them."""
        with socket.create_connection((self.addr, BRIDGE_PORT), timeout=10) as s:
            lines = s.makefile("rb")
            lines.readline()
            answers = []
            for line in [f"USER {USER}", "PASS " + self._password, *calls]:
                s.sendall(line.encode() + b"\n")
                answers.append(lines.readline().decode().rstrip("\n"))
            return answers[2:]

    def set(self, key, value):
        self.request(f"set {key} {value}")
        if key == "bridge.password":
            self._password = value

    def reset(self):
        self.request("reset")
        self._password = SHIPPED_PASSWORD

    def get(self, key):
        return self.request(f"get {key}")

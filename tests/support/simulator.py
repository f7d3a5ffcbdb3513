"""Starting and steering a simulated handheld from Python (tests, demo, bench)."""

import os
import socket
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
HANDHELD = os.path.normpath(os.path.join(HERE, "..", "..", "sim", "handheld.py"))


class SimulatedHandheld:
    """One simulator process on a loopback address; a context manager."""

    def __init__(self, addr, root, settings=(), control_port=4250, log=None):
        self.addr = addr
        self.root = root
        self.control_port = control_port
        self._settings = list(settings)
        self._log = log
        self._process = None

    def start(self):
        args = [sys.executable, HANDHELD, "--addr", self.addr, "--root", self.root,
                "--control-port", str(self.control_port)]
        for item in self._settings:
            args += ["--set", item]
        self._process = subprocess.Popen(args, stdout=subprocess.PIPE, stdin=subprocess.DEVNULL,
                                         stderr=self._log)
        line = self._process.stdout.readline().decode().strip()
        if line != "ready":
            self._process.wait(timeout=10)
            raise RuntimeError(f"the simulated handheld did not start (exit {self._process.returncode})")
        return self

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
        return self.start()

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

    def set(self, key, value):
        self.request(f"set {key} {value}")

    def get(self, key):
        return self.request(f"get {key}")

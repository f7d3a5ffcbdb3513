"""What the benchmarks share: measuring two sides in turn, medians, and the
one line a figure ("name: ratio (target T)") that scripts/bench collects.

Details (the times behind each ratio) go to standard error."""

import select
import statistics
import subprocess
import sys

# Longer than any one measurement here takes, even on a busy machine.
ANSWER_TIMEOUT = 120


class BenchError(Exception):
    pass


class Stepped:
    """A program that measures once for each line on its standard input and
    answers with the time in milliseconds on a line of its own, so that its
    start-up is counted in no measurement."""

    def __init__(self, name, args, **popen):
        self.name = name
        self._process = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                         text=True, **popen)

    @property
    def pid(self):
        return self._process.pid

    def __call__(self):
        self._process.stdin.write("\n")
        self._process.stdin.flush()
        # One answer a request, so nothing waits in the reader's buffer.
        if not select.select([self._process.stdout], [], [], ANSWER_TIMEOUT)[0]:
            raise BenchError(f"{self.name} gave no answer in {ANSWER_TIMEOUT} s")
        line = self._process.stdout.readline()
        if not line.strip():
            raise BenchError(f"{self.name} stopped (exit {self._process.wait()})")
        return float(line)

    def close(self):
        self._process.stdin.close()
        if self._process.wait(timeout=ANSWER_TIMEOUT) != 0:
            raise BenchError(f"{self.name} failed (exit {self._process.returncode})")

    def __enter__(self):
        return self

    def __exit__(self, kind, value, traceback):
        if self._process.poll() is not None:
            return
        if kind is None:
            self.close()
        else:
            self._process.kill()
            self._process.wait()


def alternate(first, second, runs, after=lambda side: None):
    """Medians of runs measurements of each side, taken in turn, the side that
    goes first swapping each round; one round before them warms both up.
    after(side) runs after each measurement, outside it (0 first, 1 second)."""
    times = ([], [])
    sides = (first, second)
    for round_ in range(runs + 1):
        for side in ((0, 1) if round_ % 2 == 0 else (1, 0)):
            ms = sides[side]()
            after(side)
            if round_ > 0:
                times[side].append(ms)
    return statistics.median(times[0]), statistics.median(times[1])


def detail(text):
    print(text, file=sys.stderr, flush=True)


def figure(name, ratio, target=None, note=None):
    """Prints the figure's line; target None means it has none."""
    tail = f"target {target}" if target is not None else "no target"
    if note:
        tail += f"; {note}"
    print(f"{name}: {ratio:.2f} ({tail})", flush=True)

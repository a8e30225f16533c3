"""Tournament judges suspend an engine's process while its opponent thinks and resume it before the
next command. A resumed engine must answer that command within its time: no thread may have been
left holding something the command loop needs, and the time spent suspended must not count
against a search that had not started yet.

Usage: python3 suspension_test.py ENGINE [WORD...]
ENGINE WORD... is the command that starts the engine (a Windows build: wine path/to/engine.exe).
The process is suspended with SIGSTOP and resumed with SIGCONT, which freezes every thread at
once the way a judge's suspension does.
"""
import os
import queue
import re
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

ENGINE = []  # set from the command line

TURN_MS = 1000
# Three turn times: a clock that counted the suspension would have run out before the search
# began, and the final report's elapsed time would show at least the suspension.
SUSPENSION_S = 3.0
# A busy machine can make a search overshoot its turn time a little; the limit for the reported
# time lies halfway between the turn time and the suspension.
REPORTED_LIMIT_MS = (TURN_MS + SUSPENSION_S * 1000) / 2
# Only a hang or a stuck lock should fail the answer-time checks, not a busy machine: a
# tournament manager grants the same grace before it forfeits a late engine.
ANSWER_GRACE_S = 3.0
START_TIMEOUT_S = 60.0
# A table large enough that committing it in the background is still going on when the process
# is suspended.
MAX_MEMORY = 134217728

TIME_LEFT = "INFO time_left 1000000"

MOVE = re.compile(r"^(\d+),(\d+)$")
REPORT = re.compile(r"^MESSAGE depth \d+-\d+ .* tm (\d+) pv(.*)$")
PV_MOVE = re.compile(r"[XO]([a-t])(\d+)")


class Engine:
    """One engine process with a thread that reads its output into a queue."""

    def __init__(self, workdir):
        self.process = subprocess.Popen(ENGINE, cwd=workdir, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.lines = queue.Queue()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        self.taken = set()  # squares with a stone, as (y, x)

    def _read(self):
        for raw in self.process.stdout:
            self.lines.put(raw.decode("utf-8", "replace").rstrip("\r\n"))
        self.lines.put(None)

    def send(self, *lines):
        self.process.stdin.write("".join(line + "\n" for line in lines).encode())
        self.process.stdin.flush()

    def wait_line(self, match, timeout_s):
        """Lines up to and including the first that satisfies `match`; fails the test on timeout."""
        deadline = time.monotonic() + timeout_s
        seen = []
        while True:
            try:
                line = self.lines.get(timeout=max(deadline - time.monotonic(), 0))
            except queue.Empty:
                raise AssertionError(f"no answer within {timeout_s:.1f} s; output so far: {seen}")
            if line is None:
                raise AssertionError(f"the engine ended; output: {seen}")
            seen.append(line)
            if match(line):
                return seen

    def start(self):
        self.send("START 15", f"INFO timeout_turn {TURN_MS}", "INFO timeout_match 1000000",
                  f"INFO max_memory {MAX_MEMORY}", TIME_LEFT)
        self.wait_line(lambda line: line == "OK", START_TIMEOUT_S)

    def play(self, command):
        """Sends the move command and returns (answer square, final report's tm, its pv, seconds)."""
        sent = time.monotonic()
        self.send(command)
        seen = self.wait_line(lambda line: MOVE.match(line) is not None, TURN_MS / 1000 + ANSWER_GRACE_S)
        seconds = time.monotonic() - sent
        # The clock for the next move goes out now, so that after a suspension the move command
        # is the first line the engine reads.
        self.send(TIME_LEFT)
        y, x = map(int, MOVE.match(seen[-1]).groups())
        self.taken.add((y, x))
        reports = [REPORT.match(line) for line in seen if REPORT.match(line)]
        assert reports, f"no search report before the answer: {seen}"
        tm = int(reports[-1].group(1))
        pv = [(ord(row) - ord("a"), int(col)) for row, col in PV_MOVE.findall(reports[-1].group(2))]
        return (y, x), tm, pv, seconds

    def turn(self, square):
        self.taken.add(square)
        return self.play(f"TURN {square[0]},{square[1]}")

    def free_square_except(self, avoid):
        return next((y, x) for y in range(15) for x in range(15)
                    if (y, x) not in self.taken and (y, x) != avoid)

    def suspend(self):
        os.kill(self.process.pid, signal.SIGSTOP)
        time.sleep(SUSPENSION_S)
        os.kill(self.process.pid, signal.SIGCONT)

    def close(self):
        if self.process.poll() is None:
            os.kill(self.process.pid, signal.SIGCONT)
            try:
                self.send("END")
                self.process.wait(timeout=10)
            except (OSError, subprocess.TimeoutExpired):
                self.process.kill()
                self.process.wait()
        self.process.stdin.close()
        self.process.stdout.close()
        self.reader.join(5)


class Suspension(unittest.TestCase):
    def setUp(self):
        self.workdir = tempfile.TemporaryDirectory(prefix="korvel_suspension_")
        self.engine = Engine(self.workdir.name)
        self.addCleanup(self.workdir.cleanup)
        self.addCleanup(self.engine.close)
        self.engine.start()

    def assert_searched_in_time(self, tm, seconds):
        self.assertLess(tm, REPORTED_LIMIT_MS, "the search's clock counted the suspension")
        self.assertLess(seconds, TURN_MS / 1000 + ANSWER_GRACE_S)

    def test_between_moves(self):
        engine = self.engine
        engine.turn((7, 7))
        # The new table is still being committed when the judge suspends the process.
        engine.send(f"INFO max_memory {2 * MAX_MEMORY}")
        for _ in range(2):
            engine.suspend()
            _, tm, _, seconds = engine.turn(engine.free_square_except(None))
            self.assert_searched_in_time(tm, seconds)

    def test_while_pondering(self):
        engine = self.engine
        engine.send("INFO pondering 1")
        _, _, pv, _ = engine.turn((7, 7))
        # The engine now ponders on its predicted reply; the judge suspends it meanwhile.
        predicted = pv[1] if len(pv) > 1 else None
        engine.suspend()
        # A reply it did not predict: the ponder search ends and a new search starts now.
        _, tm, pv, seconds = engine.turn(engine.free_square_except(predicted))
        self.assert_searched_in_time(tm, seconds)
        if len(pv) < 2:
            self.skipTest("the search predicted no reply, so there is no ponder hit to test")
        engine.suspend()
        # The predicted reply: the ponder search that began before the suspension plays now.
        _, _, _, seconds = engine.turn(pv[1])
        self.assertLess(seconds, TURN_MS / 1000 + ANSWER_GRACE_S)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    # The engine runs in a scratch directory: paths given relative to here must still lead to it.
    ENGINE = [os.path.abspath(word) if os.path.exists(word) else word for word in sys.argv[1:]]
    unittest.main(argv=sys.argv[:1], verbosity=2)

"""A scriptable stand-in for a Gomocup engine, for testing the match tool.

Behaviour is chosen with key=value words on the command line:
  play=scan|avoid|random  scan: first empty square in row order; avoid: the same but never a square
                          that completes its own five (while another is free); random: any empty
                          square (seed=N)
  delay_ms=N              wait N ms before every answer (cut short by YXSTOP when until_stop=1),
                          or only before the first M answers with delay_moves=M
  crash_after=N           exit with status 3 instead of giving answer number N+1
  illegal_after=N         answer number N+1 names the opponent's last stone (or its own first one)
  offboard_after=N        answer number N+1 names a square below the board
  trailing=1              answers end with a blank
  chatty=1                MESSAGE, DEBUG, ERROR, UNKNOWN and empty lines precede every answer
  stderr_kb=N             write N KiB to standard error before every answer
  start=ok|error|silent   reply to START (default ok)
  record=PATH             append every line received to PATH
  orphan=PATH             at start, leave a process in a session of its own that holds standard
                          error open for a minute and writes its pid to PATH (as a wine server
                          started by an engine does)
"""

import os
import random
import select
import subprocess
import sys
import time

WIN_LENGTH = 5
DIRECTIONS = ((0, 1), (1, 0), (1, 1), (1, -1))
OWN, OPPONENT = 1, 2


class Input:
    """Line reader on the raw descriptor, so that a wait can be cut short by a new line."""

    def __init__(self):
        self.buffer = b""
        self.closed = False

    def line(self, timeout=None):
        """The next line, None at end of input, or "" when the timeout passes first."""
        deadline = None if timeout is None else time.monotonic() + timeout
        while b"\n" not in self.buffer:
            if self.closed:
                return None
            remaining = None if deadline is None else max(0.0, deadline - time.monotonic())
            ready, _, _ = select.select([0], [], [], remaining)
            if not ready:
                return ""
            chunk = os.read(0, 4096)
            if not chunk:
                self.closed = True
                if not self.buffer:
                    return None
                self.buffer += b"\n"
            self.buffer += chunk
        raw, self.buffer = self.buffer.split(b"\n", 1)
        return raw.decode().strip()


class FakeEngine:
    def __init__(self, options):
        self.options = options
        self.size = 0
        self.stones = {}
        self.answers = 0
        self.last_opponent = None
        self.random = random.Random(int(options.get("seed", "1")))
        self.input = Input()
        self.record_path = options.get("record")

    def number(self, key):
        return int(self.options[key]) if key in self.options else None

    def say(self, text):
        sys.stdout.write(text + "\n")
        sys.stdout.flush()

    def read(self, timeout=None):
        line = self.input.line(timeout)
        if line and self.record_path:
            with open(self.record_path, "a", encoding="utf-8") as stream:
                stream.write(line + "\n")
        return line

    def makes_five(self, y, x, colour):
        for dy, dx in DIRECTIONS:
            count = 1
            for sign in (1, -1):
                cy, cx = y + sign * dy, x + sign * dx
                while self.stones.get((cy, cx)) == colour:
                    count += 1
                    cy, cx = cy + sign * dy, cx + sign * dx
            if count >= WIN_LENGTH:
                return True
        return False

    def choose(self):
        free = [(y, x) for y in range(self.size) for x in range(self.size) if (y, x) not in self.stones]
        play = self.options.get("play", "scan")
        if play == "random":
            return self.random.choice(free)
        if play == "avoid":
            safe = [square for square in free if not self.makes_five(*square, OWN)]
            return (safe or free)[0]
        return free[0]

    def wait_before_answer(self):
        delay = self.number("delay_ms")
        delayed = self.number("delay_moves")
        if not delay or (delayed is not None and self.answers >= delayed):
            return
        deadline = time.monotonic() + delay / 1000.0
        while self.options.get("until_stop") == "1":
            line = self.read(max(0.0, deadline - time.monotonic()))
            if line is None or line == "" or line.upper() == "YXSTOP":
                return
        time.sleep(max(0.0, deadline - time.monotonic()))

    def answer(self):
        if self.answers == self.number("crash_after"):
            sys.exit(3)
        kb = self.number("stderr_kb")
        if kb:
            sys.stderr.write(("e" * 1023 + "\n") * kb)
            sys.stderr.flush()
        self.wait_before_answer()
        if self.options.get("chatty") == "1":
            for line in ("MESSAGE thinking", "DEBUG depth 1", "ERROR nothing wrong",
                         "UNKNOWN FOO", "", "message lower case"):
                self.say(line)
        if self.answers == self.number("illegal_after"):
            y, x = self.last_opponent or next(iter(self.stones))
        elif self.answers == self.number("offboard_after"):
            y, x = self.size, 0
        else:
            y, x = self.choose()
            self.stones[(y, x)] = OWN
        self.answers += 1
        self.say(f"{y},{x}" + (" " if self.options.get("trailing") == "1" else ""))

    def read_board(self):
        while True:
            line = self.read()
            if line is None:
                sys.exit(0)
            if line.upper() == "DONE":
                return
            y, x, who = (int(part) for part in line.split(","))
            self.stones[(y, x)] = OWN if who == 1 else OPPONENT
            if who == 2:
                self.last_opponent = (y, x)

    def run(self):
        if "orphan" in self.options:
            orphan = subprocess.Popen(["sleep", "60"], stdin=subprocess.DEVNULL,
                                      stdout=subprocess.DEVNULL, start_new_session=True)
            with open(self.options["orphan"], "w", encoding="utf-8") as stream:
                stream.write(str(orphan.pid))
        while True:
            line = self.read()
            if line is None:
                return
            words = line.split()
            if not words:
                continue
            command = words[0].upper()
            if command == "START":
                self.size = int(words[1])
                self.stones.clear()
                reply = self.options.get("start", "ok")
                if reply == "ok":
                    self.say("OK")
                elif reply == "error":
                    self.say("ERROR unsupported size")
            elif command == "BEGIN":
                self.answer()
            elif command == "TURN":
                y, x = (int(part) for part in words[1].split(","))
                self.stones[(y, x)] = OPPONENT
                self.last_opponent = (y, x)
                self.answer()
            elif command == "BOARD":
                self.read_board()
                self.answer()
            elif command == "END":
                return


if __name__ == "__main__":
    FakeEngine(dict(word.split("=", 1) for word in sys.argv[1:])).run()

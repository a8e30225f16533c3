#!/usr/bin/env python3
"""Drive the engine with random legal and illegal command sequences and check every answer.

Each sequence starts a fresh engine process and sends a random mix of game commands (START,
RECTSTART, RESTART, TURN, BEGIN, BOARD, YXBOARD, PLAY, TAKEBACK, SWAP2BOARD), settings (INFO),
GUI commands (YXNBEST, YXBLOCK..., YXSTOP, YXSHOWINFO, YXSHOWFORBID, YXHASHCLEAR, the database
commands), malformed lines and lines that arrive while a search runs. A small model of the board
(size, stones, move order, blocked points, GUI mode, swap-2 stage) predicts every reply:

  * a move answer is an empty on-board square of the model (not a blocked one while an unblocked
    empty square exists), and the engine's stone is then on it;
  * command replies are exactly the lines the model predicts, board dumps included;
  * the engine's board after TAKEBACK, BOARD, RESTART (and now and then elsewhere) is the model's:
    a placement on an occupied square makes the engine print its whole board;
  * every output line is one of the protocol's line forms;
  * nothing hangs: every reply arrives within a bound, END ends the process with status 0, and
    standard error stays empty (sanitizer reports land there).

Seeded and bounded: `--seed S --sequences N` replays exactly; `--duration SECONDS` runs until the
time is up (for hours by hand). A finding prints the seed, the sequence number and the transcript
tail, and the exit status is 1. Standard library only.
"""

import argparse
import collections
import os
import random
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time

MIN_SIZE, MAX_SIZE = 5, 20
ENGINE, OPPONENT = 1, 2
STONE_VALUE = {ENGINE: 1024, OPPONENT: 2048}
DUMP_CHAR = {0: " .", ENGINE: " X", OPPONENT: " O"}
DIRECTIONS = ((0, 1), (1, 0), (1, 1), (1, -1))
HASH_KIB_MIN, HASH_KIB_MAX = 256, 1 << 26
INT32_MAX = 2**31 - 1

# How long a reply may take beyond the search's own limit before the engine counts as hung.
REPLY_SLACK_S = 15.0
EXIT_WAIT_S = 10.0
TRANSCRIPT_TAIL = 60
# Turn limits at or below this become "no limit" in engines with the known turn-reserve fault.
KNOWN_FAULT_TURN_MS = 30
# Known swap-2 fault: the fixed openings leave boards smaller than this.
KNOWN_FAULT_SWAP2_SIZE = 15
# Distance from the stones within which a blocked point can be a root candidate.
CANDIDATE_REACH = 3

COMMAND_WORDS = ("ABOUT", "BEGIN", "END", "EVAL", "TURN", "TAKEBACK", "BOARD", "PLAY", "START",
                 "RECTSTART", "RESTART", "INFO", "PARAMS", "PONDER", "SWAP2BOARD", "YXBLOCK",
                 "YXBLOCKRESET", "YXBLOCKUNDO", "YXBOARD", "YXHASHCLEAR", "YXNBEST",
                 "YXQUERYDATABASEALL", "YXSETDATABASE", "YXSHOWFORBID", "YXSHOWINFO", "YXSTOP",
                 "YXSWAP2STEP2")

_MOVE = r"(\(none\)|\(0000\)|[ XO.][a-t]\d+|[a-t]\d+)"
_SCORE = r"(\+M\d+|-M\d+|-?\d+)"
LINE_FORMS = [re.compile(p) for p in (
    r"\d+,\d+",
    r"OK",
    r"SWAP",
    r"\d+,\d+ \d+,\d+ \d+,\d+",
    r"UNKNOWN .*",
    r'name="Korvel", version="[^"]+", build="[^"]+", variant="FreeStyle", author="[^"]+", '
    r'country="[A-Z]{2}"',
    r"FORBID (\d{4})*\.",
    r"ERROR bad coordinates",
    r"ERROR size of the board",
    r"ERROR bad PV count",
    r"ERROR (my|opponent's|takeback) move \[-?\d+,-?\d+\]",
    r"ERROR x,y,who or DONE expected after BOARD",
    r"ERROR x,y or DONE expected after (SWAP2BOARD|YXBLOCK|YXQUERYDATABASEALL)",
    r"ERROR not enough memory, hash table reduced to \d+ bytes",
    r"ERROR not enough memory for \d+ search threads, using \d+",
    r"ERROR rule -?\d+ is not supported \(0 freestyle, 1 standard, 4 renju\); the rule stays (freestyle|standard|renju)",
    r"ERROR evaluation -?\d+ is not supported \(0 classic, 1 learned\); the evaluation stays (classic|learned)",
    r"DEBUG check move \[-?\d+,-?\d+\]",
    r"DEBUG make move \[\d+,\d+\] = (1024|2048)",
    r"DEBUG Board CmdPut ERR, hash \d+",
    r"DEBUG Dim \d+, \d+, Ply \d+",
    r"DEBUG        a b c d e f g h i j k l m n o p q r s t",
    r"DEBUG        0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9",
    r"DEBUG Row \d+ ( \.| X| O|\|\|)+",
    r"MESSAGE depth \d+-\d+( multipv \d+)? ev " + _SCORE + r"( lowerbound| upperbound)? n \d+[kMG]? "
    r"n/ms \d+ tm \d+ pv( " + _MOVE + r")*",
    r"MESSAGE REALTIME REFRESH",
    r"MESSAGE REALTIME BEST \d+,\d+",
    r"MESSAGE :-[O{\[/] " + _SCORE + " -> " + _SCORE,
    r"MESSAGE INFO HASH_SIZE \d+",
    r"MESSAGE INFO MAX_THREAD_NUM 64",
    r"MESSAGE INFO MAX_HASH_SIZE 26",
    r"MESSAGE INFO EVALUATION learned",
    r"MESSAGE DATABASE (REFRESH|DONE)",
    r"MESSAGE DATABASE \d+ \d+ \d+ -?\d+ \d+",
    r"MESSAGE : BAD COMMAND .* IN SEARCH MODE",
)]
THREADS_REDUCED = re.compile(r"ERROR not enough memory for \d+ search threads, using \d+")
ANSWER = re.compile(r"(\d+),(\d+)")
ABOUT = re.compile(r'name="Korvel", ')
REPORT_PV = re.compile(r"^MESSAGE depth .* pv((?: \S+)*)$")


# What the run exercised, for the closing summary.
COUNTS = collections.Counter()


class Finding(Exception):
    """The engine did something the model does not allow."""


def is_line_form(line):
    return any(form.fullmatch(line) for form in LINE_FORMS)


class Engine:
    """One engine process; every line in and out is kept for the report."""

    def __init__(self, path, workdir, transcript):
        self.transcript = transcript
        self.stderr_path = os.path.join(workdir, "stderr.txt")
        self.stderr = open(self.stderr_path, "wb")
        self.proc = subprocess.Popen([os.path.abspath(path)], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=self.stderr, cwd=workdir, bufsize=0)
        self.buffer = b""
        self.closed = False

    def send(self, line):
        COUNTS["lines sent"] += 1
        self.transcript.append("> " + line)
        try:
            self.proc.stdin.write(line.encode() + b"\n")
        except (BrokenPipeError, OSError) as error:
            raise Finding(f"engine stopped reading its input ({error})")

    def read_line(self, deadline):
        while b"\n" not in self.buffer:
            left = deadline - time.monotonic()
            if left <= 0:
                raise Finding("no reply in time (hang)")
            ready, _, _ = select.select([self.proc.stdout], [], [], left)
            if not ready:
                continue
            chunk = os.read(self.proc.stdout.fileno(), 65536)
            if not chunk:
                raise Finding(f"engine output ended (exit status {self.proc.poll()})")
            self.buffer += chunk
        raw, self.buffer = self.buffer.split(b"\n", 1)
        line = raw.decode("latin-1")
        self.transcript.append("< " + line)
        if not is_line_form(line):
            raise Finding(f"line of no protocol form: {line!r}")
        return line

    def finish(self, close_input_only):
        """END (or the end of input) must end the process cleanly and quietly."""
        if close_input_only:
            self.transcript.append("> (input closed)")
        else:
            self.send("END")
        try:
            self.proc.stdin.close()
        except OSError:
            pass
        try:
            status = self.proc.wait(timeout=EXIT_WAIT_S)
        except subprocess.TimeoutExpired:
            self.kill()
            raise Finding("engine still running after END or the end of input")
        rest = self.proc.stdout.read()
        if rest:
            self.transcript.append("< " + rest.decode("latin-1"))
            raise Finding("output after END")
        self.stderr.close()
        with open(self.stderr_path, "rb") as err:
            errors = err.read().decode("latin-1")
        if errors:
            raise Finding("standard error is not empty:\n" + errors[:4000])
        if status != 0:
            raise Finding(f"exit status {status}")

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        if not self.stderr.closed:
            self.stderr.close()


class Model:
    """What the engine's position and settings should be."""

    def __init__(self):
        self.height = self.width = 20
        self.stones = {}
        self.history = []
        self.gui = False
        self.blocked = []          # x + 32 y, low 12 bits, as the engine keeps them
        self.swap2_step = 0
        self.pondering = False
        self.use_database = False
        self.database_open = False
        self.timeout_turn = 0
        self.time_left = 0
        self.max_depth = 28
        self.max_node = 0
        self.rule = 0  # INFO RULE in force: 0 freestyle, 1 standard, 4 renju; a new game keeps it
        self.evaluation = 0  # INFO EVALUATION in force: 0 classic, 1 learned; a new game keeps it

    def new_board(self, height, width):
        # START, RECTSTART and RESTART: a new game, which may open with swap-2 again.
        self.height, self.width = height, width
        self.stones, self.history = {}, []
        self.swap2_step = 0

    def inside(self, y, x):
        return 0 <= y < self.height and 0 <= x < self.width

    def empties(self):
        return [(y, x) for y in range(self.height) for x in range(self.width) if (y, x) not in self.stones]

    def place(self, y, x, who):
        self.stones[(y, x)] = who
        self.history.append((y, x))

    def is_blocked(self, y, x):
        return ((x + 32 * y) & 0xFFF) in self.blocked

    def has_five(self):
        for (y, x), who in self.stones.items():
            for dy, dx in DIRECTIONS:
                if all(self.stones.get((y + k * dy, x + k * dx)) == who for k in range(1, 5)):
                    return True
        return False

    def near_stones(self, y, x, reach):
        return any(abs(y - sy) <= reach and abs(x - sx) <= reach for sy, sx in self.stones)

    def dump(self, first_line):
        """The board dump the engine prints after a placement error (hash line as a pattern)."""
        lines = [first_line, re.compile(r"DEBUG Board CmdPut ERR, hash \d+"),
                 f"DEBUG Dim {self.height}, {self.width}, Ply {len(self.history)}",
                 "DEBUG        a b c d e f g h i j k l m n o p q r s t",
                 "DEBUG        0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9"]
        for x in range(self.width):
            squares = "".join(DUMP_CHAR[self.stones.get((y, x), 0)] for y in range(self.height))
            lines.append(f"DEBUG Row {x} {squares}")
        return lines


RULE_NAMES = {0: "freestyle", 1: "standard", 4: "renju"}
EVALUATION_NAMES = {0: "classic", 1: "learned"}
FORBID_LIST = re.compile(r"FORBID (\d{4})*\.")


def expect_lines(actual, expected, what):
    if len(actual) != len(expected) or not all(
            (e.fullmatch(a) if isinstance(e, re.Pattern) else a == e) for a, e in zip(actual, expected)):
        shown = [e.pattern if isinstance(e, re.Pattern) else e for e in expected]
        raise Finding(f"{what}: expected {shown}, got {actual}")


class Checker:
    def __init__(self, rng, engine, model, options, workdir):
        self.rng, self.engine, self.model, self.options = rng, engine, model, options
        self.workdir = workdir
        self.searching_step = False  # the last step left an answer with no sync after it
        self.predicted_reply = None

    # ---- talking to the engine -------------------------------------------------------------

    def deadline(self):
        turn = max(self.model.timeout_turn, 0) / 1000.0
        return time.monotonic() + turn * 8 + REPLY_SLACK_S

    def sync(self, *lines):
        """Sends the lines, then ABOUT; returns every line printed before ABOUT's reply."""
        for line in lines:
            self.engine.send(line)
        self.engine.send("ABOUT")
        got = []
        deadline = self.deadline()
        while True:
            line = self.engine.read_line(deadline)
            if ABOUT.match(line):
                return got
            got.append(line)

    def command(self, lines, expected, what):
        expect_lines(self.sync(*lines), expected, what)

    def show_info_reply(self):
        # The classic engine's two lines as they always were; the learned evaluation adds one.
        lines = ["MESSAGE INFO MAX_THREAD_NUM 64", "MESSAGE INFO MAX_HASH_SIZE 26"]
        return lines + ["MESSAGE INFO EVALUATION learned"] if self.model.evaluation == 1 else lines

    def forbid_reply(self):
        # Only renju has forbidden points; which they are is the board tests' business.
        return FORBID_LIST if self.model.rule == 4 else "FORBID ."

    # ---- model helpers -------------------------------------------------------------------------

    def random_square(self, empty=True):
        m = self.model
        if empty:
            free = m.empties()
            near = [s for s in free if m.near_stones(s[0], s[1], 2)]
            pool = near if near and self.rng.random() < 0.8 else free
            return self.rng.choice(pool) if pool else None
        return self.rng.choice(list(m.stones)) if m.stones else None

    def placement(self, y, x, who):
        """Lines printed for placing `who` on (y, x), updating the model."""
        m = self.model
        error = f"ERROR {'my' if who == ENGINE else 'opponent' + chr(39) + 's'} move [{y},{x}]"
        if not m.inside(y, x):
            return m.dump(f"DEBUG check move [{y},{x}]") + [error]
        if (y, x) in m.stones:
            return m.dump(f"DEBUG make move [{y},{x}] = {STONE_VALUE[m.stones[(y, x)]]}") + [error]
        m.place(y, x, who)
        return []

    def probe_board(self, why):
        """Makes the engine print its board and compares it with the model."""
        m = self.model
        COUNTS["board comparisons"] += 1
        if m.stones:
            y, x = self.rng.choice(list(m.stones))
            expected = self.placement(y, x, ENGINE)
            self.command([f"PLAY {y},{x}"], expected, f"board after {why}")
        else:
            expected = m.dump(f"DEBUG check move [{m.height},0]") + [f"ERROR opponent's move [{m.height},0]"]
            self.command(["YXBOARD", f"{m.height},0,2", "DONE"], expected, f"board after {why}")
            m.gui = True

    def safe_to_search(self):
        """In the known-faults mode: no search on a position that has no move to search."""
        m = self.model
        if not self.options.avoid_known_faults:
            return True
        return not m.has_five() and bool(m.empties())

    def clear_risky_blocks(self):
        """Known fault: with every root candidate blocked the engine answers 0,0 without placing."""
        m = self.model
        if not self.options.avoid_known_faults or not m.blocked:
            return
        centre_blocked = not m.stones and m.is_blocked(m.height // 2, m.width // 2)
        risky = centre_blocked or any(
            m.inside(p >> 5, p & 31) and m.near_stones(p >> 5, p & 31, CANDIDATE_REACH) for p in m.blocked)
        if risky:
            self.command(["YXBLOCKRESET"], [], "YXBLOCKRESET")
            m.blocked = []
            m.gui = True

    # ---- searches ------------------------------------------------------------------------------

    def search(self, lines, expected_first, what, racy=(), checked=()):
        """Sends a command that searches and checks its replies and its answer.

        `racy` lines are sent right after it, so they may arrive during the search or after it;
        each line of `checked` among them must then be either refused (search mode) or answered
        as an unknown command, exactly once.
        """
        m = self.model
        for line in list(lines) + list(racy):
            self.engine.send(line)
        got = []
        deadline = self.deadline()
        while True:
            line = self.engine.read_line(deadline)
            if ANSWER.fullmatch(line):
                break
            got.append(line)
        answer = line
        after = self.sync() if racy else []
        racy_replies = {f"MESSAGE : BAD COMMAND {c.upper().strip()} IN SEARCH MODE" for c in checked}
        racy_replies |= {f"UNKNOWN {c.upper().strip()}" for c in checked}
        queried = any(l.startswith("YXQUERYDATABASEALL") for l in racy)

        def from_racy(l):
            return l in racy_replies or (queried and l.startswith("MESSAGE DATABASE"))

        before = [l for l in got if not from_racy(l)]
        if before[:2] == ["ERROR bad coordinates"] * 2:
            before[:2] = ["ERROR bad coordinates\nERROR bad coordinates"]
        expect_lines(before[:len(expected_first)], expected_first, what)
        for l in before[len(expected_first):]:
            if not re.match(r"MESSAGE (depth |REALTIME |:-)", l):
                raise Finding(f"{what}: unexpected line before the answer: {l!r}")
        for l in after:
            if not from_racy(l):
                raise Finding(f"{what}: unexpected line after the answer: {l!r}")
        for c in checked:
            replies = {f"MESSAGE : BAD COMMAND {c.upper().strip()} IN SEARCH MODE", f"UNKNOWN {c.upper().strip()}"}
            if sum(l in replies for l in got + after) != 1:
                raise Finding(f"{what}: {c!r} sent during the search got no single reply: {got + after}")
        if any(l.upper().startswith("YX") for l in racy):
            m.gui = True
        self.check_answer(answer, what)
        self.predicted_reply = self.reply_from_reports(got)

    def check_answer(self, line, what):
        m = self.model
        COUNTS["answers checked"] += 1
        y, x = (int(v) for v in ANSWER.fullmatch(line).groups())
        free = m.empties()
        if not free:
            return  # a full board: nothing can be placed, the answer only has to be well formed
        if not m.inside(y, x) or (y, x) in m.stones:
            raise Finding(f"{what}: answer {y},{x} is not an empty square of the {m.height}x{m.width} board")
        if m.is_blocked(y, x) and any(not m.is_blocked(*s) for s in free):
            raise Finding(f"{what}: answer {y},{x} is a blocked point")
        m.place(y, x, ENGINE)

    def reply_from_reports(self, lines):
        """The opponent's reply the last report predicts (second move of its variation)."""
        m = self.model
        for line in reversed(lines):
            found = REPORT_PV.match(line)
            if not found:
                continue
            moves = found.group(1).split()
            if len(moves) < 2:
                return None
            text = moves[1]
            try:
                if m.gui:
                    x, y = ord(text[0]) - ord("a"), m.height - int(text[1:])
                else:
                    y, x = ord(text[1]) - ord("a"), int(text[2:])
            except (ValueError, IndexError):
                return None
            return (y, x) if m.inside(y, x) and (y, x) not in m.stones else None
        return None

    # ---- steps ---------------------------------------------------------------------------------

    def limits_step(self):
        """Search limits: always bounded, so that a search cannot run away."""
        m, r = self.model, self.rng
        low = KNOWN_FAULT_TURN_MS + 10 if self.options.avoid_known_faults else 1
        m.timeout_turn = r.choice([low, r.randint(low, 300), r.randint(100, 400)])
        m.time_left = r.choice([0, 0, INT32_MAX, r.randint(1000, 100000)])
        m.max_depth = r.randint(1, 8)
        self.command([f"INFO timeout_turn {m.timeout_turn}", f"INFO time_left {m.time_left}",
                      f"INFO max_depth {m.max_depth}"], [], "INFO limits")

    def step_info(self):
        m, r = self.model, self.rng
        key = r.choice(["hash_size", "max_memory", "pondering", "show_detail", "caution_factor",
                        "thread_num", "rule", "evaluation", "game_type", "folder", "max_node", "usedatabase",
                        "time_increment", "timeout_match", "bogus_key", "novalue"])
        expected = []
        if key == "hash_size":
            kib = r.choice([0, 100, 256, 1024, 4096, -5])
            line = f"INFO hash_size {kib}"
            clamped = kib & 0xFFFFFFFF
            clamped = min(max(clamped, HASH_KIB_MIN), HASH_KIB_MAX)
            if clamped > 65536:  # keep the run's memory small: a negative size asks for the maximum
                line, clamped = "INFO hash_size 2048", 2048
            expected = [f"MESSAGE INFO HASH_SIZE {clamped * 1024}"]
        elif key == "max_memory":
            line = f"INFO max_memory {r.choice([0, -1, 1 << 20, 8 << 20, 32 << 20])}"
        elif key == "pondering":
            value = r.choice([0, 1, 1])
            m.pondering = value != 0
            line = f"INFO pondering {value}"
        elif key == "usedatabase":
            value = r.choice([0, 1])
            m.use_database = value > 0
            line = f"INFO usedatabase {value}"
        elif key == "max_node":
            m.max_node = r.choice([0, 3000, 50000])
            line = f"INFO max_node {m.max_node}"
        elif key == "rule":
            value = r.choice([0, 0, 1, 4, 6, 3, 8])
            line = f"INFO rule {value}"
            if value & ~2 in RULE_NAMES:
                m.rule = value & ~2
            else:
                expected = [f"ERROR rule {value} is not supported (0 freestyle, 1 standard, 4 renju); "
                            f"the rule stays {RULE_NAMES[m.rule]}"]
        elif key == "evaluation":
            value = r.choice([0, 1, 1, 3])
            line = f"INFO evaluation {value}"
            if value in EVALUATION_NAMES:
                m.evaluation = value
            else:
                expected = [f"ERROR evaluation {value} is not supported (0 classic, 1 learned); "
                            f"the evaluation stays {EVALUATION_NAMES[m.evaluation]}"]
        elif key == "folder":
            line = "INFO folder /tmp/somewhere"
        elif key == "bogus_key":
            line = "INFO bogus_key 5"
        elif key == "novalue":
            line = "INFO " + r.choice(["timeout_turn", "max_depth", "time_left"]) + " x"
        else:
            line = f"INFO {key} {r.randint(0, 8)}"
        if key in ("max_memory", "thread_num", "rule"):
            # Several threads may not all fit a small memory limit: the engine says so and uses
            # fewer (a rule's tables count against the limit too). That line may come or not;
            # everything else must be as expected.
            got = [out for out in self.sync(line) if not THREADS_REDUCED.fullmatch(out)]
            expect_lines(got, expected, line)
            return
        self.command([line], expected, line)

    def step_start(self):
        m, r = self.model, self.rng
        form = r.random()
        if form < 0.7:
            n = r.choice([r.randint(MIN_SIZE, MAX_SIZE), 15, 15, 20, 4, 21, 0, -3])
            line = f"START {n}"
            ok = MIN_SIZE <= n <= MAX_SIZE
            size = (n, n)
        elif form < 0.85:
            a, b = r.randint(4, 21), r.randint(4, 21)
            blank = r.random() < 0.5
            line = f"START {a} {b}" if blank else f"START {a},{b}"
            if m.gui:  # width then height, at blanks or commas
                ok = MIN_SIZE <= a <= MAX_SIZE and MIN_SIZE <= b <= MAX_SIZE
                size = (b, a)
            else:  # only commas separate: "a b" reads as the one number a
                ok = blank and MIN_SIZE <= a <= MAX_SIZE
                size = (a, a)
        else:
            h, w = r.randint(4, 21), r.randint(4, 21)
            line = f"RECTSTART {h},{w}"
            ok = MIN_SIZE <= h <= MAX_SIZE and MIN_SIZE <= w <= MAX_SIZE
            size = (h, w)
        if ok:
            m.new_board(*size)
        self.command([line], ["OK" if ok else "ERROR size of the board"], line)

    def step_restart(self):
        self.model.new_board(self.model.height, self.model.width)
        self.command(["RESTART"], ["OK"], "RESTART")
        if self.rng.random() < 0.7:
            self.probe_board("RESTART")

    def step_turn(self):
        m, r = self.model, self.rng
        if not self.safe_to_search():
            return self.step_restart()
        self.clear_risky_blocks()
        kind = r.random()
        if kind < 0.1 and m.stones:
            y, x = self.random_square(empty=False)
            expected = self.placement(y, x, OPPONENT)
        elif kind < 0.15:
            y, x = r.choice([(m.height, 0), (-1, 2), (0, m.width)])
            expected = ["ERROR bad coordinates"]
            if m.pondering and self.searching_step:
                # A ponder search may be running: its miss path reports the coordinates too.
                expected = [re.compile(r"ERROR bad coordinates(\nERROR bad coordinates)?")]
        else:
            square = self.random_square()
            if square is None:
                return self.step_restart()
            y, x = square
            m.place(y, x, OPPONENT)
            expected = []
            if not self.safe_to_search():
                # The manager would end the game here; the engine's answer is checked only in
                # the full mode.
                m.stones.pop((y, x))
                m.history.pop()
                return self.step_restart()
        self.search([f"TURN {y},{x}"], expected, f"TURN {y},{x}", *self.racy_lines())

    def racy_lines(self):
        """Now and then lines that arrive while the search runs: (lines, lines to check)."""
        roll = self.rng.random()
        if roll < 0.15:
            return ["YXSTOP"], []
        if roll < 0.25:
            text = "#" + self.garbage()
            return [text], [text]
        if roll < 0.3:
            return ["YXQUERYDATABASEALL", "DONE"], []
        return [], []

    def step_ponder_hit(self):
        m = self.model
        if not (m.pondering and self.predicted_reply and self.searching_step):
            return self.step_turn()
        y, x = self.predicted_reply
        COUNTS["ponder hits"] += 1
        m.place(y, x, OPPONENT)
        if not self.safe_to_search():
            m.stones.pop((y, x))
            m.history.pop()
            return self.step_restart()
        self.search([f"TURN {y},{x}"], [], f"TURN {y},{x} (ponder hit)")

    def step_begin(self):
        if not self.safe_to_search():
            return self.step_restart()
        self.clear_risky_blocks()
        self.search(["BEGIN"], [], "BEGIN", *self.racy_lines())

    def step_nbest(self):
        m, r = self.model, self.rng
        if not self.safe_to_search():
            return self.step_restart()
        self.clear_risky_blocks()
        n = r.choice([1, 2, 3, 0, -1])
        m.gui = True
        self.search([f"YXNBEST {n}"], [] if n > 0 else ["ERROR bad PV count"], f"YXNBEST {n}")

    def board_block(self, word):
        """A BOARD or YXBOARD block; returns the lines sent and the lines expected."""
        m, r = self.model, self.rng
        if r.random() < 0.5:
            self.command(["RESTART"], ["OK"], "RESTART")
            m.new_board(m.height, m.width)
        lines, expected = [word], []
        if word == "YXBOARD":
            m.gui = True
        count = r.randint(0, min(8, len(m.empties())))
        for _ in range(count):
            roll = r.random()
            if roll < 0.08 and m.stones:
                y, x = self.random_square(empty=False)
            elif roll < 0.12:
                y, x = r.choice([(m.height, 1), (0, 33), (-1, 0)])
            else:
                square = self.random_square()
                if square is None:
                    break
                y, x = square
            who = r.choice([ENGINE, OPPONENT])
            if r.random() < 0.03:
                lines.append(f"{y},{x}")
                expected.append("ERROR x,y,who or DONE expected after BOARD")
                lines.append("DONE")
                expected.append("UNKNOWN DONE")
                return lines, expected, False
            lines.append(f"{y},{x},{who}")
            expected += self.placement(y, x, who)
        lines.append("DONE")
        return lines, expected, True

    def step_board(self):
        if not self.safe_to_search():
            return self.step_restart()
        self.clear_risky_blocks()
        lines, expected, complete = self.board_block("BOARD")
        if not self.safe_to_search():
            # The block is not sent: start over instead of searching a finished game.
            return self.step_restart()
        if complete:
            self.search(lines, expected, "BOARD block")
        else:
            # The cut block's DONE is answered as an unknown command after the search starts, so
            # it is refused or answered as unknown depending on timing.
            self.search(lines[:-1], expected[:-1], "BOARD block (cut)", racy=["DONE"], checked=["DONE"])
        if self.rng.random() < 0.7:
            self.probe_board("BOARD")

    def step_yxboard(self):
        lines, expected, _ = self.board_block("YXBOARD")
        self.command(lines, expected, "YXBOARD block")
        if self.rng.random() < 0.5:
            self.probe_board("YXBOARD")

    def step_play(self):
        m, r = self.model, self.rng
        roll = r.random()
        if roll < 0.3 and m.stones:
            y, x = self.random_square(empty=False)
        elif roll < 0.4:
            y, x = r.choice([(m.height, 0), (0, -1), (99, 99)])
            return self.command([f"PLAY {y},{x}"], ["ERROR bad coordinates"], "PLAY off the board")
        else:
            square = self.random_square()
            if square is None:
                return self.step_restart()
            y, x = square
        self.command([f"PLAY {y},{x}"], self.placement(y, x, ENGINE), f"PLAY {y},{x}")

    def step_takeback(self):
        m, r = self.model, self.rng
        roll = r.random()
        if roll < 0.6 and m.history:
            y, x = m.history[-1]
            m.history.pop()
            del m.stones[(y, x)]
            expected = ["OK"]
        elif roll < 0.8 and m.stones:
            y, x = self.random_square(empty=False)
            if (y, x) == m.history[-1]:
                m.history.pop()
                del m.stones[(y, x)]
                expected = ["OK"]
            else:
                expected = [f"ERROR takeback move [{y},{x}]"]
        elif roll < 0.9:
            square = self.random_square()
            if square is None:
                return
            y, x = square
            expected = [f"ERROR takeback move [{y},{x}]"]
        else:
            y, x = m.height, 0
            expected = ["ERROR bad coordinates"]
        self.command([f"TAKEBACK {y},{x}"], expected, f"TAKEBACK {y},{x}")
        if r.random() < 0.7:
            self.probe_board("TAKEBACK")

    def step_block(self):
        m, r = self.model, self.rng
        word = r.choice(["YXBLOCK", "YXBLOCK", "YXBLOCKUNDO", "YXBLOCKRESET"])
        m.gui = True
        if word == "YXBLOCKRESET":
            m.blocked = []
            return self.command([word], [], word)
        lines, expected = [word], []
        for _ in range(r.randint(0, 3)):
            if self.options.avoid_known_faults:
                far = [s for s in m.empties() if not m.near_stones(s[0], s[1], CANDIDATE_REACH)
                       and s != (m.height // 2, m.width // 2)]
                if not far:
                    break
                y, x = r.choice(far)
            else:
                y, x = self.random_square() or (0, 0)
            lines.append(f"{y},{x}")
            p = (x + 32 * y) & 0xFFF
            if word == "YXBLOCK":
                m.blocked.append(p)
            else:
                m.blocked = [q for q in m.blocked if q != p]
        if r.random() < 0.1:
            lines += ["1,2,3", "DONE"]
            expected += ["ERROR x,y or DONE expected after YXBLOCK", "UNKNOWN DONE"]
        else:
            lines.append("DONE")
        self.command(lines, expected, word)

    def step_swap2(self):
        m, r = self.model, self.rng
        if self.options.avoid_known_faults and min(m.height, m.width) < KNOWN_FAULT_SWAP2_SIZE:
            return self.step_info()
        self.command(["RESTART"], ["OK"], "RESTART")
        m.new_board(m.height, m.width)
        three = r.random() < 0.3
        lines = ["SWAP2BOARD"]
        if three:
            for i in range(3):
                y, x = self.random_square()
                lines.append(f"{y},{x}")
                m.place(y, x, OPPONENT if i % 2 == 0 else ENGINE)
        lines.append("DONE")
        # Three stones are answered in every game; the empty block places the opening once a game.
        previous, m.swap2_step = m.swap2_step, 2 if three else 1 if m.swap2_step == 0 else 4
        got = self.sync(*lines)
        if m.swap2_step == 1:
            if len(got) != 1 or not re.fullmatch(r"\d+,\d+ \d+,\d+ \d+,\d+", got[0]):
                raise Finding(f"SWAP2BOARD opening: expected three squares, got {got}")
            squares = [tuple(int(v) for v in pair.split(",")) for pair in got[0].split()]
            if len(set(squares)) != 3 or not all(m.inside(*s) for s in squares):
                raise Finding(f"SWAP2BOARD opening on {m.height}x{m.width}: {got[0]} is not three distinct squares")
        elif m.swap2_step == 2:
            if len(got) != 1 or not (got[0] == "SWAP" or ANSWER.fullmatch(got[0])):
                raise Finding(f"SWAP2BOARD with three stones: expected SWAP or a move, got {got}")
            if got[0] != "SWAP":
                self.check_answer(got[0], "SWAP2BOARD answer")
        else:
            expect_lines(got, [], f"SWAP2BOARD at stage {previous}")

    def step_database(self):
        m, r = self.model, self.rng
        m.gui = True
        if not m.database_open or r.random() < 0.1:
            path = os.path.join(self.workdir, r.choice(["one.db", "Two.db"]))
            self.command(["YXSETDATABASE", path], [], "YXSETDATABASE")
            m.database_open = True
            return
        lines = ["YXQUERYDATABASEALL"] + [f"{y},{x}" for y, x in m.history] + ["DONE"]
        got = self.sync(*lines)
        if not m.use_database:
            return expect_lines(got, [], "YXQUERYDATABASEALL with usedatabase 0")
        if got[:1] != ["MESSAGE DATABASE REFRESH"] or got[-1:] != ["MESSAGE DATABASE DONE"]:
            raise Finding(f"YXQUERYDATABASEALL: {got}")
        for line in got[1:-1]:
            found = re.fullmatch(r"MESSAGE DATABASE (\d+) (\d+) \d+ -?\d+ \d+", line)
            if not found or not m.inside(int(found[1]), int(found[2])) or (int(found[1]), int(found[2])) in m.stones:
                raise Finding(f"YXQUERYDATABASEALL: {line!r} names no empty square")

    def garbage(self):
        alphabet = "abcdefghijklmnopqrstuvwxyz0123456789 ,.-_:;!?#()[]"
        return "".join(self.rng.choice(alphabet) for _ in range(self.rng.randint(0, 20))).rstrip()

    def step_misc(self):
        m, r = self.model, self.rng
        roll = r.random()
        if roll < 0.3:
            text = "#" + self.garbage()
            self.command([text], ["UNKNOWN " + text.upper().strip()], "unknown line")
        elif roll < 0.45:
            m.gui = True
            self.command(["YXSHOWINFO"], self.show_info_reply(), "YXSHOWINFO")
        elif roll < 0.6:
            m.gui = True
            self.command(["YXSHOWFORBID"], [self.forbid_reply()], "YXSHOWFORBID")
        elif roll < 0.7:
            m.gui = True
            self.command(["YXHASHCLEAR"], [], "YXHASHCLEAR")
        elif roll < 0.8:
            self.command(["EVAL", "PARAMS 1 2", "yxswap2step2"], [], "EVAL PARAMS YXSWAP2STEP2")
            m.gui = True
        else:
            self.command(["  " + "\t" + "yxshowforbid  "], [self.forbid_reply()], "blanks around a command")
            m.gui = True

    STEPS = (("turn", 30), ("ponder_hit", 8), ("begin", 4), ("board", 6), ("yxboard", 4),
             ("play", 6), ("takeback", 8), ("info", 10), ("start", 5), ("restart", 4), ("nbest", 3),
             ("block", 4), ("swap2", 2), ("database", 4), ("misc", 8))

    def run(self, steps):
        m = self.model
        n = self.rng.choice([15, 15, 20, self.rng.randint(MIN_SIZE, MAX_SIZE)])
        self.command([f"START {n}"], ["OK"], "START")
        m.new_board(n, n)
        self.limits_step()
        if self.rng.random() < 0.7:
            m.pondering = True
            self.command(["INFO pondering 1"], [], "INFO pondering 1")
        names = [name for name, _ in self.STEPS]
        weights = [weight for _, weight in self.STEPS]
        for _ in range(steps):
            name = self.rng.choices(names, weights)[0]
            if name in ("turn", "ponder_hit", "begin", "board", "nbest") and self.rng.random() < 0.15:
                self.limits_step()
            was_search = name in ("turn", "ponder_hit", "begin", "board", "nbest")
            getattr(self, "step_" + name)()
            self.searching_step = was_search



def run_sequence(engine_path, seed, index, options):
    rng = random.Random(f"{seed}:{index}")
    transcript = []
    workdir = tempfile.mkdtemp(prefix="korvel_model_")
    engine = Engine(engine_path, workdir, transcript)
    try:
        checker = Checker(rng, engine, Model(), options, workdir)
        checker.run(rng.randint(options.min_steps, options.max_steps))
        engine.finish(close_input_only=rng.random() < 0.2)
        return None
    except Finding as finding:
        return finding, transcript
    finally:
        engine.kill()
        shutil.rmtree(workdir, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--engine", default="build/release/pbrain-korvel")
    parser.add_argument("--seed", type=int, default=None, help="random seed (default: from the clock)")
    parser.add_argument("--sequences", type=int, default=20, help="number of sequences (one engine process each)")
    parser.add_argument("--first", type=int, default=0, help="number of the first sequence (to replay one)")
    parser.add_argument("--duration", type=float, default=None,
                        help="run sequences until this many seconds have passed (overrides --sequences)")
    parser.add_argument("--min-steps", type=int, default=20)
    parser.add_argument("--max-steps", type=int, default=60)
    parser.add_argument("--avoid-known-faults", action="store_true",
                        help="leave out the shapes of known open faults: turn limits of 1-30 ms, "
                             "searches with no move to search, swap-2 openings on boards under 15")
    options = parser.parse_args()
    seed = options.seed if options.seed is not None else int(time.time())
    started = time.monotonic()
    index, done = options.first, 0
    print(f"protocol model check: seed {seed}", flush=True)
    while True:
        if options.duration is not None:
            if time.monotonic() - started >= options.duration:
                break
        elif done >= options.sequences:
            break
        failure = run_sequence(options.engine, seed, index, options)
        if failure:
            finding, transcript = failure
            print(f"FINDING in sequence {index} (replay: --seed {seed} --first {index} --sequences 1"
                  f"{' --avoid-known-faults' if options.avoid_known_faults else ''}): {finding}")
            print("\n".join(transcript[-TRANSCRIPT_TAIL:]))
            return 1
        index += 1
        done += 1
    counts = ", ".join(f"{n} {what}" for what, n in sorted(COUNTS.items()))
    print(f"protocol model check: {done} sequences, no finding ({time.monotonic() - started:.0f} s): {counts}")
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Play two Gomocup-protocol engines against each other, the way tournament managers do.

Each game starts both engines afresh, sends START, the INFO settings and, before every move,
INFO time_left; an engine's first move of a game is asked for with BEGIN (empty board) or a BOARD
block, later ones with TURN. Games are adjudicated under the rule chosen with --rule and announced
as INFO rule: freestyle (0, the default: five or more in a row wins), standard (1: exactly five
wins, six or more do not) or renju (4: white wins with five or more, black only with exactly five,
and black loses by playing a forbidden point: overline, double four or double three). A full board
is a draw; illegal or unreadable answers, crashes and answers past the time limit lose the game.
A summary with wins/draws/losses, the Elo difference and the timing figures closes the run.
Standard library only; see tools/MATCH.md for usage.
"""

import argparse
import concurrent.futures
import json
import math
import os
import queue
import random
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
from dataclasses import dataclass, field

WIN_LENGTH = 5
EMPTY, BLACK, WHITE = 0, 1, 2
DIRECTIONS = ((0, 1), (1, 0), (1, 1), (1, -1))
MIN_SIZE, MAX_SIZE = 5, 100
DEFAULT_SIZE = 15
# Beyond the board, for line tests: neither empty nor a stone of either colour.
OUTSIDE = -1

# Rules by their INFO rule number.
RULE_FREESTYLE, RULE_STANDARD, RULE_RENJU = 0, 1, 4
RULE_NAMES = {RULE_FREESTYLE: "freestyle", RULE_STANDARD: "standard", RULE_RENJU: "renju"}
# Kinds of forbidden points for black under renju.
OVERLINE, DOUBLE_FOUR, DOUBLE_THREE = "overline", "double four", "double three"
# How far either side of a move the renju tests look: a straight four of the move's line ends
# with its completion square and one more square that must not be black.
LINE_REACH = WIN_LENGTH

INT32_MAX = 2**31 - 1
# What managers send as INFO time_left when there is no match clock.
UNLIMITED_TIME_LEFT = INT32_MAX
DEFAULT_TIMEOUT_TURN_MS = 5000
DEFAULT_MAX_MEMORY = 350 * 1024 * 1024
DEFAULT_TOLERANCE_MS = 3000
DEFAULT_START_TIMEOUT_MS = 30000
# How long an engine may take to leave after END before it is killed.
END_GRACE_S = 1.0
# How long to wait for a process whose output has closed to report its exit status.
EXIT_STATUS_WAIT_S = 1.0
READER_JOIN_S = 2.0
# Longest output line kept whole; a longer one arrives in pieces (and is no valid answer).
MAX_LINE_BYTES = 65536
STDERR_CHUNK_BYTES = 65536
# How much of an engine's offending line a game report quotes.
MAX_QUOTED_CHARS = 60
# More digits than this cannot be a square on any board; such a number is read as off-board.
MAX_COORDINATE_DIGITS = 9

IGNORED_WORDS = ("MESSAGE", "DEBUG", "ERROR", "UNKNOWN")
ANSWER_PATTERN = re.compile(r"(-?)(\d+),(-?)(\d+)")
Z_95 = 1.959963984540054
PAIR_SCORES = (0.0, 0.25, 0.5, 0.75, 1.0)  # a pair's mean score: 0, 0.5, 1, 1.5 or 2 points of 2
ELO_SCALE = 400.0

# Forfeit causes, as counted in the summary.
TIME, ILLEGAL, INVALID, CRASH, START = "time", "illegal move", "invalid answer", "crash", "start failure"
FORFEIT_CAUSES = (TIME, ILLEGAL, INVALID, CRASH, START)
# Black's loss by a forbidden point under renju; counted apart from the forfeits above, as the
# engine broke a rule of the game, not of the protocol.
FORBIDDEN = "forbidden move"

# Built-in openings as offsets from the centre square (dy, dx), so they fit any board size.
# Alternating colours, black first; two to four stones, kept compact and roughly even.
DEFAULT_OPENING_OFFSETS = (
    ((0, 0), (0, 1)),
    ((0, 0), (1, 1)),
    ((0, 0), (-1, 2)),
    ((0, 0), (1, 1), (2, 0)),
    ((0, 0), (0, 1), (1, -1)),
    ((0, 0), (-1, 1), (1, 1)),
    ((0, 0), (1, 0), (1, 1), (-1, -1)),
    ((0, 0), (1, 1), (0, 2), (2, -1)),
)


class UsageError(Exception):
    """A problem with the command line or an input file, reported in one line."""


# ---------------------------------------------------------------------------------------------
# Board and adjudication


class Board:
    """A square board of `size` x `size`; squares are (y, x), y first as the protocol writes them."""

    def __init__(self, size):
        self.size = size
        self.cells = [[EMPTY] * size for _ in range(size)]
        self.stones = 0

    def inside(self, y, x):
        return 0 <= y < self.size and 0 <= x < self.size

    def is_empty(self, y, x):
        return self.cells[y][x] == EMPTY

    def place(self, y, x, colour):
        self.cells[y][x] = colour
        self.stones += 1

    def remove(self, y, x):
        self.cells[y][x] = EMPTY
        self.stones -= 1

    def run_length(self, y, x, dy, dx):
        colour = self.cells[y][x]
        count = 0
        y, x = y + dy, x + dx
        while self.inside(y, x) and self.cells[y][x] == colour:
            count += 1
            y, x = y + dy, x + dx
        return count

    def makes_five(self, y, x):
        """True when the stone on (y, x) stands in a row of five or more of its colour."""
        if self.cells[y][x] == EMPTY:
            return False
        return any(1 + self.run_length(y, x, dy, dx) + self.run_length(y, x, -dy, -dx) >= WIN_LENGTH
                   for dy, dx in DIRECTIONS)

    def is_full(self):
        return self.stones == self.size * self.size


class Rules:
    """Who wins under one rule, and where black may not play under renju."""

    def __init__(self, rule=RULE_FREESTYLE):
        self.rule = rule

    def wins(self, board, y, x, colour):
        """True when the stone of `colour` just placed on (y, x) wins the game."""
        exact = self.rule == RULE_STANDARD or (self.rule == RULE_RENJU and colour == BLACK)
        for dy, dx in DIRECTIONS:
            length = 1 + board.run_length(y, x, dy, dx) + board.run_length(y, x, -dy, -dx)
            if length == WIN_LENGTH or (length > WIN_LENGTH and not exact):
                return True
        return False

    def forbidden_kind(self, board, y, x):
        """OVERLINE, DOUBLE_FOUR or DOUBLE_THREE when black may not play the empty square (y, x),
        None when it may (always outside renju)."""
        if self.rule != RULE_RENJU:
            return None
        return black_forbidden_kind(board, y, x)


def black_forbidden_kind(board, y, x):
    """Renju: why a black stone on the empty square (y, x) is forbidden, or None.

    A move that makes exactly five is always allowed. Otherwise six or more in a row is an
    overline, two or more fours made at once (on one line or on several) a double four, and two
    or more lines with a real open three a double three.
    """
    board.place(y, x, BLACK)
    try:
        lines = [line_through(board, y, x, dy, dx) for dy, dx in DIRECTIONS]
        runs = [black_run_length(line) for line in lines]
        if WIN_LENGTH in runs:
            return None
        if max(runs) > WIN_LENGTH:
            return OVERLINE
        if sum(len(fours_through(line)) for line in lines) >= 2:
            return DOUBLE_FOUR
        threes = sum(1 for (dy, dx), line in zip(DIRECTIONS, lines)
                     if has_real_three(board, y, x, dy, dx, line))
        return DOUBLE_THREE if threes >= 2 else None
    finally:
        board.remove(y, x)


def line_through(board, y, x, dy, dx):
    """The squares from LINE_REACH before (y, x) to LINE_REACH after it along (dy, dx); squares
    off the board read OUTSIDE. (y, x) itself is at index LINE_REACH."""
    cells = []
    for step in range(-LINE_REACH, LINE_REACH + 1):
        cy, cx = y + step * dy, x + step * dx
        cells.append(board.cells[cy][cx] if board.inside(cy, cx) else OUTSIDE)
    return cells


def black_run(line):
    """(first, last) index of the unbroken black stones through the line's centre."""
    first = last = LINE_REACH
    while first > 0 and line[first - 1] == BLACK:
        first -= 1
    while last < len(line) - 1 and line[last + 1] == BLACK:
        last += 1
    return first, last


def black_run_length(line):
    first, last = black_run(line)
    return last - first + 1


def fours_through(line):
    """The fours through the line's centre: each as the set of its four black stones, so that a
    straight four (two squares complete it) counts once. A four is a span of five squares holding
    four black stones and one empty square, not flanked by black (filling it makes exactly five)."""
    fours = set()
    for start in range(LINE_REACH - WIN_LENGTH + 1, LINE_REACH + 1):
        span = range(start, start + WIN_LENGTH)
        stones = frozenset(i for i in span if line[i] == BLACK)
        if len(stones) == WIN_LENGTH - 1 and any(line[i] == EMPTY for i in span) \
                and line[start - 1] != BLACK and line[start + WIN_LENGTH] != BLACK:
            fours.add(stones)
    return fours


def is_straight_four(line, first, last):
    """True when the black run first..last is four long, and both squares at its ends are empty
    and each would make exactly five."""
    return last - first + 1 == WIN_LENGTH - 1 \
        and line[first - 1] == EMPTY and line[last + 1] == EMPTY \
        and line[first - 2] != BLACK and line[last + 2] != BLACK


def has_real_three(board, y, x, dy, dx, line):
    """True when the black stone on (y, x) stands in a real open three along (dy, dx): one more
    black stone on this line turns it into a straight four through (y, x), and that stone is
    itself allowed (tested with this three on the board)."""
    for step in range(-(WIN_LENGTH - 2), WIN_LENGTH - 1):
        index = LINE_REACH + step
        if step == 0 or line[index] != EMPTY:
            continue
        line[index] = BLACK
        first, last = black_run(line)
        straight = first <= index <= last and is_straight_four(line, first, last)
        line[index] = EMPTY
        if straight and black_forbidden_kind(board, y + step * dy, x + step * dx) is None:
            return True
    return False


def parse_answer(text):
    """(y, x) for an answer line of exactly two integers joined by one comma, else None."""
    match = ANSWER_PATTERN.fullmatch(text)
    if not match:
        return None
    numbers = []
    for sign, digits in ((match.group(1), match.group(2)), (match.group(3), match.group(4))):
        # Over-long numbers stay off the board without ever converting thousands of digits.
        value = int(digits) if len(digits) <= MAX_COORDINATE_DIGITS else INT32_MAX
        numbers.append(-value if sign else value)
    return numbers[0], numbers[1]


def shortened(text):
    """An engine's line quoted for a one-line report, cut when it is long."""
    if len(text) > MAX_QUOTED_CHARS:
        text = text[:MAX_QUOTED_CHARS] + "..."
    return repr(text)


def is_ignored_line(text):
    """Lines managers skip while waiting for an answer: message words and empty lines."""
    words = text.split(None, 1)
    return not words or words[0].upper() in IGNORED_WORDS


# ---------------------------------------------------------------------------------------------
# Openings


def default_openings(size):
    centre = size // 2
    return [[(centre + dy, centre + dx) for dy, dx in offsets] for offsets in DEFAULT_OPENING_OFFSETS]


def check_opening(moves, size):
    """The reason an opening cannot be played on this board, or None."""
    board = Board(size)
    for index, (y, x) in enumerate(moves):
        if not board.inside(y, x):
            return f"move {y},{x} is off the {size}x{size} board"
        if not board.is_empty(y, x):
            return f"move {y},{x} is played twice"
        board.place(y, x, BLACK if index % 2 == 0 else WHITE)
        if board.makes_five(y, x):
            return f"move {y},{x} already makes five"
    if board.is_full():
        return "it fills the board"
    return None


def parse_openings(text, size, source):
    """Openings from a file's text: one per line, moves "y,x" separated by blanks, black first.

    Blank lines and lines starting with '#' are skipped; a line "-" is the empty opening.
    """
    openings = []
    for number, line in enumerate(text.splitlines(), start=1):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        moves = []
        if line != "-":
            for word in line.split():
                move = parse_answer(word)
                if move is None:
                    raise UsageError(f"{source} line {number}: '{word}' is not a move y,x")
                moves.append(move)
        problem = check_opening(moves, size)
        if problem:
            raise UsageError(f"{source} line {number}: {problem}")
        openings.append(moves)
    if not openings:
        raise UsageError(f"{source}: no openings")
    return openings


def load_openings(path, size):
    try:
        with open(path, encoding="utf-8") as stream:
            text = stream.read()
    except (OSError, UnicodeDecodeError) as error:
        raise UsageError(f"cannot read openings file {path}: {error}") from error
    return parse_openings(text, size, path)


# ---------------------------------------------------------------------------------------------
# Elo


def elo_from_score(score):
    if score <= 0.0:
        return -math.inf
    if score >= 1.0:
        return math.inf
    return -ELO_SCALE * math.log10(1.0 / score - 1.0) + 0.0  # + 0.0 turns -0.0 into 0.0


def elo_estimate(wins, draws, losses):
    """(elo, low, high): Elo difference and its 95% interval from W/D/L, or None without games.

    The interval is the score plus or minus 1.96 standard errors of the per-game score, turned
    into Elo by the logistic formula. At a score of 0% or 100% the Elo is infinite and that
    formula has no spread, so the finite bound comes from the Wilson interval instead.
    """
    games = wins + draws + losses
    if games == 0:
        return None
    return elo_interval([1.0] * wins + [0.5] * draws + [0.0] * losses)


def elo_interval(scores):
    """(elo, low, high) from independent samples of a score between 0 and 1 (see elo_estimate)."""
    samples = len(scores)
    score = sum(scores) / samples
    variance = sum((value - score) ** 2 for value in scores) / samples
    margin = Z_95 * math.sqrt(variance / samples)
    low, high = score - margin, score + margin
    wilson_edge = Z_95 * Z_95 / (samples + Z_95 * Z_95)
    if score >= 1.0:
        low = 1.0 - wilson_edge
    elif score <= 0.0:
        high = wilson_edge
    return elo_from_score(score), elo_from_score(low), elo_from_score(high)


def pair_scores(records, label):
    """Engine `label`'s mean score over each pair of games on one opening with colours swapped.

    The two games of a pair are not independent: when an opening decides the game for one colour,
    each engine wins once whatever their strength. The pairs are, so an interval over pairs is
    honest where the per-game one is not, and narrower when many pairs split. Pairs with a void
    game, and a last game without its partner, are left out.
    """
    by_number = {record.number: record for record in records}
    scores = []
    for first in records:
        second = by_number.get(first.number + 1)
        if first.number % 2 == 0 or second is None or second.opening != first.opening \
                or first.void or second.void:
            continue
        scores.append(sum(1.0 if game.winner == label else 0.5 if game.winner is None else 0.0
                          for game in (first, second)) / 2)
    return scores


def elo_text(value):
    if math.isinf(value):
        return "+inf" if value > 0 else "-inf"
    return f"{value:+.1f}"


def json_number(value):
    """Finite floats as numbers; infinities as the strings "+inf" and "-inf" (JSON has none)."""
    if value is None:
        return None
    if isinstance(value, float):
        if math.isinf(value):
            return elo_text(value)
        return round(value, 1)
    return value


# ---------------------------------------------------------------------------------------------
# Transcript log


class Transcript:
    """Every line sent and received, and the engines' standard error, with times; or nothing."""

    def __init__(self, path):
        self.lock = threading.Lock()
        self.origin = time.monotonic()
        self.stream = None
        if path:
            try:
                self.stream = open(path, "w", encoding="utf-8", errors="replace")
            except OSError as error:
                raise UsageError(f"cannot write log file {path}: {error}") from error
            # The times below count from this point of the system's monotonic clock, so they can be
            # set beside clock readings that an engine reports.
            self.stream.write(f"# monotonic origin {self.origin:.6f} s\n")

    @property
    def enabled(self):
        return self.stream is not None

    def write(self, game, who, tag, text):
        if self.stream is None:
            return
        stamp = time.monotonic() - self.origin
        with self.lock:
            self.stream.write(f"{stamp:10.3f} game {game} {who} {tag} {text}\n")
            self.stream.flush()

    def close(self):
        if self.stream is not None:
            self.stream.close()
            self.stream = None


# ---------------------------------------------------------------------------------------------
# Engine processes


@dataclass
class EntrantConfig:
    label: str  # "engine1" or "engine2"
    name: str
    path: str
    args: list
    info: list  # extra "KEY VALUE" settings sent as INFO lines after the standard ones
    send_time_left: bool = True  # INFO time_left before every move
    timeout_turn: int = None  # this engine's time per move; None: the match's


def resolve_executable(command):
    """Absolute path of an engine (the games run in another working directory), or UsageError."""
    path = command if os.sep in command else shutil.which(command)
    if path is None:
        raise UsageError(f"engine '{command}' not found on PATH")
    path = os.path.abspath(path)
    if not os.path.isfile(path) or not os.access(path, os.X_OK):
        raise UsageError(f"engine '{command}' is not an executable file")
    return path


@dataclass
class Event:
    kind: str  # "line" or "eof"
    text: str
    stamp: float  # monotonic seconds when the reader saw it


def describe_exit(code):
    if code is None:
        return "closed its output"
    if code < 0:
        try:
            return f"killed by {signal.Signals(-code).name}"
        except ValueError:
            return f"killed by signal {-code}"
    return f"exit code {code}"


class Engine:
    """One running engine: a reader thread per output pipe, so waits never outlast a deadline."""

    def __init__(self, entrant, transcript, game):
        self.entrant = entrant
        self.transcript = transcript
        self.game = game
        self.process = None
        self.events = queue.Queue()
        self.threads = []
        self.broken = False

    def start(self, cwd):
        """Start the process; None on success, else why it could not be started."""
        try:
            self.process = subprocess.Popen(
                [self.entrant.path, *self.entrant.args], cwd=cwd, stdin=subprocess.PIPE,
                stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True)
        except OSError as error:
            self.log("!!", f"cannot start: {error}")
            return f"cannot be started: {error}"
        for target in (self.read_output, self.drain_errors):
            thread = threading.Thread(target=target, daemon=True)
            thread.start()
            self.threads.append(thread)
        return None

    def log(self, tag, text):
        self.transcript.write(self.game, self.entrant.label, tag, text)

    def read_output(self):
        stream = self.process.stdout
        try:
            while True:
                raw = stream.readline(MAX_LINE_BYTES)
                if not raw:
                    break
                stamp = time.monotonic()
                text = raw.decode("utf-8", errors="replace")
                if text.endswith("\n"):
                    text = text[:-1]
                    # A CR before the line feed ends the line too (engines built for Windows).
                    if text.endswith("\r"):
                        text = text[:-1]
                self.log(">>", text)
                self.events.put(Event("line", text, stamp))
        except (OSError, ValueError):
            pass
        self.events.put(Event("eof", "", time.monotonic()))

    def drain_errors(self):
        stream = self.process.stderr
        try:
            while True:
                chunk = stream.read1(STDERR_CHUNK_BYTES)
                if not chunk:
                    break
                if self.transcript.enabled:
                    for line in chunk.decode("utf-8", errors="replace").splitlines():
                        self.log("stderr", line)
        except (OSError, ValueError):
            pass

    def send(self, text):
        """Write one or more lines; False when the engine no longer reads them."""
        if self.broken or self.process is None:
            return False
        for line in text.split("\n"):
            self.log("<<", line)
        try:
            self.process.stdin.write((text + "\n").encode("utf-8"))
            self.process.stdin.flush()
        except (OSError, ValueError):
            self.broken = True
            return False
        return True

    def next_event(self, deadline):
        """The next output event, or None once the monotonic deadline has passed without one."""
        while True:
            remaining = deadline - time.monotonic()
            try:
                if remaining <= 0:
                    return self.events.get_nowait()
                return self.events.get(timeout=remaining)
            except queue.Empty:
                if time.monotonic() >= deadline:
                    return None

    def exit_reason(self):
        """Why the output ended: the exit status once the process has gone."""
        try:
            code = self.process.wait(timeout=EXIT_STATUS_WAIT_S)
        except subprocess.TimeoutExpired:
            code = None
        return describe_exit(code)

    def kill(self):
        if self.process is None or self.process.poll() is not None:
            return
        try:
            # The engine leads its own process group (new session), so helpers it started go too.
            os.killpg(self.process.pid, signal.SIGKILL)
        except (ProcessLookupError, PermissionError):
            self.process.kill()
        self.log("!!", "killed")

    def close(self, polite):
        """End the process (END first when polite), reap it and join its reader threads."""
        if self.process is None:
            return
        if polite and self.process.poll() is None and self.send("END"):
            try:
                self.process.wait(timeout=END_GRACE_S)
            except subprocess.TimeoutExpired:
                pass
        self.kill()
        self.process.wait()
        for thread in self.threads:
            thread.join(READER_JOIN_S)
        # A pipe whose reader thread is still blocked stays open: a process the engine started
        # can hold the engine's stderr after it exits, and closing a buffered stream while its
        # reader holds the buffer lock would block this tool for good. The daemon thread goes
        # with the process.
        streams = [(None, self.process.stdin)]
        streams += list(zip(self.threads, (self.process.stdout, self.process.stderr)))
        for thread, stream in streams:
            if thread is not None and thread.is_alive():
                continue
            try:
                stream.close()
            except (OSError, ValueError):
                pass


# ---------------------------------------------------------------------------------------------
# One game


@dataclass
class MatchConfig:
    size: int = DEFAULT_SIZE
    timeout_turn: int = DEFAULT_TIMEOUT_TURN_MS
    timeout_match: int = 0
    max_memory: int = DEFAULT_MAX_MEMORY
    tolerance: int = DEFAULT_TOLERANCE_MS
    strict: bool = False
    start_timeout: int = DEFAULT_START_TIMEOUT_MS
    workdir: str = None
    rule: int = RULE_FREESTYLE

    def turn_ms(self, entrant):
        """The time per move of one engine: its own (time odds) or the match's."""
        return self.timeout_turn if entrant.timeout_turn is None else entrant.timeout_turn

    @property
    def grace_ms(self):
        """Time allowed past a move's limit before the answer counts as a time forfeit."""
        return 0 if self.strict else self.tolerance


@dataclass
class SideStats:
    """One engine's timing within one game (milliseconds)."""
    answers: int = 0
    total_ms: float = 0.0
    slowest_ms: float = 0.0
    late_answers: int = 0  # past the move's limit but within the tolerance
    worst_limit_margin_ms: float = None  # smallest (move limit - answer time)
    time_left_ms: float = None  # match clock left at the end (None without a match clock)

    def record(self, elapsed_ms, limit_ms):
        self.answers += 1
        self.total_ms += elapsed_ms
        self.slowest_ms = max(self.slowest_ms, elapsed_ms)
        margin = limit_ms - elapsed_ms
        if self.worst_limit_margin_ms is None or margin < self.worst_limit_margin_ms:
            self.worst_limit_margin_ms = margin
        if margin < 0:
            self.late_answers += 1


@dataclass
class GameRecord:
    number: int
    opening: int
    black: str  # engine label
    white: str
    winner: str = None  # engine label, None for a draw
    reason: str = ""
    void: bool = False  # neither engine got going: the game counts for neither
    forfeits: dict = field(default_factory=dict)  # engine label -> forfeit cause
    opening_moves: list = field(default_factory=list)  # (y, x), black first
    moves: list = field(default_factory=list)  # answers played, in order, as (y, x)
    stats: dict = field(default_factory=dict)  # engine label -> SideStats


@dataclass
class Answer:
    kind: str  # "move", TIME, INVALID or CRASH
    move: tuple = None
    elapsed_ms: float = 0.0
    detail: str = ""


class Game:
    """Drives one game between two started engines; black is side 0, white side 1."""

    def __init__(self, config, number, opening_index, opening, entrants, transcript, stop=None):
        self.config = config
        self.number = number
        self.stop = stop  # set: the match is being interrupted; the game ends unplayed
        self.opening = opening
        self.entrants = entrants
        self.transcript = transcript
        self.board = Board(config.size)
        self.rules = Rules(config.rule)
        self.history = []  # every stone, opening first, as (y, x); colours alternate from black
        self.engines = [Engine(entrant, transcript, number) for entrant in entrants]
        self.asked = [False, False]  # whether each side has been asked for a move yet
        self.used_ms = [0.0, 0.0]
        self.stats = [SideStats(), SideStats()]
        self.record = GameRecord(number, opening_index, entrants[0].label, entrants[1].label,
                                 opening_moves=list(opening))

    def play(self):
        workdir = self.config.workdir
        temporary = None if workdir else tempfile.TemporaryDirectory(prefix="match-")
        try:
            self.run(workdir or temporary.name)
        finally:
            for engine in self.engines:
                engine.close(polite=not engine.broken)
            if temporary is not None:
                temporary.cleanup()
        for side, entrant in enumerate(self.entrants):
            if self.config.timeout_match > 0:
                self.stats[side].time_left_ms = self.config.timeout_match - self.used_ms[side]
            self.record.stats[entrant.label] = self.stats[side]
        return self.record

    def run(self, cwd):
        for y, x in self.opening:
            self.put_stone(y, x)
        if not self.start_engines(cwd):
            return
        side = len(self.history) % 2
        while True:
            if self.stop is not None and self.stop.is_set():
                raise KeyboardInterrupt
            answer = self.ask_move(side)
            if answer.kind != "move":
                self.forfeit(side, answer.kind, answer.detail)
                return
            y, x = answer.move
            if not self.board.inside(y, x) or not self.board.is_empty(y, x):
                where = "off the board" if not self.board.inside(y, x) else "on an occupied square"
                self.forfeit(side, ILLEGAL, f"{y},{x} {where}")
                return
            colour = BLACK if len(self.history) % 2 == 0 else WHITE
            kind = self.rules.forbidden_kind(self.board, y, x) if colour == BLACK else None
            if kind:
                self.lose_by_forbidden_move(side, f"{y},{x} {kind}")
                return
            self.put_stone(y, x)
            self.record.moves.append((y, x))
            if self.rules.wins(self.board, y, x, colour):
                self.finish(self.entrants[side].label, "five")
                return
            if self.board.is_full():
                self.finish(None, "full board")
                return
            side = 1 - side

    def put_stone(self, y, x):
        self.board.place(y, x, BLACK if len(self.history) % 2 == 0 else WHITE)
        self.history.append((y, x))

    def finish(self, winner, reason):
        self.record.winner = winner
        self.record.reason = reason

    def forfeit(self, side, cause, detail):
        self.engines[side].kill()
        self.engines[side].broken = True
        self.record.forfeits[self.entrants[side].label] = cause
        text = f"{self.entrants[side].label} {cause}"
        self.finish(self.entrants[1 - side].label, f"{text} ({detail})" if detail else text)

    def lose_by_forbidden_move(self, side, detail):
        # A rule of the game, not of the protocol, was broken: the engine is ended politely.
        label = self.entrants[side].label
        self.record.forfeits[label] = FORBIDDEN
        self.finish(self.entrants[1 - side].label, f"{label} {FORBIDDEN} ({detail})")

    def start_engines(self, cwd):
        failures = [None, None]
        for side, engine in enumerate(self.engines):
            problem = engine.start(cwd)
            if problem:
                failures[side] = (START, problem)
            elif not engine.send(f"START {self.config.size}"):
                failures[side] = (CRASH, engine.exit_reason())
        # Both engines start at once and share one deadline for their OK.
        deadline = time.monotonic() + self.config.start_timeout / 1000.0
        for side, engine in enumerate(self.engines):
            if failures[side] is None:
                failures[side] = self.await_ok(engine, deadline)
        if failures[0] is None and failures[1] is None:
            for side, engine in enumerate(self.engines):
                if not all(engine.send(line) for line in self.info_lines(side)):
                    failures[side] = (CRASH, engine.exit_reason())
        failed = [side for side in (0, 1) if failures[side] is not None]
        if len(failed) == 2:
            for engine, entrant, (cause, _) in zip(self.engines, self.entrants, failures):
                engine.kill()
                engine.broken = True
                self.record.forfeits[entrant.label] = cause
            details = "; ".join(f"{entrant.label} {cause} ({detail})"
                                for entrant, (cause, detail) in zip(self.entrants, failures))
            self.record.void = True
            self.finish(None, f"both engines failed to start: {details}")
        elif failed:
            self.forfeit(failed[0], *failures[failed[0]])
        return not failed

    def await_ok(self, engine, deadline):
        """None once the engine has answered START with OK, else (cause, detail)."""
        while True:
            event = engine.next_event(deadline)
            if event is None or (event.kind == "line" and event.stamp > deadline):
                return START, f"no OK to START within {self.config.start_timeout} ms"
            if event.kind == "eof":
                return CRASH, engine.exit_reason()
            if event.text.strip() == "OK":
                return None
            words = event.text.split(None, 1)
            if words and words[0].upper() == "ERROR":
                return START, f"START refused: {shortened(event.text)}"
            if not is_ignored_line(event.text):
                return START, f"unexpected reply to START: {shortened(event.text)}"

    def info_lines(self, side):
        config = self.config
        lines = [f"INFO rule {config.rule}",
                 f"INFO timeout_turn {config.turn_ms(self.entrants[side])}",
                 f"INFO timeout_match {config.timeout_match}", f"INFO max_memory {config.max_memory}"]
        return lines + [f"INFO {setting}" for setting in self.entrants[side].info]

    def time_left_ms(self, side):
        if self.config.timeout_match <= 0:
            return None
        return self.config.timeout_match - self.used_ms[side]

    def move_command(self, side):
        if self.asked[side]:
            y, x = self.history[-1]
            return f"TURN {y},{x}"
        self.asked[side] = True
        if not self.history:
            return "BEGIN"
        # The side to move owns the stones of its colour's parity: 1 marks its own, 2 the other's.
        lines = ["BOARD"]
        for index, (y, x) in enumerate(self.history):
            lines.append(f"{y},{x},{1 if index % 2 == side else 2}")
        lines.append("DONE")
        return "\n".join(lines)

    def ask_move(self, side):
        engine = self.engines[side]
        left = self.time_left_ms(side)
        sent_left = UNLIMITED_TIME_LEFT if left is None else max(0, min(INT32_MAX, int(left)))
        if engine.entrant.send_time_left and not engine.send(f"INFO time_left {sent_left}"):
            return Answer(CRASH, detail=engine.exit_reason())
        # The move's limit is the turn time or what is left of the match clock, whichever is less.
        turn_ms = self.config.turn_ms(engine.entrant)
        limit_ms = turn_ms if left is None else min(turn_ms, left)
        command = self.move_command(side)
        start = time.monotonic()
        if not engine.send(command):
            return Answer(CRASH, detail=engine.exit_reason())
        answer = self.await_answer(engine, start, limit_ms)
        if answer.kind != CRASH:
            self.used_ms[side] += answer.elapsed_ms
        if answer.kind == "move":
            self.stats[side].record(answer.elapsed_ms, limit_ms)
        return answer

    def await_answer(self, engine, start, limit_ms):
        # Past the match clock the limit lies before the start: only the rest of the grace is left.
        limit_at = start + limit_ms / 1000.0
        forfeit_at = limit_at + self.config.grace_ms / 1000.0
        stop_sent = self.config.grace_ms == 0  # without a tolerance there is nothing to stop for
        while True:
            if not stop_sent and time.monotonic() >= limit_at:
                # Past the limit the engine is asked to play at once; it may still answer in time.
                engine.send("YXSTOP")
                stop_sent = True
            event = engine.next_event(forfeit_at if stop_sent else limit_at)
            if event is None and not stop_sent:
                continue
            # Output is read in order, so anything stamped past the deadline means no answer came
            # in time (also for an engine that floods messages faster than they are read).
            if event is None or (event.kind == "line" and event.stamp > forfeit_at):
                allowed = (forfeit_at - start) * 1000.0
                return Answer(TIME, elapsed_ms=(time.monotonic() - start) * 1000.0,
                              detail=f"no answer within {allowed:.0f} ms")
            if event.kind == "eof":
                return Answer(CRASH, detail=engine.exit_reason())
            if is_ignored_line(event.text):
                continue
            elapsed = max(0.0, (event.stamp - start) * 1000.0)
            move = parse_answer(event.text)
            if move is None:
                return Answer(INVALID, elapsed_ms=elapsed, detail=shortened(event.text))
            return Answer("move", move, elapsed)


# ---------------------------------------------------------------------------------------------
# The match


def schedule(games, openings):
    """(opening index, engine1 plays black) per game: each opening twice, colours swapped."""
    return [((number // 2) % len(openings), number % 2 == 0) for number in range(games)]


def game_line(record, total, entrants_by_label):
    def name(label):
        return f"{label}({entrants_by_label[label].name})"

    if record.void:
        outcome = f"no result, {record.reason}"
    elif record.winner is None:
        outcome = f"draw, {record.reason}"
    else:
        outcome = f"{name(record.winner)} wins, {record.reason}"
    parts = [f"game {record.number}/{total}", f"opening {record.opening + 1}",
             f"black {name(record.black)} white {name(record.white)}:", outcome + ";",
             f"{len(record.moves)} moves;"]
    timing = []
    for label in sorted(record.stats):
        stats = record.stats[label]
        text = f"{label} slowest {stats.slowest_ms:.0f} ms"
        if stats.time_left_ms is not None:
            text += f", left {stats.time_left_ms:.0f} ms"
        timing.append(text)
    return " ".join(parts) + " " + "; ".join(timing)


@dataclass
class EngineTotals:
    """One engine's results over the whole match."""
    wins: int = 0
    draws: int = 0
    losses: int = 0
    answers: int = 0
    total_ms: float = 0.0
    slowest_ms: float = 0.0
    late_answers: int = 0
    worst_limit_margin_ms: float = None
    time_left_ms: list = field(default_factory=list)
    forfeits: dict = field(default_factory=lambda: {cause: 0 for cause in FORFEIT_CAUSES})
    forbidden_moves: int = 0  # games lost by playing a forbidden point (renju)

    def add(self, stats):
        self.answers += stats.answers
        self.total_ms += stats.total_ms
        self.slowest_ms = max(self.slowest_ms, stats.slowest_ms)
        self.late_answers += stats.late_answers
        if stats.worst_limit_margin_ms is not None and (
                self.worst_limit_margin_ms is None
                or stats.worst_limit_margin_ms < self.worst_limit_margin_ms):
            self.worst_limit_margin_ms = stats.worst_limit_margin_ms
        if stats.time_left_ms is not None:
            self.time_left_ms.append(stats.time_left_ms)


def summarize(records, entrants, config):
    totals = {entrant.label: EngineTotals() for entrant in entrants}
    for record in records:
        for label, stats in record.stats.items():
            totals[label].add(stats)
        for label, cause in record.forfeits.items():
            if cause == FORBIDDEN:
                totals[label].forbidden_moves += 1
            else:
                totals[label].forfeits[cause] += 1
        for label, engine_totals in totals.items():
            if record.void:
                continue
            if record.winner is None:
                engine_totals.draws += 1
            elif record.winner == label:
                engine_totals.wins += 1
            else:
                engine_totals.losses += 1
    first = totals[entrants[0].label]
    counted = first.wins + first.draws + first.losses
    summary = {
        "games": len(records),
        "void_games": len(records) - counted,
        "settings": {
            "size": config.size, "timeout_turn_ms": config.timeout_turn,
            "timeout_match_ms": config.timeout_match, "max_memory": config.max_memory,
            "tolerance_ms": config.tolerance, "strict": config.strict, "rule": config.rule,
        },
        "engine1_wins": first.wins, "draws": first.draws, "engine1_losses": first.losses,
        "engines": {},
    }
    estimate = elo_estimate(first.wins, first.draws, first.losses)
    if estimate is not None:
        summary["score"] = (first.wins + 0.5 * first.draws) / counted
        summary["elo"], summary["elo_low"], summary["elo_high"] = estimate
    pairs = pair_scores(records, entrants[0].label)
    if pairs:
        summary["pairs"] = [pairs.count(value) for value in PAIR_SCORES]
        summary["pair_elo"], summary["pair_elo_low"], summary["pair_elo_high"] = elo_interval(pairs)
    for entrant in entrants:
        engine_totals = totals[entrant.label]
        lefts = engine_totals.time_left_ms
        summary["engines"][entrant.label] = {
            "name": entrant.name, "command": [entrant.path, *entrant.args], "info": entrant.info,
            "time_left_sent": entrant.send_time_left, "timeout_turn_ms": config.turn_ms(entrant),
            "wins": engine_totals.wins, "draws": engine_totals.draws,
            "losses": engine_totals.losses, "answers": engine_totals.answers,
            "mean_answer_ms": engine_totals.total_ms / engine_totals.answers
            if engine_totals.answers else None,
            "slowest_answer_ms": engine_totals.slowest_ms if engine_totals.answers else None,
            "worst_turn_margin_ms": config.turn_ms(entrant) - engine_totals.slowest_ms
            if engine_totals.answers else None,
            "worst_limit_margin_ms": engine_totals.worst_limit_margin_ms,
            "late_answers": engine_totals.late_answers,
            "time_left_avg_ms": sum(lefts) / len(lefts) if lefts else None,
            "time_left_worst_ms": min(lefts) if lefts else None,
            "forfeits": dict(engine_totals.forfeits),
            "forbidden_moves": engine_totals.forbidden_moves,
        }
    return summary


def summary_text(summary, entrants):
    def ms(value):
        return "-" if value is None else f"{value:.0f}"

    void = f" ({summary['void_games']} void: both engines failed to start)" \
        if summary["void_games"] else ""
    lines = ["", f"Summary: {summary['games']} games{void}, "
             f"engine1 = {entrants[0].name}, engine2 = {entrants[1].name}"]
    lines.append(f"  engine1 wins {summary['engine1_wins']}, draws {summary['draws']}, "
                 f"losses {summary['engine1_losses']}")
    if "elo" in summary:
        lines.append(f"  score {100.0 * summary['score']:.1f}%, Elo difference (engine1 - engine2) "
                     f"{elo_text(summary['elo'])}, 95% interval [{elo_text(summary['elo_low'])}, "
                     f"{elo_text(summary['elo_high'])}]")
    if "pairs" in summary:
        counts = " ".join(str(count) for count in summary["pairs"])
        points = " / ".join(f"{2 * score:g}" for score in PAIR_SCORES)
        lines.append(f"  {sum(summary['pairs'])} colour-swapped pairs, engine1 scoring {points} in "
                     f"{counts}; Elo from the pairs {elo_text(summary['pair_elo'])}, "
                     f"95% interval [{elo_text(summary['pair_elo_low'])}, "
                     f"{elo_text(summary['pair_elo_high'])}]")
    rows = [
        ("answers", lambda e: str(e["answers"])),
        ("mean answer ms", lambda e: ms(e["mean_answer_ms"])),
        ("slowest answer ms", lambda e: ms(e["slowest_answer_ms"])),
        ("worst margin to turn time ms", lambda e: ms(e["worst_turn_margin_ms"])),
        ("worst margin to move limit ms", lambda e: ms(e["worst_limit_margin_ms"])),
        ("late answers (within tolerance)", lambda e: str(e["late_answers"])),
        ("match time left avg ms", lambda e: ms(e["time_left_avg_ms"])),
        ("match time left worst ms", lambda e: ms(e["time_left_worst_ms"])),
    ] + [(f"forfeits: {cause}", lambda e, cause=cause: str(e["forfeits"][cause]))
         for cause in FORFEIT_CAUSES]
    engines = [summary["engines"][entrant.label] for entrant in entrants]
    width = max(len(title) for title, _ in rows) + 2
    lines.append(f"  {'':{width}}{'engine1':>12}{'engine2':>12}")
    for title, value in rows:
        lines.append(f"  {title:{width}}" + "".join(f"{value(engine):>12}" for engine in engines))
    if summary["settings"]["rule"] == RULE_RENJU:
        counts = ", ".join(f"{entrant.label} {engine['forbidden_moves']}"
                           for entrant, engine in zip(entrants, engines))
        lines.append(f"  forbidden moves: {counts}")
    return "\n".join(lines)


def summary_json(summary, records):
    def clean(value):
        if isinstance(value, dict):
            return {key: clean(item) for key, item in value.items()}
        if isinstance(value, list):
            return [clean(item) for item in value]
        return json_number(value)

    document = clean(summary)
    document["game_list"] = [{
        "number": record.number, "opening": record.opening + 1, "black": record.black,
        "white": record.white, "winner": record.winner, "reason": record.reason,
        "void": record.void, "forfeits": record.forfeits,
        "opening_moves": [f"{y},{x}" for y, x in record.opening_moves], "moves": [f"{y},{x}" for y, x in record.moves],
        "timing": {label: clean(vars(stats)) for label, stats in record.stats.items()},
    } for record in records]
    return json.dumps(document, indent=2)


def run_match(config, entrants, openings, games, transcript, out=None, concurrency=1):
    """Play the games, printing one line each; returns the records played (all unless stopped),
    in game order. With a concurrency above 1 that many games run at once, each with its own
    engines, and the lines come as the games end."""
    out = out or sys.stdout
    by_label = {entrant.label: entrant for entrant in entrants}
    plan = list(enumerate(schedule(games, openings), start=1))
    stop = threading.Event()

    def play(number, opening_index, engine1_black):
        sides = entrants if engine1_black else entrants[::-1]
        game = Game(config, number, opening_index, openings[opening_index], sides, transcript, stop)
        return game.play()

    records = []
    try:
        if concurrency == 1:
            for number, (opening_index, engine1_black) in plan:
                records.append(play(number, opening_index, engine1_black))
                print(game_line(records[-1], games, by_label), file=out, flush=True)
        else:
            with concurrent.futures.ThreadPoolExecutor(max_workers=concurrency) as pool:
                futures = [pool.submit(play, number, *item) for number, item in plan]
                try:
                    for future in concurrent.futures.as_completed(futures):
                        records.append(future.result())
                        print(game_line(records[-1], games, by_label), file=out, flush=True)
                except KeyboardInterrupt:
                    # The games not yet begun are dropped; those under way end at their next move.
                    stop.set()
                    for future in futures:
                        future.cancel()
                    raise
    except KeyboardInterrupt:
        print(f"interrupted after {len(records)} games", file=out, flush=True)
    records.sort(key=lambda record: record.number)
    return records


# ---------------------------------------------------------------------------------------------
# Command line


def non_negative(text):
    try:
        value = int(text)
    except ValueError as error:
        raise argparse.ArgumentTypeError(f"'{text}' is not a whole number") from error
    if not 0 <= value <= INT32_MAX:
        raise argparse.ArgumentTypeError(f"{value} is outside 0..{INT32_MAX}")
    return value


def positive(text):
    value = non_negative(text)
    if value == 0:
        raise argparse.ArgumentTypeError("must be at least 1")
    return value


def board_size(text):
    value = non_negative(text)
    if not MIN_SIZE <= value <= MAX_SIZE:
        raise argparse.ArgumentTypeError(f"board size must lie in {MIN_SIZE}..{MAX_SIZE}")
    return value


def build_parser():
    parser = argparse.ArgumentParser(
        prog="match.py",
        description="Play two Gomocup-protocol engines against each other under the freestyle, "
                    "standard or renju rule and summarise the results: wins/draws/losses, Elo "
                    "difference, answer times and, under renju, games lost by forbidden moves.",
        epilog="Openings file: one opening per line, moves 'y,x' separated by blanks, black first "
               "(the first number is the row, as the protocol writes it); '#' starts a comment "
               "line and '-' is the empty opening. Each opening is played twice with colours "
               "swapped. Exit status: 0 after the match, 2 on a usage error, 130 when interrupted.")
    parser.add_argument("engine1", metavar="ENGINE1", help="first engine executable")
    parser.add_argument("engine2", metavar="ENGINE2", help="second engine executable")
    parser.add_argument("--games", type=positive,
                        help="number of games (default: two per opening)")
    parser.add_argument("--size", type=board_size, default=DEFAULT_SIZE,
                        help=f"board size for START (default {DEFAULT_SIZE})")
    parser.add_argument("--rule", type=int, choices=sorted(RULE_NAMES), default=RULE_FREESTYLE,
                        help="rule, sent as INFO rule and used to judge: 0 freestyle (five or "
                        "more wins), 1 standard (exactly five wins), 4 renju (black wins only "
                        "with exactly five and loses on a forbidden point: overline, double four, "
                        "double three; white wins with five or more) (default 0)")
    parser.add_argument("--timeout-turn", type=non_negative, default=DEFAULT_TIMEOUT_TURN_MS,
                        metavar="MS", help="INFO timeout_turn: time per move "
                        f"(default {DEFAULT_TIMEOUT_TURN_MS})")
    parser.add_argument("--timeout-match", type=non_negative, default=0, metavar="MS",
                        help="INFO timeout_match: each engine's time for a whole game, "
                        "0 = no match clock (default 0)")
    parser.add_argument("--max-memory", type=non_negative, default=DEFAULT_MAX_MEMORY,
                        metavar="BYTES", help=f"INFO max_memory (default {DEFAULT_MAX_MEMORY}); "
                        "announced only, not enforced")
    parser.add_argument("--tolerance", type=non_negative, default=DEFAULT_TOLERANCE_MS,
                        metavar="MS", help="grace after a move's limit before the engine loses on "
                        f"time and is killed (default {DEFAULT_TOLERANCE_MS}); YXSTOP is sent at "
                        "the limit")
    parser.add_argument("--strict", action="store_true",
                        help="no tolerance: any answer after the move's limit loses on time")
    parser.add_argument("--start-timeout", type=positive, default=DEFAULT_START_TIMEOUT_MS,
                        metavar="MS", help="time to answer START with OK "
                        f"(default {DEFAULT_START_TIMEOUT_MS})")
    parser.add_argument("--openings", metavar="FILE",
                        help="openings file (default: built-in openings around the centre)")
    parser.add_argument("--seed", type=int,
                        help="shuffle the openings' order with this seed (default: file order)")
    for number in (1, 2):
        parser.add_argument(f"--engine{number}-args", default="", metavar="WORDS",
                            help=f"command-line words for engine {number} (split like a shell)")
        parser.add_argument(f"--engine{number}-info", action="append", default=[],
                            metavar="'KEY VALUE'", help=f"extra INFO line for engine {number}, "
                            "sent after the standard ones (repeatable), e.g. 'max_depth 2'")
        parser.add_argument(f"--engine{number}-name", metavar="NAME",
                            help=f"display name of engine {number} (default: file name)")
        parser.add_argument(f"--engine{number}-timeout-turn", type=non_negative, metavar="MS",
                            help=f"time per move of engine {number} alone, for a match at time "
                            "odds (default: --timeout-turn)")
        parser.add_argument(f"--engine{number}-no-time-left", action="store_true",
                            help=f"never send INFO time_left to engine {number} (engines that "
                            "obey INFO max_depth only without a time_left, such as Korvel, need "
                            "this for a depth-limited match); it is still timed as usual")
    parser.add_argument("--concurrency", type=positive, default=1, metavar="N",
                        help="games played at once, each with its own pair of engines (default 1); "
                        "keep it within the processors (half of them if the engines ponder), or "
                        "the engines' timing suffers")
    parser.add_argument("--workdir", metavar="DIR",
                        help="working directory of the engines (default: a new temporary "
                        "directory per game)")
    parser.add_argument("--log", metavar="FILE",
                        help="write every line exchanged and the engines' stderr to FILE")
    parser.add_argument("--json", metavar="FILE", help="write the summary and games as JSON")
    return parser


def entrant_config(args, number):
    command = getattr(args, f"engine{number}")
    try:
        words = shlex.split(getattr(args, f"engine{number}_args"))
    except ValueError as error:
        raise UsageError(f"--engine{number}-args: {error}") from error
    info = []
    for setting in getattr(args, f"engine{number}_info"):
        setting = setting.strip()
        if setting.upper().startswith("INFO "):
            setting = setting[len("INFO "):].strip()
        if not setting or "\n" in setting or "\r" in setting:
            raise UsageError(f"--engine{number}-info: '{setting}' is not one INFO setting")
        info.append(setting)
    path = resolve_executable(command)
    name = getattr(args, f"engine{number}_name") or os.path.basename(path)
    return EntrantConfig(f"engine{number}", name, path, words, info,
                      not getattr(args, f"engine{number}_no_time_left"),
                      getattr(args, f"engine{number}_timeout_turn"))


def interrupt(signum, frame):
    raise KeyboardInterrupt


def header_line(entrants, config, games):
    engines = ", ".join(f"{entrant.label} = {entrant.name} ({shlex.join([entrant.path, *entrant.args])})"
                        + ("" if entrant.timeout_turn is None else f" turn {entrant.timeout_turn} ms")
                        for entrant in entrants)
    clock = f"match {config.timeout_match} ms" if config.timeout_match else "no match clock"
    grace = "strict" if config.strict else f"tolerance {config.tolerance} ms"
    rule = "" if config.rule == RULE_FREESTYLE else f", rule {RULE_NAMES[config.rule]}"
    return (f"{engines}; {games} games on {config.size}x{config.size}, "
            f"turn {config.timeout_turn} ms, {clock}, {grace}{rule}")


def main(argv=None):
    args = build_parser().parse_args(argv)
    if threading.current_thread() is threading.main_thread():
        # Engines run in sessions of their own; a terminated match must still end them.
        signal.signal(signal.SIGTERM, interrupt)
    transcript = None
    try:
        entrants = [entrant_config(args, 1), entrant_config(args, 2)]
        if args.workdir and not os.path.isdir(args.workdir):
            raise UsageError(f"working directory {args.workdir} does not exist")
        if args.workdir and args.concurrency > 1:
            raise UsageError("--workdir: games played at once cannot share a working directory")
        openings = load_openings(args.openings, args.size) if args.openings \
            else default_openings(args.size)
        if args.seed is not None:
            random.Random(args.seed).shuffle(openings)
        config = MatchConfig(size=args.size, timeout_turn=args.timeout_turn,
                             timeout_match=args.timeout_match, max_memory=args.max_memory,
                             tolerance=args.tolerance, strict=args.strict,
                             start_timeout=args.start_timeout, rule=args.rule,
                             workdir=os.path.abspath(args.workdir) if args.workdir else None)
        transcript = Transcript(args.log)
        games = args.games or 2 * len(openings)
        print(header_line(entrants, config, games), flush=True)
        records = run_match(config, entrants, openings, games, transcript, concurrency=args.concurrency)
        summary = summarize(records, entrants, config)
        print(summary_text(summary, entrants), flush=True)
        if args.json:
            try:
                with open(args.json, "w", encoding="utf-8") as stream:
                    stream.write(summary_json(summary, records) + "\n")
            except OSError as error:
                raise UsageError(f"cannot write {args.json}: {error}") from error
        return 130 if len(records) < games else 0
    except UsageError as error:
        print(f"match.py: error: {error}", file=sys.stderr)
        return 2
    except BrokenPipeError:
        # The reader of our output has gone (e.g. `| head`); the engines are already reaped.
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
        return 1
    finally:
        if transcript is not None:
            transcript.close()


if __name__ == "__main__":
    sys.exit(main())

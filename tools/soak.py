#!/usr/bin/env python3
"""Soak test: many games in one engine process, to find leaks and late answers.

One engine plays --games games against a random opponent (moves next to the stones on the board),
starting each game with RESTART. Pondering is on, so most replies hit or miss a running ponder
search, and every few moves the position goes in as RESTART, YXBOARD and YXNBEST (3 or 1
variations) instead of TURN. Every answer must be an empty square on the board and come within
the turn limit; resident memory is read from /proc after every game and must not grow.
Prints the figures and exits 1 on any illegal or late answer or on memory growth.
Usage: soak.py ENGINE [--games N] [--turn MS] [--size N] [--seed N]
"""
import argparse
import os
import random
import select
import subprocess
import sys
import tempfile
import time

MIB = 1 << 20
# Memory may settle during the first games (tables touched, allocator pools); growth is measured
# between the first and the last tenth of the games after that.
WARM_UP_GAMES = 10
ALLOWED_GROWTH_MIB = 4.0
NBEST_EVERY = 5
MAX_MEMORY = 367001600  # 350 MiB, the Gomocup limit
TABLE_BYTES = 256 * MIB  # half of the next power of two


class Engine:
    def __init__(self, path, workdir):
        self.proc = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE, cwd=workdir)
        self.buffer = b""

    def send(self, *lines):
        self.proc.stdin.write("".join(line + "\n" for line in lines).encode())
        self.proc.stdin.flush()

    def line(self, deadline):
        while b"\n" not in self.buffer:
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            ready, _, _ = select.select([self.proc.stdout], [], [], left)
            if ready:
                chunk = os.read(self.proc.stdout.fileno(), 65536)
                if not chunk:
                    raise RuntimeError("engine closed its output")
                self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\n", 1)
        return line.decode(errors="replace").strip()

    def answer(self, deadline):
        """The next move answer (MESSAGE and other lines skipped) or None at the deadline."""
        while True:
            line = self.line(deadline)
            if line is None:
                return None
            parts = line.split(",")
            if len(parts) == 2 and all(p.isdigit() for p in parts):
                return int(parts[0]), int(parts[1])
            if line.startswith("ERROR"):
                raise RuntimeError(f"engine error: {line}")

    def rss(self):
        with open(f"/proc/{self.proc.pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) * 1024
        return 0


def five(board, size, y, x):
    who = board[y][x]
    for dy, dx in ((0, 1), (1, 0), (1, 1), (1, -1)):
        count = 1
        for sign in (1, -1):
            cy, cx = y + sign * dy, x + sign * dx
            while 0 <= cy < size and 0 <= cx < size and board[cy][cx] == who:
                count += 1
                cy, cx = cy + sign * dy, cx + sign * dx
        if count >= 5:
            return True
    return False


def opponent_move(board, size, rng):
    near = [(y, x) for y in range(size) for x in range(size) if board[y][x] == 0 and any(
        0 <= y + dy < size and 0 <= x + dx < size and board[y + dy][x + dx] != 0
        for dy in (-1, 0, 1) for dx in (-1, 0, 1))]
    if not near:
        near = [(y, x) for y in range(size) for x in range(size) if board[y][x] == 0]
    return rng.choice(near)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("engine")
    parser.add_argument("--games", type=int, default=200)
    parser.add_argument("--turn", type=int, default=200, help="INFO timeout_turn in ms (default 200)")
    parser.add_argument("--size", type=int, default=15)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    size = args.size
    problems = []
    times, rss, late = [], [], 0
    started = time.monotonic()
    with tempfile.TemporaryDirectory() as workdir:
        engine = Engine(os.path.abspath(args.engine), workdir)
        engine.send(f"START {size}", f"INFO timeout_turn {args.turn}", "INFO time_left 2147483647",
                    f"INFO max_memory {MAX_MEMORY}", "INFO pondering 1")
        if engine.line(time.monotonic() + 30) != "OK":
            sys.exit("engine did not answer START")
        # The hash table for max_memory is committed in the background; memory is compared only
        # once it is resident, or its pages would read as growth.
        deadline = time.monotonic() + 120
        while engine.rss() < TABLE_BYTES and time.monotonic() < deadline:
            time.sleep(0.05)
        for game in range(args.games):
            if game > 0:
                engine.send("RESTART")
                if engine.line(time.monotonic() + 30) != "OK":
                    problems.append(f"game {game}: RESTART not answered with OK")
                    break
            board = [[0] * size for _ in range(size)]
            stones, moves, engine_first = [], 0, game % 2 == 1
            while True:
                if engine_first and not stones:
                    command = ["BEGIN"]
                else:
                    y, x = opponent_move(board, size, rng)
                    board[y][x] = 2
                    stones.append((y, x, 2))
                    if five(board, size, y, x) or len(stones) == size * size:
                        break
                    moves += 1
                    if moves % NBEST_EVERY == 0:
                        nbest = 3 if moves % (2 * NBEST_EVERY) == 0 else 1
                        # YXBOARD adds to the board: the position goes in afresh after RESTART.
                        command = ["RESTART", "YXBOARD", *[f"{sy},{sx},{1 if who == 1 else 2}" for sy, sx, who in stones],
                                   "DONE", f"YXNBEST {nbest}"]
                    else:
                        command = [f"TURN {y},{x}"]
                sent = time.monotonic()
                engine.send(*command)
                answer = engine.answer(sent + args.turn / 1000 + 5)
                elapsed = (time.monotonic() - sent) * 1000
                if answer is None:
                    problems.append(f"game {game}: no answer to {command[-1]}")
                    break
                times.append(elapsed)
                if elapsed > args.turn:
                    late += 1
                ay, ax = answer
                if not (0 <= ay < size and 0 <= ax < size) or board[ay][ax] != 0:
                    problems.append(f"game {game}: illegal answer {ay},{ax}")
                    break
                board[ay][ax] = 1
                stones.append((ay, ax, 1))
                if five(board, size, ay, ax) or len(stones) == size * size:
                    break
            rss.append(engine.rss())
            if problems:
                break
        engine.send("END")
        try:
            engine.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            engine.proc.kill()
            problems.append("engine still running 10 s after END")

    times.sort()
    settled = rss[WARM_UP_GAMES:] or rss
    tenth = max(1, len(settled) // 10)
    early = sum(settled[:tenth]) / tenth
    final = sum(settled[-tenth:]) / tenth
    growth = (final - early) / MIB
    print(f"games {len(rss)}, answers {len(times)}, wall {time.monotonic() - started:.0f} s")
    if times:
        print(f"answer ms: mean {sum(times) / len(times):.1f}, p99 {times[int(0.99 * (len(times) - 1))]:.0f}, "
              f"max {times[-1]:.0f}; late (over {args.turn} ms) {late}")
    print(f"resident MiB: after game 1 {rss[0] / MIB:.1f}, first tenth after warm-up {early / MIB:.1f}, "
          f"last tenth {final / MIB:.1f}, highest {max(rss) / MIB:.1f}; growth {growth:+.1f}")
    if growth > ALLOWED_GROWTH_MIB:
        problems.append(f"memory grew by {growth:.1f} MiB")
    if late:
        problems.append(f"{late} late answers")
    for problem in problems:
        print("FAIL:", problem)
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()

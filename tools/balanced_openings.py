#!/usr/bin/env python3
"""Write an openings file for tools/match.py with positions a Gomocup engine judges roughly even.

Freestyle openings near the centre are mostly won by whoever moves first, so a match played from
them splits most colour-swapped pairs 1-1 and says little about which engine is stronger. This
tool draws random compact openings (alternating colours, black first) around the centre, lets an
engine think about each for a short time, and keeps those whose evaluation for the side to move
is within --margin of zero, until --count are found. The same seed gives the same candidates;
which of them are kept also depends on the engine and the time it gets.

    python3 tools/balanced_openings.py build/release/pbrain-korvel --count 100 > openings.txt

An engine's evaluation of an opening is a weak guide to who wins it: the side it calls even may
still win nearly every game. With --play NODES,NODES,... each opening that passes the evaluation
is also played out, the engine against itself once per node budget (both sides searching that
many nodes a move, so each game repeats exactly), and kept only if black's score over those
games lies within --balance of one half.
"""

import argparse
import os
import random
import re
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import match  # noqa: E402

EVALUATION = re.compile(r"\bev (-?M?\d+)")
# Long enough that the node budget, not the clock, ends every search of a played-out opening.
PLAY_TURN_MS = 60000


def candidate(rng, size, stones, radius):
    centre = size // 2
    squares = set()
    while len(squares) < stones:
        squares.add((centre + rng.randint(-radius, radius), centre + rng.randint(-radius, radius)))
    moves = list(squares)
    rng.shuffle(moves)
    return moves


def black_score(engine, size, rule, moves, budgets):
    """Black's score (1 win, 0.5 draw, 0 loss) over one self-play game per node budget."""
    config = match.MatchConfig(size=size, timeout_turn=PLAY_TURN_MS, max_memory=83886080, rule=rule)
    path = match.resolve_executable(engine)  # the games run in a directory of their own
    total = 0.0
    for budget in budgets:
        sides = [match.EntrantConfig(label, label, path, [], [f"max_node {budget}"])
                 for label in ("black", "white")]
        record = match.Game(config, 1, 0, moves, sides, match.Transcript(None)).play()
        if record.void or record.forfeits:
            # A game the engine did not play out says nothing of the opening.
            raise RuntimeError(f"self-play game did not finish: {record.reason} {record.forfeits}")
        total += 0.5 if record.winner is None else float(record.winner == "black")
    return total / len(budgets)


def evaluate(engine, size, moves, think_ms, rule=0):
    """The engine's last reported evaluation for the side to move, or None for a found win/loss."""
    # The engine plays the side to move: its own stones are the ones of that colour.
    mover = len(moves) % 2
    lines = [f"START {size}", f"INFO rule {rule}", f"INFO timeout_turn {think_ms}", "INFO max_memory 83886080",
             "BOARD"]
    lines += [f"{y},{x},{1 if index % 2 == mover else 2}" for index, (y, x) in enumerate(moves)]
    lines += ["DONE"]
    process = subprocess.Popen([engine], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    process.stdin.write("\n".join(lines) + "\n")
    process.stdin.flush()
    score = None
    for line in process.stdout:
        found = EVALUATION.search(line)
        if found:
            score = found.group(1)
        elif re.fullmatch(r"\d+,\d+\s*", line):
            break
    process.stdin.write("END\n")
    process.stdin.close()
    process.wait(timeout=10)
    if score is None or "M" in score:
        return None
    return int(score)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("engine")
    parser.add_argument("--size", type=int, default=15)
    parser.add_argument("--count", type=int, default=100, help="openings to keep (default 100)")
    parser.add_argument("--stones", default="3,4", help="stone counts to draw from (default 3,4)")
    parser.add_argument("--radius", type=int, default=2, help="squares from the centre (default 2)")
    parser.add_argument("--think-ms", type=int, default=500, help="time per position (default 500)")
    parser.add_argument("--margin", type=int, default=60, help="largest |evaluation| kept (default 60)")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--max-tries", type=int, default=2000)
    parser.add_argument("--rule", type=int, choices=sorted(match.RULE_NAMES), default=0,
                        help="INFO rule for the engine and the played-out games (default 0)")
    parser.add_argument("--play", metavar="NODES,...",
                        help="also play each opening out once per node budget and keep it only if "
                        "black's score is within --balance of one half")
    parser.add_argument("--balance", type=float, default=0.25,
                        help="largest distance of black's score from 0.5 kept with --play (default 0.25)")
    args = parser.parse_args()
    budgets = [int(word) for word in args.play.split(",")] if args.play else []

    def judge(moves):
        score = evaluate(args.engine, args.size, moves, args.think_ms, args.rule)
        if score is None or abs(score) > args.margin or not budgets:
            return score, None
        return score, black_score(args.engine, args.size, args.rule, moves, budgets)

    rng = random.Random(args.seed)
    counts = [int(word) for word in args.stones.split(",")]
    seen, candidates = set(), []
    while len(candidates) < args.max_tries:
        moves = candidate(rng, args.size, rng.choice(counts), args.radius)
        key = (tuple(sorted(moves[0::2])), tuple(sorted(moves[1::2])))
        if key not in seen:
            seen.add(key)
            candidates.append(moves)

    kept = []
    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        batch = args.jobs * 4
        for start in range(0, len(candidates), batch):
            chunk = candidates[start:start + batch]
            for moves, (score, black) in zip(chunk, pool.map(judge, chunk)):
                print(f"  {' '.join(f'{y},{x}' for y, x in moves)}: {score} black {black}", file=sys.stderr)
                even = score is not None and abs(score) <= args.margin
                if even and (black is None or abs(black - 0.5) <= args.balance) and len(kept) < args.count:
                    kept.append((moves, score, black))
            print(f"tried {start + len(chunk)}, kept {len(kept)}", file=sys.stderr)
            if len(kept) >= args.count:
                break

    played = f", black scoring {0.5 - args.balance:g} to {0.5 + args.balance:g} in self-play at {args.play} nodes" \
        if budgets else ""
    print(f"# {len(kept)} openings for {args.size}x{args.size}, |evaluation| <= {args.margin} for the side"
          f" to move after {args.think_ms} ms{played} ({args.engine.split('/')[-1]}, rule {args.rule},"
          f" seed {args.seed})")
    for moves, score, black in kept:
        print(f"# ev {score}" + (f", black {black:g}" if black is not None else ""))
        print(" ".join(f"{y},{x}" for y, x in moves))
    return 0 if len(kept) >= args.count else 1


if __name__ == "__main__":
    sys.exit(main())

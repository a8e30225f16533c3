#!/usr/bin/env python3
"""Write an openings file for tools/match.py with positions a Gomocup engine judges roughly even.

Freestyle openings near the centre are mostly won by whoever moves first, so a match played from
them splits most colour-swapped pairs 1-1 and says little about which engine is stronger. This
tool draws random compact openings (alternating colours, black first) around the centre, lets an
engine think about each for a short time, and keeps those whose evaluation for the side to move
is within --margin of zero, until --count are found. The same seed gives the same candidates;
which of them are kept also depends on the engine and the time it gets.

    python3 tools/balanced_openings.py build/release/pbrain-korvel --count 100 > openings.txt
"""

import argparse
import random
import re
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

EVALUATION = re.compile(r"\bev (-?M?\d+)")


def candidate(rng, size, stones, radius):
    centre = size // 2
    squares = set()
    while len(squares) < stones:
        squares.add((centre + rng.randint(-radius, radius), centre + rng.randint(-radius, radius)))
    moves = list(squares)
    rng.shuffle(moves)
    return moves


def evaluate(engine, size, moves, think_ms):
    """The engine's last reported evaluation for the side to move, or None for a found win/loss."""
    # The engine plays the side to move: its own stones are the ones of that colour.
    mover = len(moves) % 2
    lines = [f"START {size}", f"INFO timeout_turn {think_ms}", "INFO max_memory 83886080", "BOARD"]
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
    args = parser.parse_args()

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
            scores = pool.map(lambda moves: evaluate(args.engine, args.size, moves, args.think_ms), chunk)
            for moves, score in zip(chunk, scores):
                print(f"  {' '.join(f'{y},{x}' for y, x in moves)}: {score}", file=sys.stderr)
                if score is not None and abs(score) <= args.margin and len(kept) < args.count:
                    kept.append((moves, score))
            print(f"tried {start + len(chunk)}, kept {len(kept)}", file=sys.stderr)
            if len(kept) >= args.count:
                break

    print(f"# {len(kept)} openings for {args.size}x{args.size}, |evaluation| <= {args.margin} for the side"
          f" to move after {args.think_ms} ms ({args.engine.split('/')[-1]}, seed {args.seed})")
    for moves, score in kept:
        print(f"# ev {score}")
        print(" ".join(f"{y},{x}" for y, x in moves))
    return 0 if len(kept) >= args.count else 1


if __name__ == "__main__":
    sys.exit(main())

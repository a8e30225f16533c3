#!/usr/bin/env python3
"""Where the time of each answer goes, from a tools/match.py --log file.

Run Korvel with the word TRACE (--engineN-args TRACE): after every answer it writes one line
"TIMING read R woke W stopped S written X" to standard error, with the monotonic clock in ms: its
reader thread had the command line (R), the search thread began (W), the search stopped (S), the
answer was written (X). The log gives the manager's side on the same clock ("# monotonic origin"):
when it wrote the command and when it read the answer. Each answer time splits into

  reader wake-up   command written -> line read by the engine's reader thread
  to the search    line read -> search thread running (queue, dispatch, waits for the thread)
  search           search thread running -> search stopped
  answer write     search stopped -> answer written (report, own stone, the write)
  manager read     answer written -> read by the manager

Answers to a ponder hit (the search began before the command) are left out of the split.
Usage: answer_times.py LOG [--limit MS]
"""
import argparse
import re
import statistics
import sys
from collections import defaultdict

LINE = re.compile(r"^\s*(\d+\.\d+) game (\d+) (engine\d) (<<|>>|stderr) (.*)$")
ORIGIN = re.compile(r"^# monotonic origin (\d+\.\d+) s")
ANSWER = re.compile(r"^\d+,\d+$")
TIMING = re.compile(r"TIMING read (-?\d+) woke (-?\d+) stopped (-?\d+) written (-?\d+)")
PHASES = ("reader wake-up", "to the search", "search", "answer write", "manager read")


def read_log(path):
    origin = None
    sent = {}
    answers = defaultdict(list)  # (game, engine) -> [(sent ms, received ms)]
    timings = defaultdict(list)  # (game, engine) -> [(read, woke, stopped, written)]
    for raw in open(path, encoding="utf-8", errors="replace"):
        o = ORIGIN.match(raw)
        if o:
            origin = float(o[1]) * 1000
            continue
        m = LINE.match(raw)
        if not m:
            continue
        t, key, way, text = float(m[1]) * 1000, (m[2], m[3]), m[4], m[5].strip()
        if way == "<<" and (text in ("BEGIN", "DONE") or text.startswith("TURN ")):
            sent[key] = t
        elif way == ">>" and ANSWER.match(text) and key in sent:
            answers[key].append((sent.pop(key), t))
        elif way == "stderr" and TIMING.search(text):
            timings[key].append(tuple(int(v) for v in TIMING.search(text).groups()))
    return origin, answers, timings


def describe(name, values):
    values = sorted(values)
    q = lambda p: values[min(len(values) - 1, int(p * len(values)))]
    return (f"  {name:16s} mean {statistics.mean(values):7.1f}  p50 {q(0.5):6.0f}  p99 {q(0.99):6.0f}  "
            f"max {values[-1]:6.0f}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("log")
    parser.add_argument("--limit", type=int, default=300, help="turn limit in ms (default 300)")
    args = parser.parse_args()
    origin, answers, timings = read_log(args.log)
    totals = [received - sent for rows in answers.values() for sent, received in rows]
    if not totals:
        sys.exit("no answers in the log")
    late = sum(1 for t in totals if t > args.limit)
    print(f"answers {len(totals)}, late (over {args.limit} ms) {late}")
    print(describe("answer time", totals))
    if origin is None or not timings:
        print("no engine timing (run the engine with TRACE and a log with a monotonic origin)")
        return
    split = []
    for key, rows in answers.items():
        for (sent, received), (read, woke, stopped, written) in zip(rows, timings.get(key, [])):
            sent_abs, received_abs = origin + sent, origin + received
            if read < sent_abs - 1:
                continue  # ponder hit: the search was already running
            split.append((received - sent, (read - sent_abs, woke - read, stopped - woke, written - stopped,
                                            received_abs - written)))
    print(f"split of {len(split)} answers that were searched after the command (ms):")
    for i, name in enumerate(PHASES):
        print(describe(name, [parts[i] for _, parts in split]))
    print("slowest answers:")
    for total, parts in sorted(split, reverse=True)[:10]:
        print(f"  {total:5.0f} = " + " + ".join(f"{name} {value:.0f}" for name, value in zip(PHASES, parts)))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Tunes the learned evaluation's threat-class weights by game results (SPSA).

    tools/train/spsa.py --out DIR [--rule 0|1|4] [--iterations N] [--procs P] [--pairs N] [--nodes N]
                        [--seed S]

Each iteration perturbs every weight by a random sign at once, plays the two perturbed weightings
against each other with korvel-tune (P processes, N colour-swapped pairs each, on the openings of
tools/openings/balanced-15.txt in turn) and moves the weights along the result. The weights are
tuned as factors of the classic ones (w = classic * exp(theta)), so that one step means the same
for a large weight and a small one. DIR/state.json holds theta after every iteration (a run
resumes from it), DIR/progress.log one line an iteration, DIR/weights.txt the current weights as
korvel-tune reads them. Deterministic for a seed and the same options.
"""
import argparse
import json
import math
import os
import random
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OPENINGS = os.path.join(ROOT, "tools", "openings", "balanced-15.txt")
THETA_LIMIT = 1.0          # factors between 1/e and e of the classic weights
GAIN_A, GAIN_C = 0.3, 0.15  # step and perturbation sizes at the start
STABILITY = 50              # iterations before the step starts to shrink
ALPHA, GAMMA = 0.602, 0.101  # the usual decay exponents


def weights_of(classic, theta):
    return [max(1, min(30000, round(base * math.exp(t)))) for base, t in zip(classic, theta)]


def text(weights):
    return ",".join(str(w) for w in weights)


def play(args, a, b, first):
    return subprocess.Popen([args.tool, "--a", text(a), "--b", text(b), "--openings", OPENINGS, "--first", str(first),
                             "--pairs", str(args.pairs), "--nodes", str(args.nodes), "--rule", str(args.rule)],
                            stdout=subprocess.PIPE, text=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", required=True)
    parser.add_argument("--rule", type=int, choices=(0, 1, 4), default=0)
    parser.add_argument("--iterations", type=int, default=400)
    parser.add_argument("--procs", type=int, default=12)
    parser.add_argument("--pairs", type=int, default=2, help="pairs a process plays per iteration")
    parser.add_argument("--nodes", type=int, default=30000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--tool", default=os.path.join(ROOT, "build", "release", "korvel-tune"))
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    # The starting point is the engine's own classic weighting, read from the tool.
    classic = [int(w) for w in subprocess.run([args.tool, "--classic"], check=True, capture_output=True,
                                              text=True).stdout.split(",")]
    state_path = os.path.join(args.out, "state.json")
    state = {"iteration": 0, "theta": [0.0] * len(classic)}
    if os.path.exists(state_path):
        with open(state_path) as f:
            state = json.load(f)
    theta = state["theta"]
    while state["iteration"] < args.iterations:
        k = state["iteration"]
        rng = random.Random(args.seed * 1000003 + k)  # the iteration's signs, the same on a resume
        delta = [rng.choice((-1, 1)) for _ in theta]
        c = GAIN_C / (k + 1) ** GAMMA
        a_k = GAIN_A / (k + 1 + STABILITY) ** ALPHA
        plus = weights_of(classic, [t + c * d for t, d in zip(theta, delta)])
        minus = weights_of(classic, [t - c * d for t, d in zip(theta, delta)])
        first = k * args.procs * args.pairs
        runs = [play(args, plus, minus, first + p * args.pairs) for p in range(args.procs)]
        points = most = 0
        for run in runs:
            out, _ = run.communicate()
            if run.returncode != 0:
                sys.exit(f"spsa: korvel-tune failed ({run.returncode})")
            words = out.split()
            points, most = points + int(words[1]), most + int(words[3])
        result = 2 * points / most - 1  # plus's score against minus, from -1 to 1
        theta = [max(-THETA_LIMIT, min(THETA_LIMIT, t + a_k * result / (2 * c * d))) for t, d in zip(theta, delta)]
        state = {"iteration": k + 1, "theta": theta}
        with open(state_path + ".tmp", "w") as f:
            json.dump(state, f)
        os.replace(state_path + ".tmp", state_path)
        with open(os.path.join(args.out, "weights.txt"), "w") as f:
            f.write(text(weights_of(classic, theta)) + "\n")
        with open(os.path.join(args.out, "progress.log"), "a") as f:
            f.write(f"{k + 1} result {result:+.3f} weights {text(weights_of(classic, theta))}\n")


if __name__ == "__main__":
    main()

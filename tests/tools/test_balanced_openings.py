"""Tests of tools/balanced_openings.py against a fake engine that judges by whose stones it is given."""

import os
import stat
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = os.path.join(os.path.dirname(os.path.dirname(HERE)), "tools")
sys.path.insert(0, TOOLS)

import match  # noqa: E402

# Reports "ev 0" when the engine is given the side to move (never more own stones than the
# opponent's), "ev 900" otherwise, and a found win for openings of four stones when asked to.
FAKE = """#!{python}
import sys
own = other = 0
for line in sys.stdin:
    line = line.strip()
    if line.count(",") == 2:
        field = line.split(",")[2]
        own += field == "1"
        other += field == "2"
    elif line == "DONE":
        stones = own + other
        if {win_on_four} and stones == 4:
            print("MESSAGE depth 5 ev M3 pv x", flush=True)
        else:
            print("MESSAGE depth 5 ev %d pv x" % (0 if own <= other else 900), flush=True)
        print("7,7", flush=True)
    elif line == "END":
        break
"""


# Judges every position even; in play, black wins when given a node budget of 2000 or more and
# white below that: the winner lays five in the top row, the loser a broken line in the bottom one.
FAKE_PLAYER = """#!{python}
import sys
budget, colour_black, moves, stones = 0, False, 0, 0
def answer():
    global moves
    wins = colour_black == (budget >= 2000)
    print("0,%d" % moves if wins else "14,%d" % (2 * moves), flush=True)
    moves += 1
for line in sys.stdin:
    words = line.split()
    if words[:1] == ["START"]:
        print("OK", flush=True)
    elif words[:2] == ["INFO", "max_node"]:
        budget = int(words[2])
    elif line.count(",") == 2:
        stones += 1
    elif words[:1] == ["DONE"]:
        colour_black = stones % 2 == 0
        print("MESSAGE depth 5 ev 0 pv x", flush=True)
        answer()
    elif words[:1] == ["TURN"]:
        answer()
    elif words[:1] == ["END"]:
        break
"""


class BalancedOpenings(unittest.TestCase):
    def run_tool(self, win_on_four=False, *words, fake=FAKE):
        with tempfile.TemporaryDirectory() as directory:
            engine = os.path.join(directory, "fake-engine")
            with open(engine, "w") as f:
                f.write(fake.format(python=sys.executable, win_on_four=win_on_four))
            os.chmod(engine, os.stat(engine).st_mode | stat.S_IXUSR)
            return subprocess.run([sys.executable, os.path.join(TOOLS, "balanced_openings.py"), engine, "--think-ms",
                                   "10", *words], capture_output=True, text=True, timeout=120)

    def test_writes_a_file_the_match_tool_reads_with_the_side_to_move_judged(self):
        result = self.run_tool(False, "--count", "8", "--seed", "3")
        self.assertEqual(result.returncode, 0, result.stderr)
        openings = match.parse_openings(result.stdout, 15, "output")
        self.assertEqual(len(openings), 8)
        self.assertEqual(len({tuple(o) for o in openings}), 8)
        # Both stone counts survive only when the engine is given the side to move's colour.
        self.assertEqual({len(moves) for moves in openings}, {3, 4})
        for moves in openings:
            self.assertIn(len(moves), (3, 4))
            for y, x in moves:
                self.assertLessEqual(abs(y - 7), 2)
                self.assertLessEqual(abs(x - 7), 2)
        # Same seed, same file.
        self.assertEqual(self.run_tool(False, "--count", "8", "--seed", "3").stdout, result.stdout)

    def test_found_wins_and_uneven_positions_are_dropped(self):
        result = self.run_tool(True, "--count", "3", "--stones", "3,4")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(all(len(m) == 3 for m in match.parse_openings(result.stdout, 15, "output")))
        result = self.run_tool(False, "--count", "5", "--margin", "-1", "--max-tries", "8")
        self.assertEqual(result.returncode, 1)
        self.assertIn("# 0 openings", result.stdout)

    def test_played_out_openings_are_kept_only_when_black_does_not_win_them_all(self):
        kept = self.run_tool(False, "--count", "2", "--stones", "3", "--play", "1000,3000,3000", fake=FAKE_PLAYER)
        self.assertEqual(kept.returncode, 0, kept.stderr)
        self.assertEqual(len(match.parse_openings(kept.stdout, 15, "output")), 2)
        self.assertIn("# ev 0, black 0.666667", kept.stdout)
        for budgets in ("3000,4000", "1000,1500"):
            dropped = self.run_tool(False, "--count", "2", "--max-tries", "4", "--play", budgets, fake=FAKE_PLAYER)
            self.assertEqual(dropped.returncode, 1, dropped.stderr)
            self.assertIn("# 0 openings", dropped.stdout)


if __name__ == "__main__":
    unittest.main()

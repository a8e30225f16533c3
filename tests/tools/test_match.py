"""Tests of tools/match.py against the scriptable fake engine in fake_engine.py."""

import contextlib
import io
import json
import math
import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(HERE)), "tools"))

import match  # noqa: E402

FAKE_ENGINE = os.path.join(HERE, "fake_engine.py")
# Two "scan" engines from an empty 15x15 board: every anti-diagonal is one colour, so black
# completes (0,4)..(4,0) with its 31st stone, the 61st move of the game.
SCAN_GAME_MOVES = 61
SCAN_GAME_LAST_MOVE = (4, 0)


def fake(label, words, info=()):
    return match.EntrantConfig(label, label, sys.executable, [FAKE_ENGINE, *words.split()], list(info))


def play(engine1_words, engine2_words, opening=(), info2=(), time_left2=True, turn2=None, **settings):
    """One game, engine1 black; returns its record."""
    config = match.MatchConfig(**settings)
    entrants = [fake("engine1", engine1_words), fake("engine2", engine2_words, info2)]
    entrants[1].send_time_left = time_left2
    entrants[1].timeout_turn = turn2
    return match.Game(config, 1, 0, list(opening), entrants, match.Transcript(None)).play()


class TemporaryFiles(unittest.TestCase):
    def setUp(self):
        directory = tempfile.TemporaryDirectory()
        self.addCleanup(directory.cleanup)
        self.directory = directory.name

    def path(self, name):
        return os.path.join(self.directory, name)

    def recorded(self, name):
        with open(self.path(name), encoding="utf-8") as stream:
            return stream.read().splitlines()


class AdjudicationTest(unittest.TestCase):
    def test_rows_of_five_or_more_win_in_every_direction(self):
        # (stones of one colour, last stone placed, wins?)
        cases = [
            ([(7, 3), (7, 4), (7, 5), (7, 6), (7, 7)], (7, 7), True),
            ([(3, 2), (4, 2), (5, 2), (6, 2), (7, 2)], (5, 2), True),
            ([(0, 0), (1, 1), (2, 2), (3, 3), (4, 4)], (4, 4), True),
            ([(10, 0), (9, 1), (8, 2), (7, 3), (6, 4)], (8, 2), True),
            ([(7, 9), (7, 10), (7, 11), (7, 12), (7, 13), (7, 14)], (7, 14), True),  # six
            ([(7, 1), (7, 2), (7, 3), (7, 5), (7, 6), (7, 7)], (7, 4), True),  # joins into seven
            ([(7, 3), (7, 4), (7, 5), (7, 6)], (7, 6), False),  # four
            ([(7, 3), (7, 4), (7, 6), (7, 7), (7, 8)], (7, 8), False),  # gap
            ([(0, 11), (0, 12), (0, 13), (0, 14), (1, 0)], (1, 0), False),  # no wrap at the edge
        ]
        for stones, last, wins in cases:
            with self.subTest(stones=stones):
                board = match.Board(15)
                for y, x in stones:
                    if (y, x) != last:
                        board.place(y, x, match.BLACK)
                board.place(*last, match.BLACK)
                self.assertEqual(board.makes_five(*last), wins)

    def test_other_colour_breaks_a_row(self):
        board = match.Board(15)
        for x in (3, 4, 6, 7):
            board.place(7, x, match.BLACK)
        board.place(7, 5, match.WHITE)
        self.assertFalse(board.makes_five(7, 5))
        self.assertFalse(board.makes_five(7, 7))

    def test_full_board_without_five_is_a_draw(self):
        # Rows alternate BBWWB and WWBBW: no five anywhere. The opening leaves (4,3) for white
        # and (4,4) for black, which the scanning engines then fill.
        pattern = ["BBWWB", "WWBBW", "BBWWB", "WWBBW", "BBWWB"]
        black = [(y, x) for y in range(5) for x in range(5) if pattern[y][x] == "B"]
        white = [(y, x) for y in range(5) for x in range(5) if pattern[y][x] == "W"]
        black.remove((4, 4))
        white.remove((4, 3))
        opening = [stone for pair in zip(black, white) for stone in pair] + black[len(white):]
        record = play("", "", opening=opening, size=5)
        self.assertEqual((record.winner, record.reason), (None, "full board"))
        self.assertEqual(record.moves, [(4, 3), (4, 4)])


def board_from(rows):
    """A 15x15 board from a diagram anchored at the top-left corner: X black, O white, * the
    square under test (left empty); (board, square)."""
    board, square = match.Board(15), None
    for y, row in enumerate(rows):
        for x, mark in enumerate(row):
            if mark in "XO":
                board.place(y, x, match.BLACK if mark == "X" else match.WHITE)
            elif mark == "*":
                square = (y, x)
    return board, square


# Black wins with exactly five here while making two more fours (column and diagonal).
FIVE_WITH_DOUBLE_FOUR = ["", "...XXXX*....", ".......XX...", ".......X.X..", ".......X..X."]


class RulesTest(unittest.TestCase):
    def test_renju_forbidden_points(self):
        # (case, diagram, kind of black's move on *)
        cases = [
            ("overline", [".XXX*XX."], match.OVERLINE),
            ("two straight fours on two lines",
             ["", ".XXX*....", "....X....", "....X....", "....X...."], match.DOUBLE_FOUR),
            ("X.X.X.X filled in the middle", [".X.X*X.X."], match.DOUBLE_FOUR),
            ("open three and split three", ["", "....X", "....X", ".X.X*"], match.DOUBLE_THREE),
            ("row three against the edge is no three", ["", "XX*", "..X", "..X"], None),
            ("row three against a white stone is no three", ["", "", ".OXX*", "....X", "....X"],
             None),
            # Filling (3,1) gives a four whose right end would make six: not a straight four.
            ("row three that would grow into six is no three", ["", "....X", "....X", "..XX*.X"],
             None),
            # The row three's only straight-four square, (7,5), makes an overline in its column.
            ("three whose straight-four square is forbidden is no three",
             ["", "", "", "", ".....X", ".....X", ".....X", "O.XX*", "....XX", "....XX"], None),
            ("exactly five beats a double four", FIVE_WITH_DOUBLE_FOUR, None),
        ]
        rules = match.Rules(match.RULE_RENJU)
        for case, rows, kind in cases:
            with self.subTest(case):
                board, (y, x) = board_from(rows)
                stones = board.stones
                self.assertEqual(rules.forbidden_kind(board, y, x), kind)
                self.assertEqual((board.stones, board.cells[y][x]), (stones, match.EMPTY))
        board, square = board_from([".XXX*XX."])
        self.assertIsNone(match.Rules(match.RULE_STANDARD).forbidden_kind(board, *square))

    def test_wins_by_rule(self):
        # (rule, diagram, colour placed on *, wins?)
        cases = [
            (match.RULE_FREESTYLE, ["XXXX*X"], match.BLACK, True),
            (match.RULE_STANDARD, ["XXXX*X"], match.BLACK, False),
            (match.RULE_STANDARD, ["OOOO*O"], match.WHITE, False),
            (match.RULE_STANDARD, [".OO*OO."], match.WHITE, True),
            (match.RULE_RENJU, ["OOOO*O"], match.WHITE, True),
            (match.RULE_RENJU, ["XXXX*X"], match.BLACK, False),
            (match.RULE_RENJU, FIVE_WITH_DOUBLE_FOUR, match.BLACK, True),
        ]
        for rule, rows, colour, wins in cases:
            with self.subTest(rule=rule, rows=rows):
                board, (y, x) = board_from(rows)
                board.place(y, x, colour)
                self.assertEqual(match.Rules(rule).wins(board, y, x, colour), wins)


class AnswerParsingTest(unittest.TestCase):
    def test_answer_forms(self):
        cases = {
            "7,7": (7, 7), "0,14": (0, 14), "007,7": (7, 7), "-1,3": (-1, 3),
            "12345678901234567890,1": (match.INT32_MAX, 1),
            "7,7 ": None, " 7,7": None, "7, 7": None, "7,7,1": None, "7;7": None, "7": None,
            "7,": None, "a,b": None, "+7,7": None, "OK": None, "": None,
        }
        for text, expected in cases.items():
            with self.subTest(text=text):
                self.assertEqual(match.parse_answer(text), expected)

    def test_ignored_lines(self):
        for text in ("MESSAGE depth 3", "DEBUG x", "ERROR bad", "UNKNOWN FOO", "message hi", "",
                     "   ", "MESSAGE"):
            with self.subTest(text=text):
                self.assertTrue(match.is_ignored_line(text))
        for text in ("7,7", "OK", "MESSAGES x", "SWAP"):
            with self.subTest(text=text):
                self.assertFalse(match.is_ignored_line(text))


class EloTest(unittest.TestCase):
    def test_pairs_of_games_on_one_opening_are_the_samples(self):
        def game(number, opening, winner, void=False):
            return match.GameRecord(number, opening, "engine1", "engine2", winner=winner, void=void)

        records = [game(1, 0, "engine1"), game(2, 0, "engine1"),  # both won: 1
                   game(3, 1, "engine1"), game(4, 1, "engine2"),  # split by colour: 0.5
                   game(5, 2, None), game(6, 2, "engine1"),  # a draw and a win: 0.75
                   game(7, 3, "engine2"), game(8, 3, None, void=True),  # a void game voids its pair
                   game(9, 4, "engine2")]  # no partner
        self.assertEqual(match.pair_scores(records, "engine1"), [1.0, 0.5, 0.75])
        self.assertEqual(match.pair_scores(records, "engine2"), [0.0, 0.5, 0.25])
        # Hand-computed: mean 0.75, standard error sqrt((2 * 0.25^2 / 3) / 3).
        for value, wanted in zip(match.elo_interval([1.0, 0.5, 0.75]), (190.8, 13.2, 685.0)):
            self.assertAlmostEqual(value, wanted, delta=0.1)
        summary = match.summarize(records, [fake("engine1", ""), fake("engine2", "")], match.MatchConfig())
        self.assertEqual(summary["pairs"], [0, 0, 1, 1, 1])
        self.assertAlmostEqual(summary["pair_elo_high"], 685.0, delta=0.1)
        self.assertIn("3 colour-swapped pairs, engine1 scoring 0 / 0.5 / 1 / 1.5 / 2 in 0 0 1 1 1; "
                      "Elo from the pairs +190.8, 95% interval [+13.2, +685.0]",
                      match.summary_text(summary, [fake("engine1", ""), fake("engine2", "")]))

    def test_estimates(self):
        inf = math.inf
        # (wins, draws, losses) -> (elo, low, high), hand-computed
        cases = [
            ((10, 0, 10), (0.0, -163.3, 163.3)),
            ((0, 10, 0), (0.0, 0.0, 0.0)),
            ((60, 20, 20), (147.2, 86.2, 218.3)),
            ((3, 0, 1), (190.8, -126.5, inf)),
            ((10, 0, 0), (inf, 166.2, inf)),
            ((0, 0, 10), (-inf, -inf, -166.2)),
        ]
        for counts, expected in cases:
            with self.subTest(counts=counts):
                for value, wanted in zip(match.elo_estimate(*counts), expected):
                    if math.isinf(wanted):
                        self.assertEqual(value, wanted)
                    else:
                        self.assertAlmostEqual(value, wanted, delta=0.1)

    def test_no_games(self):
        self.assertIsNone(match.elo_estimate(0, 0, 0))


class OpeningsTest(unittest.TestCase):
    def test_file_format(self):
        text = "# comment\n\n7,7 7,8\n-\n  1,1 2,2 3,3  \n"
        self.assertEqual(match.parse_openings(text, 15, "f"),
                         [[(7, 7), (7, 8)], [], [(1, 1), (2, 2), (3, 3)]])

    def test_bad_openings_are_rejected(self):
        cases = {
            "7,7 15,0": "off the 15x15 board", "7,7 7,7": "played twice",
            "7,7 x": "not a move", "7,7 7,7 ": "played twice",
            "0,0 1,0 0,1 1,1 0,2 1,2 0,3 1,3 0,4": "already makes five",
            "# only a comment": "no openings",
        }
        for text, message in cases.items():
            with self.subTest(text=text):
                with self.assertRaisesRegex(match.UsageError, message):
                    match.parse_openings(text, 15, "f")

    def test_defaults_fit_every_size(self):
        for size in (5, 15, 20):
            for opening in match.default_openings(size):
                self.assertIsNone(match.check_opening(opening, size))

    def test_each_opening_twice_with_colours_swapped(self):
        self.assertEqual(match.schedule(5, [[], []]),
                         [(0, True), (0, False), (1, True), (1, False), (0, True)])


class GameTest(TemporaryFiles):
    def test_game_to_a_win_and_the_commands_sent(self):
        record = play(f"record={self.path('black')}", f"record={self.path('white')}",
                      info2=["max_depth 2"], timeout_turn=1234, max_memory=1000000)
        self.assertEqual(record.winner, "engine1")
        self.assertEqual(record.reason, "five")
        self.assertEqual(record.forfeits, {})
        self.assertEqual(len(record.moves), SCAN_GAME_MOVES)
        self.assertEqual(record.moves[-1], SCAN_GAME_LAST_MOVE)
        settings = ["START 15", "INFO rule 0", "INFO timeout_turn 1234", "INFO timeout_match 0",
                    "INFO max_memory 1000000"]
        unlimited = f"INFO time_left {match.UNLIMITED_TIME_LEFT}"
        black = self.recorded("black")
        self.assertEqual(black[:7], settings + [unlimited, "BEGIN"])
        self.assertEqual(black[7:9], [unlimited, "TURN 0,1"])
        self.assertEqual(black[-1], "END")
        white = self.recorded("white")
        self.assertEqual(white[:10], settings + ["INFO max_depth 2", unlimited, "BOARD", "0,0,2",
                                                 "DONE"])
        self.assertEqual(white[10:12], [unlimited, "TURN 0,2"])
        # Before every move command comes the time left.
        for lines in (black, white):
            for index, line in enumerate(lines):
                if line.split()[0] in ("BEGIN", "BOARD", "TURN"):
                    self.assertTrue(lines[index - 1].startswith("INFO time_left "), lines[index - 1])

    def test_time_left_can_be_withheld_from_one_engine(self):
        play("", f"record={self.path('white')}", time_left2=False, timeout_match=60000)
        white = self.recorded("white")
        self.assertIn("TURN 0,2", white)
        self.assertFalse([line for line in white if "time_left" in line])

    def test_opening_stones_go_out_as_a_board_block_for_both_engines(self):
        record = play(f"record={self.path('black')}", f"record={self.path('white')}",
                      opening=[(7, 7), (7, 8), (8, 8)])
        black, white = self.recorded("black"), self.recorded("white")
        # Three stones: white moves first, then black gets everything in one block.
        self.assertEqual(white[5:11], ["INFO time_left 2147483647", "BOARD", "7,7,2", "7,8,1",
                                       "8,8,2", "DONE"])
        self.assertEqual(black[6:12], ["BOARD", "7,7,1", "7,8,2", "8,8,1",
                                       "{},{},2".format(*record.moves[0]), "DONE"])

    def test_standard_rule_plays_on_after_six(self):
        # Black's first free square in row order, (0,4), joins its stones into six on row 0.
        black = [(0, 0), (0, 1), (0, 2), (0, 3), (0, 5)]
        white = [(14, 0), (14, 2), (14, 4), (14, 6), (14, 8)]
        opening = [stone for pair in zip(black, white) for stone in pair]
        freestyle = play("", "", opening=opening)
        self.assertEqual((freestyle.winner, freestyle.moves), ("engine1", [(0, 4)]))
        standard = play("", "", opening=opening, rule=match.RULE_STANDARD)
        self.assertEqual((standard.moves[0], standard.reason), ((0, 4), "five"))
        self.assertGreater(len(standard.moves), 1)
        self.assertEqual(standard.forfeits, {})

    def test_forfeits(self):
        # (engine2 words, other settings, cause, reason fragment)
        cases = [
            ("illegal_after=2", {}, match.ILLEGAL, "occupied"),
            ("offboard_after=0", {}, match.ILLEGAL, "15,0 off the board"),
            ("crash_after=1", {}, match.CRASH, "exit code 3"),
            ("trailing=1", {}, match.INVALID, "'0,1 '"),
            ("start=error", {}, match.START, "START refused"),
            # Long enough for the other engine to start on a loaded machine.
            ("start=silent", {"start_timeout": 3000}, match.START, "no OK to START"),
            ("delay_ms=5000", {"timeout_turn": 300, "tolerance": 300}, match.TIME, "no answer"),
        ]
        for words, settings, cause, fragment in cases:
            with self.subTest(engine2=words):
                record = play("", words, **settings)
                self.assertEqual(record.winner, "engine1")
                self.assertEqual(record.forfeits, {"engine2": cause})
                self.assertIn(fragment, record.reason)

    def test_game_where_neither_engine_starts_counts_for_neither(self):
        config = match.MatchConfig(start_timeout=300)
        entrants = [fake("engine1", "start=silent"), fake("engine2", "start=error")]
        record = match.Game(config, 1, 0, [], entrants, match.Transcript(None)).play()
        self.assertTrue(record.void)
        self.assertEqual(record.forfeits, {"engine1": match.START, "engine2": match.START})
        summary = match.summarize([record], entrants, config)
        self.assertEqual((summary["engine1_wins"], summary["draws"], summary["void_games"]),
                         (0, 0, 1))
        self.assertNotIn("elo", summary)
        self.assertEqual(summary["engines"]["engine2"]["forfeits"][match.START], 1)

    def test_messages_and_stderr_do_not_change_the_game(self):
        for words in ("chatty=1", "stderr_kb=256"):
            with self.subTest(engine2=words):
                record = play(words, words)
                self.assertEqual((record.winner, record.reason, len(record.moves)),
                                 ("engine1", "five", SCAN_GAME_MOVES))

    def test_a_process_left_holding_the_engines_stderr_does_not_block_the_game_end(self):
        record = play("", f"orphan={self.path('orphan')}")
        with open(self.path("orphan"), encoding="utf-8") as stream:
            orphan = int(stream.read())
        try:
            # The game ended while the orphan still held the pipe (running, not a zombie):
            # nothing waited for it.
            with open(f"/proc/{orphan}/stat", encoding="utf-8") as stream:
                state = stream.read().rsplit(")", 1)[1].split()[0]
            self.assertNotEqual(state, "Z")
        finally:
            with contextlib.suppress(ProcessLookupError):
                os.kill(orphan, 9)
        self.assertEqual(record.reason, "five")

    def test_late_answer_within_tolerance_is_stopped_and_accepted(self):
        late = f"delay_ms=5000 until_stop=1 delay_moves=1 record={self.path('white')}"
        record = play("", late, timeout_turn=500, tolerance=10000)
        self.assertEqual((record.winner, record.reason), ("engine1", "five"))
        self.assertEqual(record.stats["engine2"].late_answers, 1)
        self.assertGreater(record.stats["engine2"].slowest_ms, 500)
        self.assertIn("YXSTOP", self.recorded("white"))

    def test_strict_mode_forfeits_any_answer_past_the_turn_time(self):
        late = "delay_ms=3000 until_stop=1 delay_moves=1"
        record = play("", late, timeout_turn=500, tolerance=10000, strict=True)
        self.assertEqual((record.winner, record.forfeits), ("engine1", {"engine2": match.TIME}))

    def test_time_odds_give_one_engine_its_own_turn_time(self):
        slow = "delay_ms=600 delay_moves=1"
        record = play(f"{slow} record={self.path('black')}", f"{slow} record={self.path('white')}",
                      turn2=300, timeout_turn=5000, strict=True)
        self.assertEqual((record.winner, record.forfeits), ("engine1", {"engine2": match.TIME}))
        self.assertIn("INFO timeout_turn 5000", self.recorded("black"))
        self.assertIn("INFO timeout_turn 300", self.recorded("white"))

    def test_match_clock_counts_down_and_runs_out(self):
        slow = f"delay_ms=300 record={self.path('white')}"
        record = play("", slow, timeout_turn=10000, timeout_match=1000, tolerance=0)
        self.assertEqual((record.winner, record.forfeits), ("engine1", {"engine2": match.TIME}))
        lefts = [int(line.split()[2]) for line in self.recorded("white")
                 if line.startswith("INFO time_left")]
        self.assertEqual(lefts[0], 1000)
        self.assertEqual(lefts, sorted(lefts, reverse=True))
        self.assertLess(lefts[-1], 1000 - 2 * 300)
        self.assertLessEqual(record.stats["engine2"].time_left_ms, 0)
        self.assertLess(record.stats["engine1"].time_left_ms, 1000)


class CommandLineTest(TemporaryFiles):
    def run_main(self, *words):
        output = io.StringIO()
        with contextlib.redirect_stdout(output), contextlib.redirect_stderr(output):
            status = match.main(list(words))
        return status, output.getvalue()

    def test_match_summary_and_json(self):
        openings = self.path("openings.txt")
        with open(openings, "w", encoding="utf-8") as stream:
            stream.write("7,7 7,8\n")
        status, output = self.run_main(
            sys.executable, sys.executable, "--engine1-args", FAKE_ENGINE, "--engine1-name", "fake",
            "--engine2-args", f"{FAKE_ENGINE} crash_after=1", "--engine2-name", "crasher",
            "--openings", openings, "--games", "3", "--timeout-match", "60000",
            "--log", self.path("log"), "--json", self.path("summary.json"))
        self.assertEqual(status, 0)
        self.assertEqual(output.count("engine1(fake) wins, engine2 crash"), 3)
        self.assertIn("engine1 wins 3, draws 0, losses 0", output)
        self.assertIn("Elo difference (engine1 - engine2) +inf", output)
        with open(self.path("summary.json"), encoding="utf-8") as stream:
            summary = json.load(stream)
        self.assertEqual(summary["games"], 3)
        self.assertEqual(summary["elo"], "+inf")
        crasher = summary["engines"]["engine2"]
        self.assertEqual(crasher["name"], "crasher")
        self.assertEqual(crasher["forfeits"][match.CRASH], 3)
        self.assertEqual([game["black"] for game in summary["game_list"]],
                         ["engine1", "engine2", "engine1"])
        self.assertLessEqual(summary["engines"]["engine1"]["time_left_worst_ms"], 60000)
        log = self.recorded("log")
        self.assertTrue(any("engine2 << START 15" in line for line in log))

    def test_games_played_at_once_give_the_same_match(self):
        openings = self.path("openings.txt")
        with open(openings, "w", encoding="utf-8") as stream:
            stream.write("7,7 7,8\n3,3\n-\n")
        summaries = []
        for concurrency in ("1", "4"):
            status, output = self.run_main(
                sys.executable, sys.executable, "--engine1-args", f"{FAKE_ENGINE} delay_ms=5",
                "--engine2-args", f"{FAKE_ENGINE} play=avoid", "--openings", openings,
                "--concurrency", concurrency, "--json", self.path(f"summary-{concurrency}.json"))
            self.assertEqual(status, 0)
            self.assertEqual(output.count("game "), 6)
            with open(self.path(f"summary-{concurrency}.json"), encoding="utf-8") as stream:
                summaries.append(json.load(stream))
        games = [[(game["number"], game["black"], game["winner"], game["moves"]) for game in summary["game_list"]]
                 for summary in summaries]
        self.assertEqual([number for number, *_ in games[1]], list(range(1, 7)))
        self.assertEqual(games[0], games[1])
        self.assertEqual(summaries[0]["pairs"], summaries[1]["pairs"])

    def test_renju_black_loses_on_a_forbidden_point(self):
        # Black's first free square in row order, (0,0), makes two fours (row 0 and column 0).
        openings = self.path("openings.txt")
        with open(openings, "w", encoding="utf-8") as stream:
            stream.write("0,1 14,0 0,2 14,2 0,3 14,4 1,0 14,6 2,0 14,8 3,0 14,10\n")
        status, output = self.run_main(
            sys.executable, sys.executable, "--engine1-args", FAKE_ENGINE,
            "--engine2-args", f"{FAKE_ENGINE} record={self.path('white')}", "--rule", "4",
            "--openings", openings, "--games", "1", "--json", self.path("summary.json"))
        self.assertEqual(status, 0)
        self.assertIn("engine2(python3) wins, engine1 forbidden move (0,0 double four)",
                      output.replace(os.path.basename(sys.executable), "python3"))
        self.assertIn("forbidden moves: engine1 1, engine2 0", output)
        self.assertIn("INFO rule 4", self.recorded("white"))
        with open(self.path("summary.json"), encoding="utf-8") as stream:
            summary = json.load(stream)
        self.assertEqual([summary["engines"][label]["forbidden_moves"]
                          for label in ("engine1", "engine2")], [1, 0])
        self.assertEqual(summary["game_list"][0]["forfeits"], {"engine1": match.FORBIDDEN})
        self.assertEqual(summary["engines"]["engine1"]["forfeits"][match.ILLEGAL], 0)

    def test_usage_errors(self):
        bad_openings = self.path("bad.txt")
        with open(bad_openings, "w", encoding="utf-8") as stream:
            stream.write("7,7 7,7\n")
        cases = [
            ([self.path("missing-engine"), sys.executable], "not found|not an executable"),
            ([sys.executable, sys.executable, "--openings", bad_openings], "line 1: move 7,7"),
            ([sys.executable, sys.executable, "--openings", self.path("none")], "cannot read"),
            ([sys.executable, sys.executable, "--workdir", self.directory, "--concurrency", "2"],
             "cannot share a working directory"),
        ]
        for words, message in cases:
            with self.subTest(words=words):
                status, output = self.run_main(*words)
                self.assertEqual(status, 2)
                self.assertRegex(output, message)


if __name__ == "__main__":
    unittest.main()

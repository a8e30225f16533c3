#pragma once

// Self-play games for the fit: the engine plays both sides at a fixed node budget from random
// openings near the centre. Every search after the opening gives a sample, the position at the
// end of its principal variation or the searched position, with the search's score and, once
// the game is over, the result for that position's side to move.

#include <cstdint>
#include <functional>
#include <vector>

#include "board/board.h"
#include "board/learned_evaluation.h"
#include "board/rule.h"
#include "learned_features.h"
#include "policy_data.h"

namespace korvel::train {

struct SelfPlayOptions {
  int size = 15;
  Rule rule = Rule::freestyle;
  Evaluation evaluation = Evaluation::classic;
  std::int64_t nodes = 20000;  // per move
  int min_opening_stones = 2;
  int max_opening_stones = 6;
  int opening_radius = 3;      // opening stones within this many squares of the centre
  // Where a search's sample is taken: at the end of its principal variation (the search's score
  // is then mostly that position's own static evaluation), or at the searched position itself,
  // so that the fit learns to foresee what the search finds beyond the static evaluation.
  bool sample_root = false;
  std::uint64_t seed = 1;
};

struct Sample {
  std::uint8_t ply = 0;   // stones on the board
  std::int16_t score = 0; // the search's score for the side to move
  std::int8_t result = 0; // 1 the side to move won, 0 draw, -1 lost
  PositionFeatures features;
};

struct GameRecord {
  std::vector<Move> moves;  // the opening's stones first
  int opening_stones = 0;
  Color winner = kEmpty;    // kEmpty: a draw (the board filled)
  std::vector<Sample> samples;
  std::vector<PolicySample> policy;  // the search's choice among the squares near the stones
};

// Whether colour c has a five on the board.
bool has_five(const Board& board, Color c);

// Plays one game; `game` numbers it within the seed, so that (seed, game) gives the same game.
// The engine must have been initialised; the search runs on the process's thread pool.
GameRecord play_game(const SelfPlayOptions& options, std::uint32_t game);

}  // namespace korvel::train

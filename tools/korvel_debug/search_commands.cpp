// One fixed-depth search of a position, before and beside the protocol's deepening.
#include <cstdio>
#include <string>

#include "board/board.h"
#include "debug_command.h"
#include "frame/command_line.h"
#include "frame/startup.h"
#include "protocol/text_forms.h"
#include "search/fixed_search.h"

namespace korvel::debug {

namespace {

// Takes the command name in args[0], so the moves start at args[3]. Bad input ends in fail()
// before any search runs.
int run_search(const Args& args) {
  int depth = 0, size = 0;
  // The short-circuit order matters: the argument count is checked before args[1] and args[2] are
  // read, and each number is parsed before its range is tested.
  if (args.size() < 3 || !parse_number(args[1], depth) || depth < 1 || depth > 127 || !parse_number(args[2], size) ||
      size < kMinBoardSize || size > kMaxBoardSize)
    return fail("usage: korvel-debug search DEPTH SIZE [Y,X ...]");
  initialize_engine(StartupOptions{});
  auto board = Board::create(size, size);
  for (std::size_t i = 3; i < args.size(); ++i) {
    auto numbers = split_numbers(args[i], kCommaSeparators);
    if (numbers.size() != 2 || numbers[0] < 0 || numbers[0] >= size || numbers[1] < 0 || numbers[1] >= size)
      return fail("moves are Y,X on the board");
    // Input is row first, but make_point takes the column first, so "3,5" becomes make_point(5,
    // 3). The range check above must come before these narrowing casts.
    const Point p = make_point(static_cast<int>(numbers[1]), static_cast<int>(numbers[0]));
    // Must precede make_move, while the square still shows whether an earlier argument filled it.
    if (board->stone(p) != 0) return fail("a square is given twice");
    board->make_move(move_of(p, board->color_to_move()));
  }
  const FixedSearchResult r = search_fixed_depth(*board, depth);
  std::printf("value %d (%s)\n", r.score, score_text(r.score).c_str());
  // Printed as Y,X, the same order the move arguments use.
  std::printf("best %d,%d\n", point_y(move_square(r.best_move)), point_x(move_square(r.best_move)));
  std::string pv;
  // Each move brings its own leading space, so an empty variation prints just "pv".
  for (Move m : r.pv) {
    pv += ' ';
    pv += move_text(board->height(), false, m);
  }
  std::printf("pv%s\n", pv.c_str());
  std::printf("nodes %llu\n", static_cast<unsigned long long>(r.nodes));
  return 0;
}

}  // namespace

std::vector<DebugCommand> search_commands() {
  return {
      {"search",
       "search DEPTH SIZE [Y,X ...]\n      plays the moves (colours alternate from colour 1) on a SIZE x SIZE board and\n"
       "      searches the position to DEPTH: value, best move, principal variation, node count",
       run_search},
  };
}

}  // namespace korvel::debug

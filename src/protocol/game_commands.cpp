// The commands that keep the engine's board in step with the manager.
#include <string>

#include "protocol/protocol.h"

#include "protocol/text_forms.h"

namespace korvel {

namespace {

constexpr std::int64_t kWhoEngine = 1;
constexpr std::int64_t kWhoOpponent = 2;
constexpr std::int64_t kMinSize = kMinBoardSize;
constexpr std::int64_t kMaxSize = kMaxBoardSize;

// Both ends count. The test runs on the 64-bit number as parsed, so the casts to int in the
// callers cannot cut a huge value down to a plausible size.
bool size_in_range(std::int64_t n) { return n >= kMinSize && n <= kMaxSize; }

// Matches anywhere in the line, not only as the whole line. The reader has already upper-cased the
// text, so "done" ends a block too.
bool contains_done(std::string_view line) { return line.find("DONE") != std::string_view::npos; }

}  // namespace

// The first number is y, checked against the height; the second is x, checked against the width:
// on a board of height 15 and width 20, "14,19" passes and "15,0" does not. On failure y and x
// keep their values and the error has already been sent, so callers only skip their own step.
bool Protocol::parse_point(std::string_view argument, std::int64_t& y, std::int64_t& x) {
  std::vector<std::int64_t> numbers = split_numbers(argument, kCommaSeparators);
  if (numbers.size() == 2 && numbers[0] >= 0 && numbers[0] < board_height && numbers[1] >= 0 &&
      numbers[1] < board_width) {
    y = numbers[0];
    x = numbers[1];
    return true;
  }
  send("ERROR bad coordinates");
  return false;
}

void Protocol::place_own(std::int64_t y, std::int64_t x) { place_stone(y, x, kColorBits1); }

void Protocol::place_opponent(std::int64_t y, std::int64_t x) { place_stone(y, x, kColorBits2); }

// Bounds are checked here again because read_stones passes on numbers straight from the input. A
// point off the board and an occupied square both leave the board unchanged and end in the dump
// and the error below.
void Protocol::place_stone(std::int64_t y, std::int64_t x, Move color_bits) {
  const bool inside = y >= 0 && x >= 0 && y < board_->height() && x < board_->width();
  if (!inside) {
    send("DEBUG check move [", y, ",", x, "]");
  } else {
    const Point p = make_point(static_cast<int>(x), static_cast<int>(y));
    if (board_->stone(p) == 0) {
      board_->make_move(p | color_bits);
      return;
    }
    send("DEBUG make move [", y, ",", x, "] = ", board_->stone(p));
  }
  dump_board("CmdPut ERR");
  if (color_bits == kColorBits1)
    send("ERROR my move [", y, ",", x, "]");
  else
    send("ERROR opponent's move [", y, ",", x, "]");
}

void Protocol::take_back(std::int64_t y, std::int64_t x, Move color_bits) {
  const bool inside = y >= 0 && x >= 0 && y < board_->height() && x < board_->width();
  if (inside) {
    const Point p = make_point(static_cast<int>(x), static_cast<int>(y));
    auto history = board_->history();
    // Only the last stone can come off without corrupting the incremental state; a manager
    // naming an older stone gets the takeback error and an unchanged board.
    if (board_->stone(p) != 0 && !history.empty() && move_square(history.back()) == p) {
      board_->undo_move(p | color_bits);
      // TAKEBACK passes kColorBits1 and is answered with OK. Ending a ponder search passes
      // kColorBits2 to remove the guessed stone, which happens without a reply.
      if (color_bits == kColorBits1) {
        board_->flip_side_to_move();
        send("OK");
      }
      return;
    }
  }
  send("ERROR takeback move [", y, ",", x, "]");
}

void Protocol::new_board(int height, int width) {
  board_height = height;
  board_width = width;
  // The old board stays in place until its GUI mode, rule and evaluation have been copied; stones
  // and history are not carried over.
  std::unique_ptr<Board> fresh = Board::create(height, width);
  fresh->gui_mode = board_->gui_mode;
  fresh->set_rule(board_->rule());  // a new game keeps the rule and the evaluation in force
  fresh->set_evaluation(board_->evaluation());
  board_ = std::move(fresh);
  swap2_step = 0;  // a new game may open with swap-2 again
  note_for_debug("GAME START " + std::to_string(height) + "x" + std::to_string(width) + " rule " +
                 rule_name(board_->rule()) + " evaluation " + evaluation_name(board_->evaluation()));
  send("OK");
}

void Protocol::handle_start(std::string_view argument) {
  std::vector<std::int64_t> numbers =
      split_numbers(argument, board_->gui_mode == 1 ? kBlankCommaSeparators : kCommaSeparators);
  // One number gives a square board: "15" makes 15 by 15. Two numbers are accepted only in GUI
  // mode, where "20,15" makes height 15 and width 20.
  if (numbers.size() == 1 && size_in_range(numbers[0])) {
    new_board(static_cast<int>(numbers[0]), static_cast<int>(numbers[0]));
  } else if (numbers.size() == 2 && board_->gui_mode == 1 && size_in_range(numbers[0]) &&
             size_in_range(numbers[1])) {
    // GUIs send width then height.
    new_board(static_cast<int>(numbers[1]), static_cast<int>(numbers[0]));
  } else {
    send("ERROR size of the board");
  }
}

// Height comes first here, the reverse of the two-number START: "20,15" makes height 20 and width
// 15.
void Protocol::handle_rectstart(std::string_view argument) {
  std::vector<std::int64_t> numbers = split_numbers(argument, kCommaSeparators);
  if (numbers.size() == 2 && size_in_range(numbers[0]) && size_in_range(numbers[1]))
    new_board(static_cast<int>(numbers[0]), static_cast<int>(numbers[1]));
  else
    send("ERROR size of the board");
}

// Stones are added to the board as it stands, line by line, and those placed before a malformed
// line stay.
void Protocol::read_stones() {
  // A block can hold at most one line per square; a longer one is malformed, and cutting it there
  // keeps a runaway manager from flooding the board with error dumps.
  const std::int64_t max_lines = std::int64_t{board_->height()} * board_->width();
  for (std::int64_t count = 0;; ++count) {
    std::optional<std::string> line = next_block_line();
    if (!line) return;  // the input ended inside the block
    if (contains_done(*line)) {
      // With no stone in the block to decide the first color, it falls to the engine.
      if (count == 0) {
        board_->first_color = kColorBits1;
        board_->first_color_ply = static_cast<std::uint64_t>(board_->ply());
      }
      return;
    }
    std::vector<std::int64_t> numbers = split_numbers(*line, kCommaSeparators);
    // DONE is tested before this limit, so a 15 by 15 board takes 225 stone lines (count 0 to 224)
    // and then DONE; a 226th stone line is refused.
    if (numbers.size() != 3 || count >= max_lines) {
      send("ERROR x,y,who or DONE expected after BOARD");
      board_->first_color_ply = static_cast<std::uint64_t>(board_->ply());
      return;
    }
    const std::int64_t who = numbers[2];
    if (who != kWhoEngine && who != kWhoOpponent) return;  // the rest is read as commands
    // The owner of the first line sets the first color, even if place_stone then rejects that
    // stone.
    if (count == 0) board_->first_color = who == kWhoEngine ? kColorBits1 : kColorBits2;
    if (who == kWhoEngine)
      place_own(numbers[0], numbers[1]);
    else
      place_opponent(numbers[0], numbers[1]);
  }
}

void Protocol::dump_board(std::string_view message) {
  send("DEBUG Board ", message, ", hash ", board_->key());
  send("DEBUG Dim ", board_->height(), ", ", board_->width(), ", Ply ", board_->ply());
  send("DEBUG        a b c d e f g h i j k l m n o p q r s t");
  send("DEBUG        0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9");
  // Each printed row is one x and each column one y, so the picture is transposed against the
  // usual row-by-y layout.
  for (int x = 0; x < board_->width(); ++x) {
    std::string row = "DEBUG Row " + std::to_string(x) + " ";
    for (int y = 0; y < board_->height(); ++y) {
      switch (board_->stone(make_point(x, y))) {
        case 0: row += " ."; break;
        case kColorBits1: row += " X"; break;
        case kColorBits2: row += " O"; break;
        default: row += "||"; break;
      }
    }
    send(row);
  }
}

}  // namespace korvel

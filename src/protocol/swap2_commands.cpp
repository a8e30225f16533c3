// The swap-2 opening: placing the first three stones, and answering three or five stones with
// SWAP or a move.
#include <array>
#include <string>

#include "frame/random.h"
#include "platform/clock.h"
#include "protocol/protocol.h"
#include "protocol/swap2_openings.h"
#include "protocol/text_forms.h"
#include "search/thread.h"

namespace korvel {

namespace {

// Below these decision scores the engine prefers the other colour.
constexpr Value kSwapThresholdThree = -200;
constexpr Value kSwapThresholdFive = 61;
constexpr int kDecisionSearchesThree = 4;
constexpr int kDecisionSearchesFive = 6;
constexpr std::int64_t kSearchOverheadMs = 10;

}  // namespace

int Protocol::read_swap_stones(int previous_step) {
  const int max_lines = board_->height() * board_->width();
  for (int stones = 0;;) {
    std::optional<std::string> line = next_block_line();
    if (!line) return kSwapNothing;  // the input ended inside the block
    if (line->find("DONE") != std::string::npos) {
      if (stones == 0) {
        board_->first_color = kColorBits1;
        board_->first_color_ply = static_cast<std::uint64_t>(board_->ply());
        return previous_step == 0 ? kSwapPlaceOpening : kSwapNothing;
      }
      // Three or five stones are always answered, whatever came before in this game: a manager
      // that gets no answer waits until it forfeits the engine.
      if (stones == 3) return kSwapAnswerThree;
      if (stones == 5) return kSwapAnswerFive;
      return kSwapNothing;
    }
    std::vector<std::int64_t> numbers = split_numbers(*line, kCommaSeparators);
    if (numbers.size() != 2 || stones >= max_lines) {
      send("ERROR x,y or DONE expected after SWAP2BOARD");
      board_->first_color_ply = static_cast<std::uint64_t>(board_->ply());
      return kSwapNothing;
    }
    if (stones == 0) board_->first_color = kColorBits2;
    if (board_->ply() % 2 == 1)
      place_own(numbers[0], numbers[1]);
    else
      place_opponent(numbers[0], numbers[1]);
    ++stones;
  }
}

void Protocol::handle_swap2board() {
  swap2_step = read_swap_stones(swap2_step);
  forget_previous_search();
  switch (swap2_step) {
    case kSwapPlaceOpening: place_opening(); break;
    case kSwapAnswerThree: answer_opening(kDecisionSearchesThree, kSwapThresholdThree); break;
    case kSwapAnswerFive: answer_opening(kDecisionSearchesFive, kSwapThresholdFive); break;
    default: break;
  }
}

void Protocol::place_opening() {
  const std::uint32_t r = engine_random().next();
  std::string line;
  for (Point p : swap2_opening_squares(board_->height(), board_->width(), r)) {
    if (!line.empty()) line += ' ';
    line += std::to_string(point_y(p)) + "," + std::to_string(point_x(p));
  }
  send(line);
}

void Protocol::answer_opening(int searches, Value threshold) {
  const SequenceResult decision = decide_opening(searches);
  if (decision.score < threshold) {
    send("SWAP");
    return;
  }
  const Point p = move_square(decision.move);
  place_own(point_y(p), point_x(p));
  send(point_y(p), ",", point_x(p));
}

SequenceResult Protocol::decide_opening(int searches) {
  build_requested_threads();
  board_->settle_black();
  // A private copy: the sequence plays and swaps stones on it.
  std::unique_ptr<Board> board = Board::create(board_->height(), board_->width());
  board->copy_history_from(*board_, nullptr);
  board->add_bounding_box_area();

  SearchLimits limits;
  // The turn is shared by all the searches of the sequence, after the usual reserve.
  limits.turn_time = turn_budget_ms(timeout_turn, searches + 1, kSearchOverheadMs,
                                    thread_pool().main()->answer_lag.recent_max_ms());
  limits.time_left = static_cast<std::int32_t>(std::max<std::int64_t>(std::int64_t{time_left} - kSearchOverheadMs, 0));
  limits.board_cells = board->height() * board->width();
  limits.start_time = platform::now_ms();
  // The answer is played like any other: a point the GUI has blocked stays out of it.
  limits.blocked = blocked;
  // The searches run while the command loop waits: END and YXSTOP cut the sequence short.
  return search_sequence(*board, limits, searches, [this] { return wait_for_search_listening(); });
}

}  // namespace korvel

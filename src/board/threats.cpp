// Threat detection from the class counts: the quick win check and the must-defend test.
#include <algorithm>
#include <bit>

#include "board/board.h"
#include "board/class_table.h"

namespace korvel {

namespace {

struct Side {
  const std::uint16_t* count;
  bool threat;
};

// The list is fetched only when a test needs it: fetching may refresh its class fields.
Side side_of(const BoardState& st, Color c) {
  if (c == kColor1) return {st.class_count1, st.threat1 != 0};
  return {st.class_count2, st.threat2 != 0};
}

// Propagates the opponent's result one ply back to us.
int one_ply_back(int e) {
  if (e > 0) return -e - 1;
  if (e < 0) return 1 - e;
  return 0;
}

// Classes 7..10 present for a side, as a number in which class 10 is the most significant bit.
unsigned winning_classes(const std::uint16_t* count) {
  unsigned set = 0;
  for (int cls = CLASS_FIVE; cls >= CLASS_FOUR_THREE; --cls) set = set << 1 | (count[cls] != 0 ? 1u : 0u);
  return set;
}

}  // namespace

template <Color Us>
int Board::win_check_as() {
  constexpr Color kThem = other_color(Us);
  const BoardState& st = *current_;
  const Side us = side_of(st, Us);
  const Side them = side_of(st, kThem);

  if (us.count[CLASS_FIVE]) return 1;
  if (them.count[CLASS_FIVE]) return -1;
  if (us.count[CLASS_MAKES_FIVE]) return 2;
  if (them.count[CLASS_MAKES_FIVE] >= 2) return -3;
  if (them.count[CLASS_MAKES_FIVE] == 1) {
    // Block their one five and see what the reply position holds.
    for (Move e : candidates(kThem)) {
      if (move_level(e) != kLevelFive || move_threat_class(e) != CLASS_MAKES_FIVE) continue;
      const Move block = move_of(move_square(e), Us);
      // A block on a point forbidden for us is no block: the five comes.
      constexpr int kUnblockableFive = -3;
      if (forbidden(block)) return kUnblockableFive;
      make_move(block);
      const int reply = win_check_as<kThem>();
      undo_move(block);
      return one_ply_back(reply);
    }
  }
  if (us.count[CLASS_WIN_FOUR]) return 4;
  if (them.count[CLASS_WIN_FOUR] >= 2 && !us.threat) {
    // Several winning fours: we lose unless one block answers all of them.
    constexpr int kLossThroughFours = -5;
    int result = kLossThroughFours;
    for (Move e : candidates(kThem)) {
      if (move_threat_class(e) != CLASS_WIN_FOUR) continue;
      const Move block = move_of(move_square(e), Us);
      if (forbidden(block)) continue;
      make_move(block);
      const int reply = win_check_as<kThem>();
      undo_move(block);
      if (reply <= 0) return 0;
      result = std::min(result, -reply - 1);
    }
    return result;
  }
  constexpr int kWinThroughThrees = 6;
  if (us.count[CLASS_FOUR_THREE]) {
    if (!them.threat) return kWinThroughThrees;
    // Their answer to our four may itself make five or a four: then nothing is certain.
    for (Move e : candidates(Us)) {
      if (move_level(e) != kLevelFour || move_threat_class(e) != CLASS_FOUR_THREE) continue;
      for (unsigned mask = move_relation_mask(e); mask != 0; mask &= mask - 1) {
        const int j = std::countr_zero(mask);
        const int q = static_cast<int>(move_square(e)) + (j - 5) * kDirectionStep[move_direction(e)];
        if (q < 0 || !on_board(static_cast<Point>(q))) continue;
        for (Move t : candidates(kThem))
          if (move_square(t) == static_cast<Point>(q) && (move_level(t) == kLevelFive || move_level(t) == kLevelFour))
            return 0;
      }
    }
    return kWinThroughThrees;
  }
  if (us.count[CLASS_DOUBLE_THREE] && !them.threat) return kWinThroughThrees;
  return 0;
}

template int Board::win_check_as<kColor1>();
template int Board::win_check_as<kColor2>();

int Board::win_check() { return side_to_move_ ? win_check_as<kColor1>() : win_check_as<kColor2>(); }

template <Color Us>
bool Board::must_defend_as() const {
  const BoardState& st = *current_;
  const Side us = side_of(st, Us);
  const Side them = side_of(st, other_color(Us));
  const unsigned u = winning_classes(us.count);
  const unsigned t = winning_classes(them.count);
  if (u >= (t & ~u)) {
    if (u != 0) return false;
    if (us.count[CLASS_DOUBLE_THREE] && !them.threat) return false;
  }
  if (t < (u & ~t)) return false;
  if (t != 0) return true;
  return them.count[CLASS_DOUBLE_THREE] && !us.threat && !us.count[CLASS_DOUBLE_THREE];
}

bool Board::must_defend() const { return side_to_move_ ? must_defend_as<kColor1>() : must_defend_as<kColor2>(); }

}  // namespace korvel

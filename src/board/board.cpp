/*
 * Keeps a position up to date as stones come and go, without a full scan per move. The states form
 * a stack: make_move copies the top state up one slot, and put_stone then updates it and stores in
 * it the old entries and classes that undo_move writes back. Lines feed entries_, entries_ feed
 * classes_, and the classes feed the counts and threat flags, so updates run in that order. After
 * select_tables picks other tables, the board is reset and its stones are placed again, because
 * the stored entries belong to the old ones.
 */
#include "board/board.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#include "board/class_table.h"
#include "board/zobrist.h"

namespace korvel {

namespace {

// First index of each direction's block in lines_. The anti-diagonal block has 95 - 48 = 47 slots,
// enough for the 2 * 24 - 1 diagonals of a board with 24 squares a side.
constexpr int kRowBase = 0;
constexpr int kColumnBase = 24;
constexpr int kAntiDiagonalBase = 48;
constexpr int kDiagonalBase = 95;
constexpr int kFiveLength = 5;

// The candidate-area stamp of a stone, rows -3..+3 (bit c is column c-3): every square within two
// in both axes and the squares three away along the eight line directions; not the stone itself.
constexpr std::uint32_t kAreaStamp[7] = {0b1001001, 0b0111110, 0b0111110, 0b1110111,
                                         0b0111110, 0b0111110, 0b1001001};

// Stone values weigh seven times into the incremental evaluation.
constexpr int kStoneValueWeight = 7;

// Covers the members laid out before the key. The key itself is left out of the copy, so whoever
// copies a header must set the new key separately.
constexpr std::size_t kStateHeaderBytes = offsetof(BoardState, key);

bool threatening(const std::uint16_t* counts) {
  return (counts[CLASS_FOUR] | counts[CLASS_FOUR_PLUS] | counts[CLASS_FOUR_THREE] | counts[CLASS_WIN_FOUR] |
          counts[CLASS_MAKES_FIVE]) != 0;
}

void copy_list(CandidateList& to, const CandidateList& from) {
  to.count = from.count;
  std::memcpy(to.entries, from.entries, from.count * sizeof(Move));
}

}  // namespace

std::unique_ptr<Board> Board::create(int height, int width) {
  std::unique_ptr<Board> board(new Board);
  board->init(height, width);
  return board;
}

platform::SystemPtr<Board> Board::create_outside_heap(int height, int width) {
  platform::SystemPtr<Board> board =
      platform::make_system_object_with<Board>([](void* address) { return new (address) Board; });
  board->init(height, width);
  return board;
}

void Board::init(int height, int width) {
  const bool valid = height >= kMinBoardSize && height <= kMaxBoardSize && width >= kMinBoardSize &&
                     width <= kMaxBoardSize;
  // An impossible size leaves a board without squares rather than lines that overrun their cells.
  height_ = valid ? height : 0;
  width_ = valid ? width : 0;
  select_tables();
  // reset() clears only the first state, so the list counts and pending moves of the deeper slots
  // are cleared here.
  for (BoardState& st : states_) {
    st.list1.count = 0;
    st.list2.count = 0;
    st.pending_move = 0;
  }
  best_move = 0;
  side_to_move_ = 1;
  gui_mode = 0;
  ply_ = 0;
  first_color_ply = 0;
  std::fill(std::begin(entries_), std::end(entries_), kUnsetEntry);
  for (Line& line : lines_) {
    line.bits = Line::kUnconfigured;
    line.length = 0;
  }
  reset();
}

// Empties the board but keeps its size, rule, black's colour, evaluation and tables. It starts
// from setting_key(), so those settings and the tables must be in place before the call.
void Board::reset() {
  ply_ = 0;
  side_to_move_ = 1;
  nodes_ = 0;
  link_ = nullptr;
  first_color = kColorBits1;
  current_ = states_;
  std::memset(static_cast<void*>(current_), 0, sizeof(BoardState));
  current_->key = setting_key();
  std::fill(std::begin(classes_), std::end(classes_), std::uint16_t{0});
  std::fill(std::begin(stones_), std::end(stones_), 0u);
  std::fill(std::begin(entries_), std::end(entries_), kUnsetEntry);
  std::fill(std::begin(watch_rows_), std::end(watch_rows_), 0u);
  // The lines need their lengths and cells before they can be refreshed, and the classes are read
  // from entries_, so these steps cannot change places. Lines shorter than five are not refreshed.
  configure_geometry();
  // A set bit is an empty square: a 15-wide board gives 0x7fff in each row on the board, and rows
  // past the height stay 0.
  for (int y = 0; y < 32; ++y) empty_rows_[y] = y < height_ ? (1u << width_) - 1 : 0;
  compute_position_values(height_, width_, position_value_);
  for (const Line& line : lines_)
    if (line.length >= kFiveLength) line.refresh(entries_, wide_);
  recompute_classes();
}

void Board::configure_geometry() {
  for (Line& line : lines_) {
    line.bits = Line::kUnconfigured;
    line.length = 0;
  }
  const int diagonals = height_ + width_ - 1;
  for (int y = 0; y < height_; ++y) lines_[kRowBase + y].configure(width_, kHorizontal);
  for (int x = 0; x < width_; ++x) lines_[kColumnBase + x].configure(height_, kVertical);
  for (int d = 0; d < diagonals; ++d) {
    // Counts the squares of diagonal d by clipping it to the board. On 15x15, d = 0 gives 1, d =
    // 14 gives 15 and d = 28 gives 14 - 14 + 1 = 1.
    const int cells = std::min(width_ - 1, d) - std::max(0, d - height_ + 1) + 1;
    lines_[kAntiDiagonalBase + d].configure(cells, kAntiDiagonal);
    lines_[kDiagonalBase + d].configure(cells, kDiagonal);  // same length distribution, mirrored
  }
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      const Point p = make_point(x, y);
      const int anti = x + y;
      const int diag = (width_ - 1 - x) + y;
      SquareLines& sl = square_lines_[p];
      sl.line[kVertical] = static_cast<std::uint16_t>(kColumnBase + x);
      sl.position[kVertical] = static_cast<std::uint8_t>(y);
      sl.line[kHorizontal] = static_cast<std::uint16_t>(kRowBase + y);
      sl.position[kHorizontal] = static_cast<std::uint8_t>(x);
      sl.line[kAntiDiagonal] = static_cast<std::uint16_t>(kAntiDiagonalBase + anti);
      // The position counts from the end with the smallest y. Short of the corner that end is on
      // row 0, so y is the position; past it the line starts at the right edge. On a 15-wide board
      // (12, 5) has anti = 17 and so position 2.
      sl.position[kAntiDiagonal] = static_cast<std::uint8_t>(anti < width_ ? y : width_ - 1 - x);
      sl.line[kDiagonal] = static_cast<std::uint16_t>(kDiagonalBase + diag);
      // The same for the other diagonal, whose later lines start at the left edge. On a 15-wide
      // board (3, 5) has diag = 16 and starts at (0, 2), so its position is 3.
      sl.position[kDiagonal] = static_cast<std::uint8_t>(diag < width_ ? y : x);
      for (int d = 0; d < kDirectionCount; ++d) {
        Line& line = lines_[sl.line[d]];
        line.cell[sl.position[d]] = {p + line.tag1, p + line.tag2};
      }
    }
  }
}

// Folds the four direction codes into one class per colour, colour 1 in the low byte and colour 2
// in the high byte: classes 3 and 5 give 0x0503.
std::uint16_t Board::compute_class_word(Point p) const {
  const PatternEntry* e = &entries_[p * kDirectionCount];
  const int c1 = class_of(e[0].code1, e[1].code1, e[2].code1, e[3].code1);
  const int c2 = class_of(e[0].code2, e[1].code2, e[2].code2, e[3].code2);
  return static_cast<std::uint16_t>(c1 | c2 << 8);
}

std::uint16_t Board::compute_wide_class_word(Point p) {
  const PatternEntry* e = &entries_[p * kDirectionCount];
  int c1 = class_table1_[code_index(e[0].code1, e[1].code1, e[2].code1, e[3].code1)];
  int c2 = class_table2_[code_index(e[0].code2, e[1].code2, e[2].code2, e[3].code2)];
  if (forbidden_color_ != 0) {
    int& black = forbidden_color_ == kColor1 ? c1 : c2;
    const std::uint32_t bit = 1u << point_x(p);
    // The table alone cannot settle black's class when this flag is set. Such a square is put on
    // the watch list, because distant stones may change the answer later, and gets its class from
    // black_class_at.
    if (black & kNeedsRealThreeTest) {
      watch_rows_[point_y(p)] |= bit;
      black = black_class_at(p);
    } else {
      watch_rows_[point_y(p)] &= ~bit;
    }
  }
  return static_cast<std::uint16_t>(c1 | c2 << 8);
}

// Reads the stones themselves instead of the stored line data, so it also sees the trial stones
// that black_class_at puts into stones_. Each cell takes two bits, p sits at cell
// kWideWindowCentre, and cells off the board read as walls.
std::uint32_t Board::window_from_stones(Point p, int direction) const {
  constexpr int kStepX[kDirectionCount] = {0, 1, -1, 1};
  constexpr int kStepY[kDirectionCount] = {1, 0, 1, 1};
  std::uint32_t window = 0;
  for (int k = 0; k < kWideWindowCells; ++k) {
    const int x = point_x(p) + (k - kWideWindowCentre) * kStepX[direction];
    const int y = point_y(p) + (k - kWideWindowCentre) * kStepY[direction];
    const bool inside = x >= 0 && y >= 0 && x < width_ && y < height_;
    const std::uint32_t cell = inside ? stones_[make_point(x, y)] >> kColorShift : kWall;
    window |= cell << (2 * k);
  }
  return window;
}

// Settles black's class on p, trying the stone out where the table asks for it. p must be empty:
// the trial stone is ORed into the centre cell of the window, and the square is set back to 0 at
// the end. Only stones_ is touched meanwhile, so entries and classes stay as they were.
int Board::black_class_at(Point p) {
  const Color black = forbidden_color_;
  const std::uint8_t* table = black == kColor1 ? class_table1_ : class_table2_;
  std::uint32_t windows[kDirectionCount];
  int codes[kDirectionCount];
  for (int d = 0; d < kDirectionCount; ++d) {
    windows[d] = window_from_stones(p, d);
    const PatternEntry& e = wide_->pattern[wide_->index(windows[d])];
    codes[d] = black == kColor1 ? e.code1 : e.code2;
  }
  const int cls = table[code_index(codes[0], codes[1], codes[2], codes[3])];
  if (!(cls & kNeedsRealThreeTest)) return cls;
  // A three is real when one of its straight-four points is itself allowed for black with the
  // three's stones on the board. Each level of the test adds a stone, so it ends.
  stones_[p] = static_cast<std::uint32_t>(black) << kColorShift;
  int real = 0;
  for (int d = 0; d < kDirectionCount; ++d) {
    if (codes[d] != SPLIT_THREE && codes[d] != OPEN_THREE) continue;
    const std::uint32_t placed = windows[d] | static_cast<std::uint32_t>(black) << (2 * kWideWindowCentre);
    bool is_real = false;
    // Each set bit is a window cell that would complete a straight four; bit kWideWindowCentre + 2
    // means the square two steps further along the direction. The loop stops at the first point
    // black may play, since one is enough to make the three real.
    for (unsigned fills = straight_four_fills(placed, black); fills != 0 && !is_real; fills &= fills - 1) {
      const int offset = std::countr_zero(fills) - kWideWindowCentre;
      is_real = black_class_at(static_cast<Point>(static_cast<int>(p) + offset * kDirectionStep[d])) != CLASS_FORBIDDEN;
    }
    if (is_real) ++real;
    else codes[d] = CLOSED_THREE;  // it still makes a four
  }
  stones_[p] = 0;
  // Two real threes forbid the square. Otherwise the unreal ones now count as CLOSED_THREE and the
  // class is looked up again: with two threes of which one is real, the table sees one three and
  // one closed three. The flag is masked off because the question is answered.
  if (real >= 2) return CLASS_FORBIDDEN;
  return table[code_index(codes[0], codes[1], codes[2], codes[3])] & ~kNeedsRealThreeTest;
}

void Board::recheck_watched(BoardState& st) {
  // A square with two threes can change its class through stones beyond its own lines (around
  // the straight-four points the test walks through), so every watched square is settled again.
  std::uint32_t settled[kMaxBoardSize] = {};
  // put_stone has just computed the classes of these squares, so they are skipped; this also keeps
  // a square from entering the changed list a second time.
  for (std::uint32_t i = 0; i < st.changed_count; ++i) settled[point_y(st.changed[i])] |= 1u << point_x(st.changed[i]);
  const int shift = forbidden_color_ == kColor1 ? 0 : 8;
  for (int y = 0; y < height_; ++y) {
    for (std::uint32_t bits = watch_rows_[y] & ~settled[y]; bits != 0; bits &= bits - 1) {
      const Point p = make_point(std::countr_zero(bits), y);
      const std::uint16_t old_word = classes_[p];
      const std::uint16_t new_word =
          static_cast<std::uint16_t>((old_word & ~(0xff << shift)) | black_class_at(p) << shift);
      // A new class is written only if the old word can be saved with it, since undo_move restores
      // from this list. When the list is full the square keeps its old class.
      if (new_word == old_word || st.changed_count == kMaxChangedSquares) continue;
      st.changed[st.changed_count] = p;
      st.saved_class[st.changed_count] = old_word;
      ++st.changed_count;
      classes_[p] = new_word;
      count_class(st, old_word, new_word);
    }
  }
}

// Works out the watch bits again from the entries instead of saving them. It must run after
// undo_move has put the entries back. The class words cannot serve here, because a settled class
// no longer carries the flag.
void Board::rewatch(const BoardState& st) {
  const std::uint8_t* table = forbidden_color_ == kColor1 ? class_table1_ : class_table2_;
  for (std::uint32_t i = 0; i < st.changed_count; ++i) {
    const Point p = st.changed[i];
    const PatternEntry* e = &entries_[p * kDirectionCount];
    const int cls = forbidden_color_ == kColor1
                        ? table[code_index(e[0].code1, e[1].code1, e[2].code1, e[3].code1)]
                        : table[code_index(e[0].code2, e[1].code2, e[2].code2, e[3].code2)];
    const std::uint32_t bit = 1u << point_x(p);
    if (cls & kNeedsRealThreeTest) watch_rows_[point_y(p)] |= bit;
    else watch_rows_[point_y(p)] &= ~bit;
  }
}

Key Board::setting_key() const {
  // The same stones under another rule (or under renju with the other colour black), or read by
  // the other evaluation, are another position: keys that differ keep the transposition table
  // from mixing their scores and stored evaluations. Freestyle's empty board under the classic
  // evaluation keeps key 0.
  constexpr Key kStandardKey = 0x3c6ef372fe94f82bULL;
  constexpr Key kRenjuKey[3] = {0, 0xa54ff53a5f1d36f1ULL, 0x510e527fade682d1ULL};
  constexpr Key kLearnedKey = 0x9b05688c2b3e6c1fULL;
  const Key evaluation = evaluation_ == Evaluation::learned ? kLearnedKey : 0;
  switch (rule_) {
    case Rule::standard: return kStandardKey ^ evaluation;
    case Rule::renju: return kRenjuKey[black_] ^ evaluation;
    default: return evaluation;
  }
}

// Null and zero results steer the rest of the class: no wide_ means the compact tables, no
// forbidden_color_ means no real-three test, and no learned tables means no combo sums. It changes
// pointers only, so the caller has to reset or rebuild afterwards.
void Board::select_tables() {
  wide_ = nullptr;
  forbidden_color_ = 0;
  class_table1_ = class_table;
  class_table2_ = class_table;
  learned1_ = nullptr;
  learned2_ = nullptr;
  if (evaluation_ == Evaluation::learned) {
    learned1_ = &learned_tables(learned_set_of(rule_, kColor1, black_));
    learned2_ = &learned_tables(learned_set_of(rule_, kColor2, black_));
  }
  if (rule_ == Rule::freestyle) return;
  wide_ = &wide_pattern_tables(five_rule_of(rule_, kColor1, black_), five_rule_of(rule_, kColor2, black_));
  if (rule_ != Rule::renju) return;
  forbidden_color_ = black_;
  (black_ == kColor1 ? class_table1_ : class_table2_) = renju_black_class_table;
}

// Replays the history under the current tables. The moves and the fields that reset() or make_move
// overwrite are saved first. The first state's area goes back before the replay because it may
// hold squares that no stone stamped, and each make_move carries it upwards.
void Board::rebuild() {
  Move moves[kHistorySize];
  const std::uint64_t plies = ply_;
  std::copy(history_, history_ + plies, moves);
  std::uint32_t area[kAreaRows];
  std::memcpy(area, states_[0].area, sizeof area);
  const std::uint8_t side = side_to_move_;
  const Move first = first_color;
  const std::uint64_t first_ply = first_color_ply;
  reset();
  std::memcpy(states_[0].area, area, sizeof area);
  for (std::uint64_t i = 0; i < plies; ++i) make_move(moves[i]);
  side_to_move_ = side;
  first_color = first;
  first_color_ply = first_ply;
}

void Board::set_rule(Rule rule) {
  if (rule == rule_) return;
  rule_ = rule;
  select_tables();
  rebuild();
}

void Board::set_evaluation(Evaluation evaluation) {
  if (evaluation == evaluation_) return;
  evaluation_ = evaluation;
  reload_tables();
}

void Board::reload_tables() {
  select_tables();
  rebuild();
}

void Board::settle_black() {
  if (rule_ != Rule::renju) return;
  int count[3] = {0, 0, 0};
  for (Move m : history()) ++count[move_color(m)];
  set_black(count[kColor1] > count[kColor2]   ? kColor1
            : count[kColor2] > count[kColor1] ? kColor2
                                              : color_to_move());
}

void Board::set_black(Color black) {
  if (black == black_) return;
  black_ = black;
  // Outside renju the colour is only stored; a later set_rule passes it to select_tables.
  if (rule_ != Rule::renju) return;
  select_tables();
  rebuild();
}

void Board::count_class(BoardState& st, std::uint16_t old_word, std::uint16_t new_word) const {
  // No test for an unchanged word: the four updates then cancel, and whether a word changed is
  // too irregular for the branch predictor (about 4% of BENCH time).
  --st.class_count1[old_word & 0xff];
  ++st.class_count1[new_word & 0xff];
  --st.class_count2[old_word >> 8];
  ++st.class_count2[new_word >> 8];
}

// Every square adds one to each colour's counts, so each array sums to the number of squares, 225
// on 15x15. count_class keeps that sum by moving a square from one class to another.
void Board::recompute_classes() {
  BoardState& st = *current_;
  std::fill(std::begin(st.class_count1), std::end(st.class_count1), std::uint16_t{0});
  std::fill(std::begin(st.class_count2), std::end(st.class_count2), std::uint16_t{0});
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      const Point p = make_point(x, y);
      const std::uint16_t word = wide_ != nullptr ? compute_wide_class_word(p) : compute_class_word(p);
      classes_[p] = word;
      ++st.class_count1[word & 0xff];
      ++st.class_count2[word >> 8];
    }
  }
  st.threat1 = threatening(st.class_count1);
  st.threat2 = threatening(st.class_count2);
  recompute_combos(st);
}

std::uint32_t Board::combos_at(Point p) const {
  const PatternEntry* e = &entries_[p * kDirectionCount];
  const int c1 = combo_of(e[0].code1, e[1].code1, e[2].code1, e[3].code1);
  const int c2 = combo_of(e[0].code2, e[1].code2, e[2].code2, e[3].code2);
  return static_cast<std::uint32_t>(c1) | static_cast<std::uint32_t>(c2) << 16;
}

// A sign of 1 adds a square's weights and -1 takes them out, so a changed square is corrected by
// removing its old word and adding its new one. The learned tables must be set.
void Board::add_combo_weights(BoardState& st, std::uint32_t word, int sign) const {
  const ComboWeights& w1 = learned1_->combo[combo_of_colour(word, kColor1)];
  const ComboWeights& w2 = learned2_->combo[combo_of_colour(word, kColor2)];
  st.mover_sum[0] += sign * w1.mover;
  st.waiter_sum[0] += sign * w1.waiter;
  st.mover_sum[1] += sign * w2.mover;
  st.waiter_sum[1] += sign * w2.waiter;
}

// The squares whose codes the stone changed are the ones whose class words were recomputed.
void Board::update_combos(BoardState& st) {
  for (std::uint32_t i = 0; i < st.changed_count; ++i) {
    const Point q = st.changed[i];
    const std::uint32_t old_word = combos_[q];
    const std::uint32_t new_word = combos_at(q);
    // Stored under the same index as changed[i], which is how undo_move finds it.
    st.saved_combos[i] = old_word;
    combos_[q] = new_word;
    add_combo_weights(st, old_word, -1);
    add_combo_weights(st, new_word, 1);
  }
}

void Board::recompute_combos(BoardState& st) {
  st.mover_sum[0] = st.mover_sum[1] = st.waiter_sum[0] = st.waiter_sum[1] = 0;
  if (learned1_ == nullptr) return;
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) {
      const Point p = make_point(x, y);
      combos_[p] = combos_at(p);
      add_combo_weights(st, combos_[p], 1);
    }
}

// The key is not copied, and current_ has moved on when this returns, so callers compute the new
// key from the old state beforehand. Only the used part of each candidate list is copied.
void Board::copy_state_forward() {
  const BoardState& from = *current_;
  BoardState& to = *++current_;
  std::memcpy(static_cast<void*>(&to), &from, kStateHeaderBytes);
  copy_list(to.list1, from.list1);
  copy_list(to.list2, from.list2);
}

// Rewrites the class field in bits 27 to 30 of every entry and leaves the other bits alone. Class
// 5 is stored as 5 << 27, and a class must stay below 16 to fit.
void Board::refresh_candidate_classes(CandidateList& list, int class_shift) const {
  constexpr Move kClassField = Move{15} << 27;
  for (std::uint64_t i = 0; i < list.count; ++i) {
    Move& e = list.entries[i];
    e = (e & ~kClassField) | static_cast<Move>((classes_[move_square(e)] >> class_shift) & 0xff) << 27;
  }
}

// Brings the classes in a list up to date on first use, so a node that never asks for a colour's
// list does not pay for it. The stale bit is kept per colour and per state. The refresh reads
// classes_, so a deferred move must be applied first.
const CandidateList& Board::candidates(Color c) const {
  BoardState& st = *current_;
  const std::uint8_t bit = c == kColor1 ? kStaleClasses1 : kStaleClasses2;
  CandidateList& list = c == kColor1 ? st.list1 : st.list2;
  if (st.stale_classes & bit) {
    refresh_candidate_classes(list, c == kColor1 ? 0 : 8);
    st.stale_classes &= static_cast<std::uint8_t>(~bit);
  }
  return list;
}

// Expects the top state to hold the previous state's header and lists already. The stone goes into
// stones_ before any class is computed, because the real-three test reads the stones, and all four
// lines are updated before the first class word is built from entries_.
template <Color C, bool Wide>
void Board::put_stone(Move m) {
  BoardState& st = *current_;
  const Point sq = move_square(m);
  history_[ply_++] = m & kPlayedMoveMask;
  stones_[sq] = static_cast<std::uint32_t>(C) << kColorShift;
  empty_rows_[point_y(sq)] &= ~(1u << point_x(sq));

  const SquareLines& sl = square_lines_[sq];
  Point* changed = st.changed;
  PatternEntry* saved = st.saved_entries;
  std::uint16_t* saved_slot = st.saved_slots;
  // Each line appends the squares it changed and the entries it overwrote. Any other square shares
  // at most one line with sq, so two directions cannot report the same square.
  for (int d = 0; d < kDirectionCount; ++d) {
    if constexpr (Wide)
      changed = lines_[sl.line[d]].place<C>(*wide_, sl.position[d], st.list1, st.list2, st.update_mask[d], changed,
                                            saved, saved_slot, entries_);
    else
      changed = lines_[sl.line[d]].place<C>(compact_tables, sl.position[d], st.list1, st.list2, st.update_mask[d],
                                            changed, saved, saved_slot, entries_);
  }
  st.saved_count = static_cast<std::uint32_t>(saved - st.saved_entries);
  *changed++ = sq;
  st.changed_count = static_cast<std::uint32_t>(changed - st.changed);

  for (std::uint32_t i = 0; i < st.changed_count; ++i) {
    const Point q = st.changed[i];
    const std::uint16_t old_word = classes_[q];
    std::uint16_t new_word;
    if constexpr (Wide) new_word = compute_wide_class_word(q);
    else new_word = compute_class_word(q);
    st.saved_class[i] = old_word;
    classes_[q] = new_word;
    count_class(st, old_word, new_word);
  }
  if constexpr (Wide)
    if (forbidden_color_ != 0) recheck_watched(st);
  if (learned1_ != nullptr) update_combos(st);

  // Scores only the new stone, from the entries its own square has after the placement, added for
  // colour 1 and subtracted for colour 2. Pattern values 1, 2, 0 and 3 with a position value of 4
  // give 4 + 7 * 6 = 46.
  const PatternEntry* e = &entries_[sq * kDirectionCount];
  if constexpr (C == kColor1) {
    st.eval += position_value_[sq] + kStoneValueWeight * (e[0].value1 + e[1].value1 + e[2].value1 + e[3].value1);
  } else {
    st.eval -= position_value_[sq] + kStoneValueWeight * (e[0].value2 + e[1].value2 + e[2].value2 + e[3].value2);
  }

  st.threat1 = threatening(st.class_count1);
  st.threat2 = threatening(st.class_count2);
  st.stale_classes = kStaleClasses1 | kStaleClasses2;

  // The area is stored three rows and three columns off, so a stone on the edge needs no negative
  // shift. For a stone at (7, 7), r = 3 marks row 10 with bits 7-9 and 11-13, which are columns
  // 4-6 and 8-10 of board row 7.
  const int x = point_x(sq);
  const int y = point_y(sq);
  for (int r = 0; r < 7; ++r) st.area[y + r] |= kAreaStamp[r] << x;
  // undo_move takes a non-zero pending move to mean that no stone was placed, so it is cleared
  // once the stone is down.
  st.pending_move = 0;
}

template void Board::put_stone<kColor1, false>(Move);
template void Board::put_stone<kColor2, false>(Move);
template void Board::put_stone<kColor1, true>(Move);
template void Board::put_stone<kColor2, true>(Move);

void Board::make_move(Move m) {
  ++nodes_;
  const Key key = current_->key ^ zobrist_of(m);
  copy_state_forward();
  current_->key = key;
  if (wide_ != nullptr) put_stone<true>(m);
  else put_stone<false>(m);
  // Set from the stone's colour, not toggled, so stones may be placed in any colour order, as
  // load_text and replay_saved do.
  side_to_move_ = move_color(m) == kColor1 ? 0 : 1;
}

void Board::undo_move(Move /*m*/) {
  BoardState& st = *current_;
  if (st.pending_move != 0) {  // a deferred move that was never placed
    side_to_move_ ^= 1;
    --current_;
    return;
  }
  if (ply_ == 0) return;
  side_to_move_ ^= 1;
  // The last stone placed is the one taken back: the board stays consistent whatever the caller
  // passes.
  const Point sq = move_square(history_[--ply_]);
  stones_[sq] = 0;
  empty_rows_[point_y(sq)] |= 1u << point_x(sq);
  const SquareLines& sl = square_lines_[sq];
  for (int d = 0; d < kDirectionCount; ++d) lines_[sl.line[d]].take(sl.position[d]);
  // Each slot was saved once, so the order of restoring does not matter.
  for (std::uint32_t i = 0; i < st.saved_count; ++i) entries_[st.saved_slots[i]] = st.saved_entries[i];
  // Going back to front leaves the earliest saved word in place should a square be listed twice.
  for (std::uint32_t i = st.changed_count; i-- > 0;) classes_[st.changed[i]] = st.saved_class[i];
  if (learned1_ != nullptr)
    for (std::uint32_t i = st.changed_count; i-- > 0;) combos_[st.changed[i]] = st.saved_combos[i];
  if (forbidden_color_ != 0) rewatch(st);
  --current_;
}

// Passes the turn: the stones stay and only the side and the key change. It needs undo_null_move
// as its partner, since undo_move would take the last stone off the board.
void Board::make_null_move() {
  const Key key = current_->key ^ kSideKey;
  copy_state_forward();
  current_->key = key;
  current_->pending_move = 0;
  current_->changed_count = 0;
  side_to_move_ ^= 1;
}

void Board::undo_null_move() {
  --current_;
  side_to_move_ ^= 1;
}

// Makes the key after the move available without the cost of placing the stone. Until
// apply_deferred_move runs, the rest of the new state is left over from earlier use and the stones
// are still those of the parent. undo_move handles either case.
void Board::push_deferred_move(Move m) {
  ++nodes_;
  BoardState& next = current_[1];
  next.key = current_->key ^ zobrist_of(m);
  next.pending_move = m;
  ++current_;
  side_to_move_ ^= 1;
}

void Board::apply_deferred_move() {
  BoardState& st = *current_;
  const Move m = st.pending_move;
  // put_stone clears the pending move, so a second call does nothing.
  if ((m & kPlayedMoveMask) == 0) return;
  const BoardState& from = current_[-1];
  // The header copy stops short of the key, so the key set by push_deferred_move survives.
  std::memcpy(static_cast<void*>(&st), &from, kStateHeaderBytes);
  copy_list(st.list1, from.list1);
  copy_list(st.list2, from.list2);
  if (wide_ != nullptr) put_stone<true>(m);
  else put_stone<false>(m);
}

void Board::copy_history_from(const Board& src, EvalOffsetSource link) {
  if (src.rule_ != rule_ || src.black_ != black_ || src.evaluation_ != evaluation_) {
    rule_ = src.rule_;
    black_ = src.black_;
    evaluation_ = src.evaluation_;
    select_tables();
  }
  if (src.height_ != height_ || src.width_ != width_) init(src.height_, src.width_);
  else reset();
  first_color = src.first_color;
  // The time budget gives the first moves after the engine learned its colour more time.
  first_color_ply = src.first_color_ply;
  // Taken from the source's current state, so squares added by add_bounding_box_area come along;
  // replaying the stones alone would lose them.
  std::memcpy(states_[0].area, src.current_->area, sizeof states_[0].area);
  for (Move m : src.history()) make_move(m);
  gui_mode = src.gui_mode;
  side_to_move_ = src.side_to_move_;
  link_ = link;
  // The incremental score restarts here and afterwards counts only stones placed after the copy.
  current_->eval = 0;
  if (side_to_move_ == 0) current_->key ^= kSideKey;
}

void Board::save_stones() { std::memcpy(saved_stones_, stones_, sizeof stones_); }

// Puts the stones kept by save_stones back in scan order, so the history no longer shows the order
// of play. With swap each stone changes colour.
void Board::replay_saved(bool swap) {
  const std::uint8_t side = side_to_move_;
  if (swap && rule_ == Rule::renju) {
    // Black's stones change colour with everything else.
    black_ = other_color(black_);
    select_tables();
  }
  reset();
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      const Point p = make_point(x, y);
      const std::uint32_t s = saved_stones_[p];
      if (s == 0) continue;
      const Color c = static_cast<Color>(s >> kColorShift);
      make_move(move_of(p, swap ? other_color(c) : c));
    }
  }
  // The opposite of the side to move before the call, whatever colour the scan placed last.
  side_to_move_ = side ^ 1;
}

std::vector<Move> Board::load_text(std::string_view text, Move first) {
  int n = 0;
  // Finds the board size from the text length at two characters a cell: 450 gives 15 and 800 gives
  // 20. A length that fits no size leaves a board without squares and returns no marks.
  for (int size = kMinBoardSize; size <= kMaxBoardSize; ++size)
    if (text.size() == static_cast<std::size_t>(2 * size * size)) n = size;
  // The rule, black's colour and the evaluation survive init, so one board can load text after
  // text under the same settings.
  init(n, n);
  std::vector<Move> marked;
  if (n == 0) return marked;
  first_color = first;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      const Point p = make_point(j, i);
      // Here x picks the text row and y the column: on a 20x20 board the mark of (2, 5) is at 2 *
      // (5 + 40) + 1 = 91. The '!' and '?' squares are returned to the caller and stay empty.
      switch (text[2 * (i + n * j) + 1]) {
        case 'X': make_move(move_of(p, kColor1)); break;
        case 'O': make_move(move_of(p, kColor2)); break;
        case '!': marked.push_back(move_of(p, kColor1)); break;
        case '?': marked.push_back(move_of(p, kColor2)); break;
        default: break;
      }
    }
  }
  side_to_move_ = 1;
  current_->eval = 0;
  return marked;
}

void Board::add_bounding_box_area() {
  if (ply_ == 0) return;
  // Borrows the slot after the last move so that the box also spans the centre. ply_ is not
  // raised, so the entry never counts as played, but history_ must have a free slot.
  history_[ply_] = move_of(make_point(width_ / 2, height_ / 2), kColor1);
  int min_x = kMaxBoardSize, min_y = kMaxBoardSize, max_x = 0, max_y = 0;
  for (std::uint64_t i = 0; i <= ply_; ++i) {
    const Point p = move_square(history_[i]);
    min_x = std::min(min_x, point_x(p));
    max_x = std::max(max_x, point_x(p));
    min_y = std::min(min_y, point_y(p));
    max_y = std::max(max_y, point_y(p));
  }
  // Sets one bit for each column of the box. With a single stone at (3, 4) on 15x15 the box
  // reaches the centre (7, 7), so rows 4 to 7 get five bits, 31 << (3 + kAreaOffset).
  const std::uint32_t row_bits = ((1u << (max_x - min_x + 1)) - 1) << (min_x + kAreaOffset);
  for (int y = min_y; y <= max_y; ++y) current_->area[y + kAreaOffset] |= row_bits;
}

}  // namespace korvel

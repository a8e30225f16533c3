#pragma once

// The position record: stones, the line strings with their pattern entries, per-square threat
// classes, and a stack of per-ply states so that a move is taken back by popping a record.

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "board/candidate_list.h"
#include "board/learned_evaluation.h"
#include "board/line.h"
#include "board/pattern_table.h"
#include "board/rule.h"
#include "board/types.h"
#include "platform/system_object.h"

namespace korvel {

inline constexpr int kMaxStones = kMaxBoardSize * kMaxBoardSize;
// The search never goes deeper than this many plies below its root.
inline constexpr int kMaxSearchPly = 128;
// States in use above state 0: one per stone on the board (game moves, search moves and the
// moves the win check tries are all stones, at most 400 together), plus one per null move or
// still-pending deferred move on the search path (at most one per search ply). One spare.
inline constexpr int kStateCount = 1 + kMaxStones + kMaxSearchPly + 1;
inline constexpr int kAreaRows = 26;
inline constexpr int kAreaOffset = 3;
// Entries refreshed by one stone: the centre and at most eight neighbours in each of four lines
// (six under freestyle); under renju, room beyond them for the double-three squares elsewhere
// whose class the stone settles.
inline constexpr int kMaxSavedEntries = kDirectionCount * 9;
inline constexpr int kMaxChangedSquares = 64;
inline constexpr int kClassCountSize = 11;
inline constexpr int kHistorySize = 640;
inline constexpr int kMaxLines = 24 + 24 + 47 + 47;

// Where an evaluation offset comes from: the search thread that owns a board hands a pointer to
// its 32-bit offset to Board::copy_history_from. Null means no offset.
using EvalOffsetSource = const std::int32_t*;

inline constexpr std::uint8_t kStaleClasses1 = 1;
inline constexpr std::uint8_t kStaleClasses2 = 2;

// One record per ply.
struct alignas(64) BoardState {
  // Copied from the previous state by a make: area through update_mask.
  std::uint32_t area[kAreaRows];  // bit x+3 of row y+3: square (x, y) lies near a stone
  std::uint16_t class_count1[kClassCountSize];
  std::uint16_t class_count2[kClassCountSize];
  std::int32_t eval;  // incremental evaluation, colour 1 positive
  // The learned evaluation's sums over every square of each colour's combination weights, as
  // the side to move (mover_sum) and as the side that waits (waiter_sum); index colour - 1.
  // Kept only while the learned evaluation is in force.
  std::int32_t mover_sum[2];
  std::int32_t waiter_sum[2];
  std::uint8_t threat1;
  std::uint8_t threat2;
  // Set by a make, one bit per colour (kStaleClasses1, kStaleClasses2): the threat-class fields
  // of that colour's candidate entries are not yet brought up to date. Board::candidates
  // refreshes them at the first read.
  std::uint8_t stale_classes;
  std::uint16_t update_mask[kDirectionCount];
  // Written by the make itself.
  Key key;
  Move pending_move;  // pushed by push_deferred_move and not yet placed; 0 otherwise
  std::uint32_t changed_count;
  Point changed[kMaxChangedSquares];                // squares whose class words were recomputed
  std::uint16_t saved_class[kMaxChangedSquares];    // their class words before
  std::uint32_t saved_combos[kMaxChangedSquares];   // and their combination words (learned evaluation)
  std::uint32_t saved_count;
  PatternEntry saved_entries[kMaxSavedEntries];     // entries the stone overwrote
  std::uint16_t saved_slots[kMaxSavedEntries];      // and their indices in the entry table
  // Read through Board::candidates, which keeps the entries' class fields current.
  CandidateList list1;
  CandidateList list2;
};

// Square, direction -> the line through it and the square's position on that line.
struct SquareLines {
  std::uint16_t line[kDirectionCount];
  std::uint8_t position[kDirectionCount];
};

class alignas(64) Board {
 public:
  // A Board is large (several MiB): it lives on the heap, 64-byte aligned, never on a stack.
  static std::unique_ptr<Board> create(int height, int width);
  // The same in a block of its own from the system: a search thread's board, given back whole
  // when the thread goes.
  static platform::SystemPtr<Board> create_outside_heap(int height, int width);

  Board(const Board&) = delete;
  Board& operator=(const Board&) = delete;

  // Sets the size (5..20 each way) and starts a new game.
  void init(int height, int width);
  // A new game on the same size.
  void reset();

  void make_move(Move m);
  void undo_move(Move m);
  void make_null_move();
  void undo_null_move();
  // A make in two halves: the key and side to move now, the stone at apply_deferred_move.
  void push_deferred_move(Move m);
  void apply_deferred_move();
  // Resets (re-initialising when the size differs) and replays src's history.
  void copy_history_from(const Board& src, EvalOffsetSource link);
  void save_stones();
  void replay_saved(bool swap);
  // Sets up an n x n board from a picture of 2n^2 characters; returns the marked squares. A
  // length that fits no size leaves a board of size 0 (to be initialised before any use).
  std::vector<Move> load_text(std::string_view text, Move first_color);
  void add_bounding_box_area();

  // Rebuilds every class word and both class-count arrays of the current state.
  void recompute_classes();

  // The rule the board reads its lines under. Setting another rebuilds the position from its
  // stones; a new game keeps the rule.
  void set_rule(Rule rule);
  Rule rule() const { return rule_; }
  // Under renju, black is the side with more stones, or the side to move when both have as many
  // (the first player in any game played from the start); this settles which colour that is and
  // rebuilds the position when it changed. Nothing to do under the other rules.
  void settle_black();
  // Takes `black` as black under renju (rebuilding when that changes), whatever the counts say.
  void set_black(Color black);
  // The static evaluation in force. Setting the other rebuilds the position; a new game keeps it.
  void set_evaluation(Evaluation evaluation);
  // Selects the tables again and rebuilds the position: for the tools that install other learned
  // tables between moves (the pointers stay, the contents and the sums kept from them do not).
  void reload_tables();
  Evaluation evaluation() const { return evaluation_; }
  // The learned tables a colour reads (null under the classic evaluation).
  const LearnedTables* learned_tables_of(Color c) const { return c == kColor1 ? learned1_ : learned2_; }
  // A square's pattern combinations, colour 1's in the low half and colour 2's in the high half
  // (current only under the learned evaluation); combos_at reads them from the codes under
  // either evaluation.
  std::uint32_t combo_word(Point p) const { return combos_[p]; }
  std::uint32_t combos_at(Point p) const;
  static int combo_of_colour(std::uint32_t word, Color c) { return static_cast<int>(c == kColor1 ? word & 0xffff : word >> 16); }
  // The learned move-ordering weight of a move (0 under the classic evaluation).
  std::int32_t order_weight(Move m) const {
    if (learned1_ == nullptr) return 0;
    const std::uint32_t word = combos_[move_square(m)];
    const Color own = move_color(m);
    return learned_tables_of(own)->combo[combo_of_colour(word, own)].order +
           learned_tables_of(other_color(own))->combo[combo_of_colour(word, other_color(own))].block;
  }

  // The colour whose forbidden points carry CLASS_FORBIDDEN (black under renju), or 0.
  Color forbidden_color() const { return forbidden_color_; }
  // Whether a move is forbidden for its colour.
  bool forbidden(Move m) const {
    return forbidden_color_ != 0 && move_color(m) == forbidden_color_ && class_of_color(move_square(m), forbidden_color_) == 1;
  }
  int class_of_color(Point p, Color c) const { return c == kColor1 ? class1(p) : class2(p); }

  // Signed ply count for the side to move: r > 0 it wins in r plies, r < 0 it loses in -r, 0
  // nothing decided. May play and take back forced replies; the board is unchanged afterwards.
  int win_check();
  // True when the opponent's threats dominate the side to move's.
  bool must_defend() const;
  // Static score for the side to move.
  Value evaluate() const;
  // The win check's Value when it decides the game, the static score otherwise.
  Value evaluate_with_wins();

  // Read access.
  int height() const { return height_; }
  int width() const { return width_; }
  bool on_board(Point p) const { return point_x(p) < width_ && point_y(p) < height_; }
  int side_to_move() const { return side_to_move_; }  // 1: colour 1 to move, 0: colour 2
  Color color_to_move() const { return side_to_move_ ? kColor1 : kColor2; }
  int ply() const { return static_cast<int>(ply_); }
  bool full() const { return ply_ == static_cast<std::uint64_t>(height_ * width_); }
  Key key() const { return current_->key; }
  std::uint64_t nodes() const { return nodes_; }
  // Sets the count back to an earlier reading: trial moves outside the search (the root list's
  // filter) are no search nodes.
  void restore_nodes(std::uint64_t count) { nodes_ = count; }
  std::uint32_t stone(Point p) const { return stones_[p]; }  // 0, 0x400 or 0x800
  std::uint16_t class_word(Point p) const { return classes_[p]; }
  int class1(Point p) const { return classes_[p] & 0xff; }
  int class2(Point p) const { return classes_[p] >> 8; }
  const BoardState& state() const { return *current_; }
  // A colour's candidate list with every entry's threat class current. A make leaves the class
  // fields stale and the first read refreshes them: most positions a search creates never have
  // their lists read, so the refresh is paid only where it is used. The refresh only writes the
  // current state's copy of the lists, hence a const read.
  const CandidateList& candidates(Color c) const;
  int state_index() const { return static_cast<int>(current_ - states_); }
  std::span<const Move> history() const { return {history_, static_cast<std::size_t>(ply_)}; }
  std::uint32_t empty_row(int y) const { return empty_rows_[y]; }
  bool in_area(Point p) const { return current_->area[point_y(p) + kAreaOffset] >> (point_x(p) + kAreaOffset) & 1; }
  const PatternEntry& entry(Point p, int direction) const { return entries_[p * kDirectionCount + direction]; }
  const SquareLines& square_lines(Point p) const { return square_lines_[p]; }
  const Line& line(int index) const { return lines_[index]; }
  int line_count() const { return kMaxLines; }
  std::int32_t position_value(Point p) const { return position_value_[p]; }
  EvalOffsetSource link() const { return link_; }

  // Settings the protocol owns.
  void set_side_to_move(int side) { side_to_move_ = static_cast<std::uint8_t>(side != 0); }
  void flip_side_to_move() { side_to_move_ ^= 1; }
  Move best_move = 0;              // the move the last search on this board chose
  Move first_color = kColorBits1;  // colour bits of the player who moved first in the game
  std::uint64_t first_color_ply = 0;
  int gui_mode = 0;

 private:
  Board() = default;

  void configure_geometry();
  void copy_state_forward();
  void select_tables();
  Key setting_key() const;
  void rebuild();
  template <Color C, bool Wide>
  void put_stone(Move m);
  template <bool Wide>
  void put_stone(Move m) {
    if (move_color(m) == kColor1) put_stone<kColor1, Wide>(m);
    else put_stone<kColor2, Wide>(m);
  }
  template <Color Us>
  int win_check_as();
  template <Color Us>
  bool must_defend_as() const;
  // Copies the current class (the byte at class_shift of each square's class word) into every
  // entry of `list`.
  void refresh_candidate_classes(CandidateList& list, int class_shift) const;
  void count_class(BoardState& st, std::uint16_t old_word, std::uint16_t new_word) const;
  std::uint16_t compute_class_word(Point p) const;
  // The class word under the exact rules, black's class under renju settled by the real-three
  // test; records in the watch set whether black's codes there show two threes.
  std::uint16_t compute_wide_class_word(Point p);
  // Renju: black's class on the empty square p read from the stones, the real-three test
  // included (it places stones on a scratch basis and recurses through straight-four points).
  int black_class_at(Point p);
  std::uint32_t window_from_stones(Point p, int direction) const;
  void add_combo_weights(BoardState& st, std::uint32_t word, int sign) const;
  void update_combos(BoardState& st);
  void recompute_combos(BoardState& st);
  void recheck_watched(BoardState& st);
  void rewatch(const BoardState& st);
  BoardState states_[kStateCount];
  std::uint64_t ply_;
  int height_;
  int width_;
  std::uint64_t nodes_;
  EvalOffsetSource link_;
  BoardState* current_;
  std::uint8_t side_to_move_;
  std::uint32_t stones_[kSquareSlots];
  PatternEntry entries_[kSquareSlots * kDirectionCount];
  SquareLines square_lines_[kSquareSlots];
  std::uint32_t empty_rows_[32];
  std::uint16_t classes_[kSquareSlots];
  Move history_[kHistorySize];
  // Rows (direction 1, one per y), columns (direction 0, one per x), anti-diagonals (direction 2,
  // one per x+y) and diagonals (direction 3, one per (width-1-x)+y), in that order.
  Line lines_[kMaxLines];
  std::int32_t position_value_[kSquareSlots];
  std::uint32_t saved_stones_[kSquareSlots];
  Rule rule_ = Rule::freestyle;
  Evaluation evaluation_ = Evaluation::classic;
  const LearnedTables* learned1_ = nullptr;  // both null under the classic evaluation
  const LearnedTables* learned2_ = nullptr;
  std::uint32_t combos_[kSquareSlots];
  Color black_ = kColor1;          // under renju: the colour taken as black
  Color forbidden_color_ = 0;
  const WidePatternTables* wide_ = nullptr;  // null: the freestyle tables
  const std::uint8_t* class_table1_ = nullptr;
  const std::uint8_t* class_table2_ = nullptr;
  // Renju: empty squares where black's codes show two threes, whose class the real-three test
  // decides; bit x of row y.
  std::uint32_t watch_rows_[kMaxBoardSize];
};

// Fills `values` (indexed by Point) with the positional weight of each square of a height x width
// board (squares off the board get 0) and returns the mean that was subtracted.
std::int32_t compute_position_values(int height, int width, std::int32_t* values);
// Of the eight rays from (x, y), those with one square behind and four ahead on the board.
int ray_count(int height, int width, int x, int y);

}  // namespace korvel

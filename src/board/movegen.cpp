/*
 * Turns the board's threat-class counts, candidate lists and area bits into moves for the side to
 * move, written to a buffer the caller provides. The public generators pick a colour and run a
 * template that views both players through a Side. Area moves scan the empty squares near play,
 * while attacks and threat moves go through the classes in a fixed order of urgency and stop at
 * the first stage that settles the matter. Entries from the opponent's list are re-coloured, which
 * turns their threat squares into our blocking moves. The board is read as it stands, so it must
 * not change during a call.
 */
#include "board/movegen.h"

#include <bit>

#include "board/class_table.h"

namespace korvel {

namespace {

constexpr int kRelationCentreBit = 5;
constexpr int kWalkLength = 4;

// Nothing checks the end of the buffer; the caller has to provide room for the generator's
// maximum.
ScoredMove* emit(ScoredMove* out, Move m) {
  out->move = m;
  return out + 1;
}

// The list, counts and flag of one colour in the current state. The list is fetched when first
// read: most generator stages decide from the counts alone, and fetching a list brings its
// entries' classes up to date.
struct Side {
  const Board& board;
  Color color;
  // Borrowed from the board's current state, so a Side is good for use only while that state
  // stands.
  const std::uint16_t* count;
  bool threat;

  const CandidateList& list() const { return board.candidates(color); }
};

Side side_of(const Board& b, Color c) {
  const BoardState& st = b.state();
  if (c == kColor1) return {b, kColor1, st.class_count1, st.threat1 != 0};
  return {b, kColor2, st.class_count2, st.threat2 != 0};
}

int class_for(const Board& b, Point p, Color c) { return c == kColor1 ? b.class1(p) : b.class2(p); }

// Reads the pattern entry directly, so it also answers for squares that have no entry in a
// candidate list.
int level_code_for(const Board& b, Point p, int direction, Color c) {
  const PatternEntry& e = b.entry(p, direction);
  return (c == kColor1 ? e.word1 : e.word2) >> kLevelShift;
}

// Calls f(p) for every empty square of the candidate area, rows then columns ascending.
template <typename F>
void for_each_area_square(const Board& b, F&& f) {
  for (int y = 0; y < b.height(); ++y) {
    // Area rows carry a margin of kAreaOffset on both axes; the shift brings column 0 to bit 0,
    // and the empty row masks out occupied squares.
    std::uint32_t bits = (b.state().area[y + kAreaOffset] >> kAreaOffset) & b.empty_row(y);
    for (; bits != 0; bits &= bits - 1) f(make_point(std::countr_zero(bits), y));
  }
}

Point centre_of(const Board& b) { return make_point(b.width() / 2, b.height() / 2); }

// The squares of an entry's relation mask that lie on the board.
template <typename F>
void for_each_mask_square(const Board& b, Move e, F&& f) {
  for (unsigned mask = move_relation_mask(e); mask != 0; mask &= mask - 1) {
    // Computed as a signed int so that a step below square 0 shows as negative and is rejected
    // before the cast to Point. Bit 3, for example, lies two steps back.
    const int q = static_cast<int>(move_square(e)) +
                  (std::countr_zero(mask) - kRelationCentreBit) * kDirectionStep[move_direction(e)];
    if (q >= 0 && b.on_board(static_cast<Point>(q))) f(static_cast<Point>(q));
  }
}

// A square can have one entry per direction, so the scan goes on past an entry that accept
// refuses.
bool has_entry_on(const CandidateList& list, Point q, bool (*accept)(Move)) {
  for (Move t : list)
    if (move_square(t) == q && accept(t)) return true;
  return false;
}

bool not_a_three(Move e) { return move_level(e) != kLevelThree; }

// Entries of `from` whose class is `cls` (and level, when given), re-coloured to `us`; with
// `expand` each is followed by its mask squares.
ScoredMove* emit_class(const CandidateList& from, int cls, int level, Color us, bool expand, ScoredMove* out) {
  for (Move e : from) {
    if (move_threat_class(e) != cls || (level != 0 && move_level(e) != level)) continue;
    // The re-coloured entry keeps its relation mask and direction, which expand_mask reads next.
    const Move m = with_color(e, us);
    out = emit(out, m);
    if (expand) out = expand_mask(m, out);
  }
  return out;
}

// Emits bare square-and-colour moves without class or mask. A square listed in two directions
// comes out twice.
ScoredMove* emit_plain(const CandidateList& from, Color us, bool skip_threes, ScoredMove* out) {
  for (Move e : from)
    if (!skip_threes || not_a_three(e)) out = emit(out, move_of(move_square(e), us));
  return out;
}

template <Color Us>
ScoredMove* area_moves(const Board& b, ScoredMove* out) {
  if (b.ply() == 0) return emit(out, move_of(centre_of(b), Us));
  for_each_area_square(b, [&](Point p) {
    // Tests the mover's class alone: a square of class 3 or more for the mover is skipped,
    // whatever the opponent has there.
    if (class_for(b, p, Us) <= CLASS_THREE_PLUS) out = emit(out, move_of(p, Us));
  });
  return out;
}

template <Color Us>
ScoredMove* attacks(const Board& b, ScoredMove* out) {
  const Side us = side_of(b, Us);
  const Side them = side_of(b, other_color(Us));
  // Asking for the five level drops the same square's entries in other directions, where it makes
  // less than a five.
  if (us.count[CLASS_MAKES_FIVE]) return emit_class(us.list(), CLASS_MAKES_FIVE, kLevelFive, Us, false, out);
  if (us.count[CLASS_WIN_FOUR]) return emit_class(us.list(), CLASS_WIN_FOUR, 0, Us, false, out);
  if (us.count[CLASS_FOUR_THREE]) {
    for (Move e : us.list()) {
      if (move_level(e) != kLevelFour || move_threat_class(e) != CLASS_FOUR_THREE) continue;
      // Clean when no square of the four's answer lets them make a five or a four.
      bool clean = true;
      for (unsigned mask = move_relation_mask(e); mask != 0; mask &= mask - 1) {
        const Point q = move_square(e) + static_cast<Point>((std::countr_zero(mask) - kRelationCentreBit) *
                                                            kDirectionStep[move_direction(e)]);
        // A three of theirs on the answering square is tolerated; a four or five there would let
        // their forced reply hit back.
        if (has_entry_on(them.list(), q, not_a_three)) clean = false;
      }
      // One clean four-three is enough to emit all entries of that class, including those that are
      // not clean.
      if (clean) return emit_class(us.list(), CLASS_FOUR_THREE, 0, Us, false, out);
    }
  }
  for (Move e : us.list()) out = emit(out, e);
  return out;
}

// The opponent has four-threes: their fours' squares, our own fives and fours, and around each
// four-three's completion the squares where we would make a three that gains a tempo.
template <Color Us>
ScoredMove* answer_four_threes(const Board& b, const Side& us, const Side& them, ScoredMove* out) {
  constexpr Color kThem = other_color(Us);
  out = emit_class(them.list(), CLASS_FOUR_THREE, 0, Us, true, out);
  auto four_completions = [&](auto&& f) {
    for (Move e : them.list())
      if (move_level(e) == kLevelFour && move_threat_class(e) == CLASS_FOUR_THREE) for_each_mask_square(b, e, f);
  };
  // If we would make a four or five on a square that completes their four, their attack can be met
  // with tempo. The choice is then widened to all our entries and the whole area.
  if (us.threat) {
    bool counter = false;
    four_completions([&](Point q) {
      if (!counter && has_entry_on(us.list(), q, not_a_three)) counter = true;
    });
    if (counter) {
      out = emit_plain(us.list(), Us, false, out);
      if (b.ply() == 0) return emit(out, move_of(centre_of(b), Us));
      for_each_area_square(b, [&](Point p) { out = emit(out, move_of(p, Us)); });
      return out;
    }
  }
  // Without such a counter, our threes are left out here; the walk below adds back the ones near a
  // completion square.
  out = emit_plain(us.list(), Us, true, out);
  four_completions([&](Point t) {
    for (int d = 0; d < kDirectionCount; ++d) {
      for (int sign : {1, -1}) {
        // Each walk ends at the edge or at their stone. Our own stones are passed but still use up
        // a step: with ours at step 1 and theirs at step 3, only step 2 is tested.
        for (int i = 1; i <= kWalkLength; ++i) {
          const int q = static_cast<int>(t) + sign * i * kDirectionStep[d];
          if (q < 0 || !b.on_board(static_cast<Point>(q))) break;
          const std::uint32_t stone = b.stone(static_cast<Point>(q));
          if (stone == static_cast<std::uint32_t>(kThem) << kColorShift) break;
          if (stone != 0) continue;  // our own stone: step over it
          // Only the walk's own direction counts, so a three along another line is not picked up
          // here.
          if (level_code_for(b, static_cast<Point>(q), d, Us) == kLevelThree)
            out = emit(out, move_of(static_cast<Point>(q), Us));
        }
      }
    }
  });
  return out;
}

// One class stage: with exactly one such square its entries come with their mask squares, with
// more each entry alone.
ScoredMove* class_stage(const Side& side, int cls, int level, Color us, ScoredMove* out) {
  // The count is of squares, so a count of 1 may still match several entries, each expanded.
  return emit_class(side.list(), cls, level, us, side.count[cls] == 1, out);
}

// Stages run from most to least urgent, ours before theirs at each class. A stage that emits
// nothing falls through to the next, and an empty result means no stage applied.
template <Color Us>
ScoredMove* threat_moves(const Board& b, ScoredMove* out) {
  const Side us = side_of(b, Us);
  const Side them = side_of(b, other_color(Us));
  ScoredMove* const start = out;

  if (us.count[CLASS_MAKES_FIVE]) {
    for (Move e : us.list())
      if (move_level(e) == kLevelFive && move_threat_class(e) == CLASS_MAKES_FIVE) out = emit(out, with_color(e, Us) | kFiveMark);
    if (out != start) return out;
  }
  // Their five can only be stopped on its own square, so the same squares are emitted in our
  // colour, without mask squares.
  if (them.count[CLASS_MAKES_FIVE]) {
    for (Move e : them.list())
      if (move_level(e) == kLevelFive && move_threat_class(e) == CLASS_MAKES_FIVE) out = emit(out, with_color(e, Us) | kFiveMark);
    if (out != start) return out;
  }
  if (us.count[CLASS_WIN_FOUR]) {
    out = class_stage(us, CLASS_WIN_FOUR, kLevelFour, Us, out);
    if (out != start) return out;
  }
  if (them.count[CLASS_WIN_FOUR]) {
    out = class_stage(them, CLASS_WIN_FOUR, kLevelFour, Us, out);
    // Besides blocking, our own fours and fives are offered, since they force a reply first.
    out = emit_plain(us.list(), Us, true, out);
    if (out != start) return out;
  }
  if (us.count[CLASS_FOUR_THREE]) {
    out = class_stage(us, CLASS_FOUR_THREE, 0, Us, out);
    if (out != start) return out;
  }
  if (them.count[CLASS_FOUR_THREE]) {
    out = answer_four_threes<Us>(b, us, them, out);
    if (out != start) return out;
  }
  if (us.count[CLASS_DOUBLE_THREE]) {
    out = class_stage(us, CLASS_DOUBLE_THREE, 0, Us, out);
    if (out != start) return out;
  }
  // Skipped when our threat flag is set, in which case the result here is empty.
  if (!us.threat && them.count[CLASS_DOUBLE_THREE]) {
    out = emit_class(them.list(), CLASS_DOUBLE_THREE, 0, Us, true, out);
    out = emit_plain(us.list(), Us, false, out);
    for_each_area_square(b, [&](Point p) {
      for (int d = 0; d < kDirectionCount; ++d) {
        if (level_code_for(b, p, d, Us) == kLevelThree) {
          out = emit(out, move_of(p, Us));
          // Leaves the lambda, not the generator, so a square with threes in several directions is
          // emitted once by this scan.
          return;
        }
      }
    });
  }
  return out;
}

}  // namespace

ScoredMove* expand_mask(Move e, ScoredMove* out) {
  const int step = kDirectionStep[move_direction(e)];
  for (unsigned mask = move_relation_mask(e); mask != 0; mask &= mask - 1) {
    // Bits 5 and 6 set give offsets 0 and 1: the entry's own square again, then the next one along
    // the line.
    const int offset = std::countr_zero(mask) - kRelationCentreBit;
    out = emit(out, with_square(e, move_square(e) + static_cast<Point>(offset * step)));
  }
  return out;
}

ScoredMove* generate_area_moves(const Board& board, ScoredMove* out) {
  // A nonzero side to move means colour 1; the colour becomes a template argument from here on.
  return board.side_to_move() ? area_moves<kColor1>(board, out) : area_moves<kColor2>(board, out);
}

ScoredMove* generate_attacks(const Board& board, ScoredMove* out) {
  return board.side_to_move() ? attacks<kColor1>(board, out) : attacks<kColor2>(board, out);
}

ScoredMove* generate_threat_moves(const Board& board, ScoredMove* out) {
  return board.side_to_move() ? threat_moves<kColor1>(board, out) : threat_moves<kColor2>(board, out);
}

}  // namespace korvel

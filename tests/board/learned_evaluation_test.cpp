// The learned evaluation: its incremental sums equal a recomputation from the line codes through
// make/undo walks under every rule, and with the classic weights as its tables it scores every
// position exactly as the classic evaluation does.
#include "board/learned_evaluation.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>
#include <vector>

#include "board/board.h"
#include "board/class_table.h"

namespace korvel {
namespace {

constexpr int kSize = 15;

struct Sums {
  std::int32_t mover[2] = {0, 0};
  std::int32_t waiter[2] = {0, 0};
};

// The sums read square by square from the codes the board shows, without its incremental state.
Sums recomputed_sums(const Board& b) {
  Sums s;
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x) {
      const Point p = make_point(x, y);
      for (Color c : {kColor1, kColor2}) {
        int codes[4];
        for (int d = 0; d < kDirectionCount; ++d) codes[d] = c == kColor1 ? b.entry(p, d).code1 : b.entry(p, d).code2;
        const ComboWeights& w = b.learned_tables_of(c)->combo[combo_of(codes[0], codes[1], codes[2], codes[3])];
        s.mover[c - 1] += w.mover;
        s.waiter[c - 1] += w.waiter;
      }
    }
  return s;
}

void expect_sums_match(const Board& b) {
  const Sums s = recomputed_sums(b);
  for (int c = 0; c < 2; ++c) {
    ASSERT_EQ(b.state().mover_sum[c], s.mover[c]) << "colour " << c + 1;
    ASSERT_EQ(b.state().waiter_sum[c], s.waiter[c]) << "colour " << c + 1;
  }
}

// Random walks in a small square, so that threats crowd together, with moves taken back at once
// and walks unwound; `check` runs after every step.
template <typename Check>
void random_walks(Board& board, std::uint32_t seed, Check check) {
  std::mt19937 rng(seed);
  for (int walk = 0; walk < 8; ++walk) {
    const int area = 6 + walk % 4;
    const int corner = walk % 3 == 0 ? 0 : (kSize - area) / 2;
    std::vector<Move> played;
    Color colour = kColor1;
    for (int step = 0; step < 40; ++step) {
      const Point p = make_point(corner + static_cast<int>(rng() % area), corner + static_cast<int>(rng() % area));
      if (board.stone(p) != 0) continue;
      const Move m = move_of(p, colour);
      board.make_move(m);
      if (rng() % 5 == 0) {
        board.undo_move(m);
      } else {
        played.push_back(m);
        colour = other_color(colour);
      }
      check(board);
    }
    while (!played.empty()) {
      board.undo_move(played.back());
      played.pop_back();
      check(board);
    }
  }
}

struct RuleCase {
  Rule rule;
  Color black;
};
constexpr RuleCase kRules[] = {
    {Rule::freestyle, kColor1}, {Rule::standard, kColor1}, {Rule::renju, kColor1}, {Rule::renju, kColor2}};

// Installs tables of random weights for the life of the object, so that no change of combination
// goes unseen for want of a weight, and puts the compiled ones back.
class RandomTables {
 public:
  explicit RandomTables(std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> weight(-3000, 3000);
    for (int s = 0; s < kLearnedSetCount; ++s) {
      const auto set = static_cast<LearnedSet>(s);
      saved_[s] = learned_tables(set);
      LearnedTables t{};
      for (ComboWeights& w : t.combo)
        w = {static_cast<std::int16_t>(weight(rng)), static_cast<std::int16_t>(weight(rng)), 0, 0};
      t.dense_sixteenths = kDenseScale;
      install_learned_tables(set, t);
    }
  }
  ~RandomTables() {
    for (int s = 0; s < kLearnedSetCount; ++s) install_learned_tables(static_cast<LearnedSet>(s), saved_[s]);
  }

 private:
  LearnedTables saved_[kLearnedSetCount];
};

TEST(LearnedEvaluation, IncrementalSumsMatchARecomputationUnderEveryRule) {
  const RandomTables tables(7);
  for (const RuleCase& c : kRules) {
    SCOPED_TRACE(rule_name(c.rule));
    std::unique_ptr<Board> board = Board::create(kSize, kSize);
    board->set_rule(c.rule);
    board->set_black(c.black);
    board->set_evaluation(Evaluation::learned);
    ASSERT_NO_FATAL_FAILURE(expect_sums_match(*board));
    random_walks(*board, 20270103 + static_cast<int>(c.rule) * 7 + c.black,
                 [](const Board& b) { ASSERT_NO_FATAL_FAILURE(expect_sums_match(b)); });
  }
}

// Tables holding the classic weights make the learned score the classic one, move for move: the
// scale and the sign conventions are the classic evaluation's. (Under renju black's double
// threes are settled beyond the codes, which the combinations do not see, so freestyle and the
// standard rule are compared.)
TEST(LearnedEvaluation, ClassicWeightsGiveTheClassicScore) {
  for (Rule rule : {Rule::freestyle, Rule::standard}) {
    SCOPED_TRACE(rule_name(rule));
    const LearnedSet set = learned_set_of(rule, kColor1, kColor1);
    const LearnedTables compiled = learned_tables(set);
    install_learned_tables(set, classic_tables(rule, false));
    std::unique_ptr<Board> classic = Board::create(kSize, kSize);
    std::unique_ptr<Board> learned = Board::create(kSize, kSize);
    classic->set_rule(rule);
    learned->set_rule(rule);
    learned->set_evaluation(Evaluation::learned);
    int compared = 0;
    random_walks(*learned, 99 + static_cast<int>(rule), [&](const Board& b) {
      classic->reset();
      for (Move m : b.history()) classic->make_move(m);
      classic->set_side_to_move(b.side_to_move());
      ASSERT_EQ(b.evaluate(), classic->evaluate()) << "ply " << b.ply();
      ++compared;
    });
    EXPECT_GT(compared, 100);
    install_learned_tables(set, compiled);
  }
}

// The hash table must not hand one evaluation's scores and stored evaluations to the other: the
// same stones have another key under each, and the classic keys are the ones they always were.
TEST(LearnedEvaluation, EachEvaluationHasItsOwnPositionKeys) {
  std::unique_ptr<Board> board = Board::create(kSize, kSize);
  EXPECT_EQ(board->key(), 0u);
  board->make_move(move_of(make_point(7, 7), kColor1));
  const Key classic = board->key();
  board->set_evaluation(Evaluation::learned);
  EXPECT_NE(board->key(), classic);
  board->set_evaluation(Evaluation::classic);
  EXPECT_EQ(board->key(), classic);
}

// The numbering of combinations is the order of their sorted codes, whatever order the four
// directions show them in.
TEST(LearnedEvaluation, CombinationsIgnoreTheOrderOfDirections) {
  std::set<int> seen;
  for (int combo = 0; combo < kComboCount; ++combo) {
    int codes[4];
    combo_codes(combo, codes);
    EXPECT_EQ(combo_of(codes[0], codes[1], codes[2], codes[3]), combo);
    EXPECT_EQ(combo_of(codes[3], codes[1], codes[0], codes[2]), combo);
    seen.insert(codes[0] | codes[1] << 4 | codes[2] << 8 | codes[3] << 12);
  }
  EXPECT_EQ(static_cast<int>(seen.size()), kComboCount);
}

}  // namespace
}  // namespace korvel

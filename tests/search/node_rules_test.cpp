// The rules of single search nodes, driven directly on a thread of their own: what a node returns
// and what it leaves in the transposition table.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>

#include "board/board.h"
#include "search/search.h"
#include "search/thread.h"
#include "tt/transposition_table.h"

namespace korvel {
namespace {

// A helper thread (not the main one, so no clock is polled); the nodes run on the caller.
struct NodeThread : Thread {
  NodeThread() : Thread(1) {}
  using Thread::prepare_stack;
};

struct Stone {
  int y, x;
  Color color;
};

class NodeRules : public ::testing::Test {
 protected:
  void SetUp() override {
    transposition_table().clear();
    thread_pool().stop = false;
    thread->prepare_stack();
  }

  void set_position(std::initializer_list<Stone> stones, Color to_move) {
    thread->board->init(15, 15);
    for (const Stone& s : stones) thread->board->make_move(move_of(make_point(s.x, s.y), s.color));
    thread->board->set_side_to_move(to_move == kColor1 ? 1 : 0);
  }

  // The stack entry of a node at this ply (the root has ply 1).
  SearchStack* node(int ply) { return &thread->stack[kStackEntriesBelowRoot + ply - 1]; }

  Board& board() { return *thread->board; }

  // The table entry of the current position, or null when there is none.
  const TTEntry* stored() {
    bool found = false;
    const TTEntry* e = transposition_table().probe(board().key(), found);
    return found ? e : nullptr;
  }

  TTEntry* write_entry(Value value, Value eval, Bound bound, int depth8) {
    bool found = false;
    TTEntry* e = transposition_table().probe(board().key(), found);
    e->move = 0;
    e->key32 = static_cast<std::uint32_t>(board().key() >> 32);
    e->value = static_cast<std::int16_t>(value);
    e->eval = static_cast<std::int16_t>(eval);
    e->generation = transposition_table().generation();
    e->bound = bound;
    e->depth8 = static_cast<std::int8_t>(depth8);
    return e;
  }

  std::unique_ptr<NodeThread> thread = std::make_unique<NodeThread>();
};

// No threats anywhere: X to move.
const std::initializer_list<Stone> kQuiet = {{7, 7, 1}, {7, 8, 2}, {8, 8, 1}, {6, 6, 2}};
// X to move holds a four (7,4..7, blocked at 7,3): five in one.
const std::initializer_list<Stone> kFourToMove = {{7, 4, 1}, {7, 5, 1}, {7, 6, 1}, {7, 7, 1}, {7, 3, 2},
                                                  {0, 0, 2}, {14, 14, 2}, {0, 14, 2}};

TEST_F(NodeRules, AThreatWithoutDefenceIsLostAndStoresNothing) {
  set_position(kQuiet, kColor1);
  SearchStack* ss = node(5);
  const Value v = threat_search(*thread, ss, -50, -49, 0);
  EXPECT_EQ(v, 5 - 32000);
  EXPECT_EQ(stored(), nullptr);
}

// Stand pat at a leaf: which result is written, and when nothing is.
TEST_F(NodeRules, StandPatStores) {
  struct Case {
    const char* name;
    bool entry_present;  // a static-eval entry (eval 777, no value, depth field 0) or one kept deep
    int present_depth8;
    Bound present_bound;
    Move previous;     // the move that led to the node
    Value parent_eval;  // the parent's static evaluation, read after a null move
    Value beta;
    int depth;
    bool expect_write;
    Bound bound;
    int depth8;
  };
  const Value kLow = -20000, kHigh = 20000;
  const Case cases[] = {
      {"not found, fails high: lower bound at depth field 0", false, 0, BOUND_NONE, 0, 0, kLow, 0, true, BOUND_LOWER, 0},
      {"not found, fails low: upper bound at depth + 6", false, 0, BOUND_NONE, 0, 0, kHigh, 0, true, BOUND_UPPER, 6},
      {"not found, fails low two plies down", false, 0, BOUND_NONE, 0, 0, kHigh, -2, true, BOUND_UPPER, 4},
      {"after a null move: 352 minus the parent's", false, 0, BOUND_NONE, NULL_MOVE, 100, kHigh, 0, true, BOUND_UPPER, 6},
      {"found, fails high: nothing written", true, 0, BOUND_NONE, 0, 0, kLow, 0, false, BOUND_NONE, 0},
      {"found, fails low: upper bound over the shallow entry", true, 0, BOUND_NONE, 0, 0, kHigh, 0, true, BOUND_UPPER, 6},
      {"found 4 deeper, fails low: kept", true, 10, BOUND_LOWER, 0, 0, kHigh, 0, false, BOUND_NONE, 0},
      {"found 3 deeper, fails low: replaced", true, 9, BOUND_LOWER, 0, 0, kHigh, 0, true, BOUND_UPPER, 6},
  };
  for (const Case& c : cases) {
    transposition_table().clear();
    set_position(kQuiet, kColor1);
    SearchStack* ss = node(5);
    (ss - 1)->current_move = c.previous;
    (ss - 1)->static_eval = c.parent_eval;
    const Value evaluated = board().evaluate();
    Value expected = c.previous == NULL_MOVE ? 352 - c.parent_eval : evaluated;
    ASSERT_NE(evaluated, 352 - 100) << "the fixture must tell the mirror from the evaluator";
    TTEntry before{};
    if (c.entry_present) {
      // A lower-bound value below the evaluation leaves the stand pat at the entry's eval.
      before = *write_entry(c.present_bound == BOUND_NONE ? VALUE_NONE : -15000, 777, c.present_bound, c.present_depth8);
      expected = 777;
    }
    EXPECT_EQ(leaf_eval(*thread, ss, c.beta, c.depth), expected) << c.name;
    const TTEntry* e = stored();
    ASSERT_NE(e, nullptr) << c.name;
    if (!c.expect_write) {
      EXPECT_EQ(std::memcmp(e, &before, sizeof before), 0) << c.name;
      continue;
    }
    EXPECT_EQ(e->bound, c.bound) << c.name;
    EXPECT_EQ(e->depth8, c.depth8) << c.name;
    EXPECT_EQ(e->value, expected) << c.name;
    EXPECT_EQ(e->eval, expected) << c.name;
    EXPECT_EQ(e->move, 0u) << c.name;
  }
}

// A defence is pushed as a deferred move: a child that the table cuts off never places the stone,
// one that is not cut off places it before its win check.
TEST_F(NodeRules, DeferredStoneStaysUnplacedOnATableCutoff) {
  for (const bool cut : {true, false}) {
    for (const bool threat_node : {false, true}) {
      const char* name = threat_node ? "threat search" : "leaf";
      transposition_table().clear();
      set_position(kQuiet, kColor1);
      const Key key = board().key();
      const int ply = board().ply();
      const Move m = move_of(make_point(3, 3), kColor1);
      board().push_deferred_move(m);
      if (cut) write_entry(50, 50, BOUND_EXACT, TTEntry::kDepthOffset);
      SearchStack* ss = node(5);
      const Value v = threat_node ? threat_search(*thread, ss, 9, 10, -1) : leaf_eval(*thread, ss, 10, -1);
      if (cut) {
        EXPECT_EQ(v, 50) << name;
        EXPECT_EQ(board().stone(make_point(3, 3)), 0u) << name;
        EXPECT_EQ(board().state().pending_move, m) << name;
      } else {
        EXPECT_NE(board().stone(make_point(3, 3)), 0u) << name << " without a cutoff";
      }
      board().undo_move(m);
      EXPECT_EQ(board().key(), key) << name;
      EXPECT_EQ(board().ply(), ply) << name;
      EXPECT_EQ(board().stone(make_point(3, 3)), 0u) << name;
    }
  }
}

// A win check that decides the node is stored exact, as a proof: its depth field is depth + 12
// (at most 127), in the alpha-beta nodes and in the depth-0 routines alike.
TEST_F(NodeRules, ProvenResultsAreStoredTwelveDeeper) {
  struct Case {
    const char* name;
    int depth;
    int depth8;
  };
  const Case cases[] = {{"scout depth 3", 3, 15}, {"pv depth 5", 5, 17}, {"scout near the cap", 120, 127},
                        {"leaf depth -1", -1, 11}, {"threat search depth -3", -3, 9}};
  for (const Case& c : cases) {
    transposition_table().clear();
    set_position(kFourToMove, kColor1);
    const int ply = 4;
    SearchStack* ss = node(ply);
    Move pv[kMaxPvLength + 1] = {};
    ss->pv = pv;
    const std::string name = c.name;
    Value v;
    if (name.starts_with("scout")) v = search_scout(*thread, ss, 0, 1, c.depth, false);
    else if (name.starts_with("pv")) v = search_pv(*thread, ss, -100, 100, c.depth);
    else if (name.starts_with("leaf")) v = leaf_eval(*thread, ss, 1, c.depth);
    else v = threat_search(*thread, ss, 0, 1, c.depth);
    const Value won = 32002 - ply - 2;  // the five is two plies away in the win check's count
    EXPECT_EQ(v, won) << c.name;
    const TTEntry* e = stored();
    ASSERT_NE(e, nullptr) << c.name;
    EXPECT_EQ(e->depth8, c.depth8) << c.name;
    EXPECT_EQ(e->bound, BOUND_EXACT) << c.name;
    EXPECT_EQ(e->value, won + ply) << c.name;  // stored relative to the node
    EXPECT_EQ(e->eval, VALUE_NONE) << c.name;
  }
}

// A node reached by a null move takes 352 minus its parent's evaluation as its own, without the
// evaluator, and that is what it stores.
TEST_F(NodeRules, NullMoveChildMirrorsItsParentsEvaluation) {
  for (const Value parent : {100, -300}) {
    transposition_table().clear();
    set_position(kQuiet, kColor1);
    SearchStack* ss = node(5);
    (ss - 1)->current_move = NULL_MOVE;
    (ss - 1)->static_eval = parent;
    ASSERT_NE(board().evaluate(), 352 - parent);
    search_scout(*thread, ss, 0, 1, 2, true);
    EXPECT_EQ(ss->static_eval, 352 - parent) << parent;
    const TTEntry* e = stored();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->eval, 352 - parent) << parent;
  }
}

}  // namespace
}  // namespace korvel

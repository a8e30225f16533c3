#include "search/root_moves.h"

#include <algorithm>

#include "board/class_table.h"
#include "board/movegen.h"
#include "database/database.h"
#include "database/db_record.h"
#include "search/move_picker.h"
#include "search/search.h"
#include "tt/transposition_table.h"

namespace korvel {

namespace {

constexpr Move kPlayedBits = 0xfff;

}  // namespace

std::vector<Move> generate_root_candidates(const Board& board) {
  const BoardState& st = board.state();
  std::vector<Move> result;
  if (st.class_count1[CLASS_FIVE] != 0 || st.class_count2[CLASS_FIVE] != 0) return result;
  // Kept per thread: a fresh buffer of this size would come from mmap every time, and mmap waits
  // while the hash table's pages are being committed in the background.
  thread_local std::vector<ScoredMove> buffer(kMaxThreatMoves + kMaxAreaMoves);
  ScoredMove* end;
  if (board.must_defend()) {
    end = generate_threat_moves(board, buffer.data());
  } else {
    end = generate_attacks(board, buffer.data());
    if (!side_holds_strongest_threat(board)) end = generate_area_moves(board, end);
  }
  std::uint32_t seen[32] = {};
  for (ScoredMove* item = buffer.data(); item != end; ++item) {
    const Point p = move_square(item->move);
    if (!board.on_board(p) || (seen[point_y(p)] >> point_x(p) & 1) || board.forbidden(item->move)) continue;
    seen[point_y(p)] |= 1u << point_x(p);
    result.push_back(item->move);
  }
  return result;
}

std::vector<RootMove> build_root_moves(Board& board, const SearchLimits& limits, const SearchSettings& settings) {
  // The filter's makes and the win check's forced replies are no part of the search: node
  // reports and the node limit count the search alone.
  const std::uint64_t nodes_before = board.nodes();
  std::vector<RootMove> moves;
  for (Move m : generate_root_candidates(board)) {
    const Point p = move_square(m);
    if (std::find(limits.blocked.begin(), limits.blocked.end(), p) != limits.blocked.end()) continue;
    if (!limits.search_moves.empty() &&
        std::none_of(limits.search_moves.begin(), limits.search_moves.end(),
                     [m](Move s) { return ((s ^ m) & kPlayedBits) == 0; }))
      continue;
    moves.emplace_back(m);
  }
  if (!moves.empty() && board.win_check() == 0) filter_root_moves(board, moves, settings);
  board.restore_nodes(nodes_before);
  return moves;
}

void filter_root_moves(Board& board, std::vector<RootMove>& moves, const SearchSettings& settings) {
  Database* const database = settings.database_in_use();
  std::vector<Value> scores(moves.size(), 0);
  std::vector<DbRecord> positions;  // canonical records of the positions the moves lead to
  Value best = -VALUE_INFINITE;
  for (std::size_t i = 0; i < moves.size(); ++i) {
    const Move m = moves[i].pv[0];
    board.make_move(m);
    // A move leading to a mirror image of an earlier move's position needs no search of its own.
    DbRecord record = make_db_record(board.history(), board.height(), board.width(), board.rule());
    if (std::any_of(positions.begin(), positions.end(),
                    [&](const DbRecord& seen) { return compare_keys(seen, record) == 0; })) {
      moves[i].duplicate = true;
      board.undo_move(m);
      continue;
    }
    // The opponent is to move: its win is this move's loss and the other way round.
    const int r = board.win_check();
    scores[i] = r > 0 ? r - VALUE_NONE : r < 0 ? r + VALUE_NONE : 0;
    if (database != nullptr && scores[i] <= 0) {
      // What earlier searches proved about the position after the move, seen from our side.
      const DbResult known = database->query(record);
      if (known.label == kLabelLoss) scores[i] = std::min<Value>(scores[i], -known.score);
      if (known.label == kLabelWin) scores[i] = std::max<Value>(scores[i], -known.score);
    }
    positions.push_back(std::move(record));
    board.undo_move(m);
    best = std::max(best, scores[i]);
  }
  if (best < 0) return;  // every move loses: keep them all and let the search choose
  std::vector<RootMove> kept;
  for (std::size_t i = 0; i < moves.size(); ++i)
    if (scores[i] >= best && !moves[i].duplicate) kept.push_back(std::move(moves[i]));
  moves = std::move(kept);
}

Move fallback_move(const Board& board, const std::vector<std::uint32_t>& blocked) {
  Move first_empty = 0;
  for (int y = 0; y < board.height(); ++y) {
    for (int x = 0; x < board.width(); ++x) {
      const Point p = make_point(x, y);
      if (board.stone(p) != 0) continue;
      const Move m = move_of(p, board.color_to_move());
      const bool allowed = !board.forbidden(m);
      if (allowed && std::find(blocked.begin(), blocked.end(), p) == blocked.end()) return m;
      // Past every allowed square the answer is still a stone on the board, never none.
      if (first_empty == 0 || (allowed && board.forbidden(first_empty))) first_empty = m;
    }
  }
  return first_empty;
}

bool RootMove::extract_ponder(Board& board) {
  if ((pv[0] & kPlayedBits) == 0) return false;
  board.make_move(pv[0]);
  bool found = false;
  const TTEntry* entry = transposition_table().probe(board.key(), found);
  if (found) {
    const Move reply = entry->read_move();
    for (Move m : generate_root_candidates(board)) {
      if (((m ^ reply) & kPlayedBits) == 0) {
        pv.push_back(reply);
        break;
      }
    }
  }
  board.undo_move(pv[0]);
  return pv.size() > 1;
}

}  // namespace korvel

#include "search/search_records.h"

#include <algorithm>

#include "search/search.h"

namespace korvel {

namespace {

constexpr Value kProvenBound = 31743;  // beyond this magnitude a score is a proven result

std::uint8_t label_for(Value score_of_mover) {
  if (score_of_mover > kProvenBound) return kLabelWin;
  if (score_of_mover < -kProvenBound) return kLabelLoss;
  return kLabelSearched;
}

DbRecord record_of(const Board& board, Value stored_score, std::uint8_t label, int depth) {
  DbRecord record = make_db_record(board.history(), board.height(), board.width(), board.rule());
  record.set_score(static_cast<std::int16_t>(stored_score));
  record.set_depth(static_cast<std::uint16_t>(std::max(depth, 0)));
  record.set_label(label);
  return record;
}

}  // namespace

std::vector<DbRecord> collect_search_records(Board& root, Value lower, Value upper,
                                             std::span<const RootMove> root_moves, std::uint64_t multi_pv) {
  std::vector<DbRecord> records;
  if (root_moves.empty()) return records;
  // A search stopped before its first root move was scored has no best score; read as a score,
  // the no-score marker would become a proven win that no later result could replace.
  if (root_moves[0].last_depth == 0) return records;
  const Value best = root_moves[0].last_score;
  if (best > kProvenBound || best < -kProvenBound) {
    // The root position from the point of view of the player who moved into it.
    const Value complement = -best - 1;
    const std::uint8_t label = complement > kProvenBound ? kLabelWin : complement <= -(kProvenBound + 1) ? kLabelLoss
                                                                                                       : kLabelSearched;
    records.push_back(record_of(root, complement, label, root_moves[0].last_depth + 1));
  }
  const std::size_t shown = std::min<std::uint64_t>(multi_pv, root_moves.size());
  for (std::size_t i = 0; i < shown; ++i) {
    const RootMove& rm = root_moves[i];
    if (rm.last_depth == 0 || !(lower < rm.last_score && rm.last_score < upper)) continue;
    root.make_move(rm.pv[0]);
    records.push_back(record_of(root, -rm.last_score, label_for(rm.last_score), rm.last_depth));
    root.undo_move(rm.pv[0]);
  }
  return records;
}

}  // namespace korvel

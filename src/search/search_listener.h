#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "search/score_messages.h"

namespace korvel {

class Database;

enum class ReportBound { NONE, LOWER, UPPER };

// One principal variation of a progress or final report.
struct ReportVariation {
  int depth = 0;
  int sel_depth = 0;
  int score = 0;
  ReportBound bound = ReportBound::NONE;  // only for the variation being searched
  std::vector<std::uint32_t> pv;
};

// What a report says about the search as a whole.
struct ReportContext {
  std::uint64_t nodes = 0;      // summed over every search thread
  std::int64_t elapsed_ms = 1;  // clock now - search start + 1, so never 0
  int board_height = 20;
  bool gui_mode = false;
};

// What a search started by the front-end may do to it: report, answer with its move, place that
// move on the game board, queue a ponder search for itself, and read or clear the front-end's
// search flags. The search hands over values; how they look on the wire is the front-end's
// business, and the search never includes the front-end's headers.
class SearchListener {
 public:
  virtual ~SearchListener() = default;
  // A progress report, or the final one before the answer.
  virtual void send_report(std::span<const ReportVariation> variations, const ReportContext& context) = 0;
  // The current best move for a GUI that follows the search live.
  virtual void send_realtime_best(int y, int x) = 0;
  // A sharp change of outlook between this search and earlier ones.
  virtual void send_mood(const MoodChange& change) = 0;
  // The move the engine plays.
  virtual void send_answer(int y, int x) = 0;
  virtual void place_own_move(int y, int x) = 0;
  // Asks for a search of the expected reply on the opponent's time.
  virtual void queue_ponder(int y, int x) = 0;
  virtual bool is_pondering() const = 0;
  virtual void end_pondering() = 0;
  virtual void end_searching() = 0;
  // Settings read at the moment they matter, not when the search began: the manager may switch
  // them while a ponder search runs, and the answer after a ponder hit must obey the new value.
  virtual bool show_detail_on() const = 0;
  virtual bool pondering_on() const = 0;
  // The open position database when USEDATABASE is on, else null.
  virtual Database* database_in_use() const = 0;
};

// Front-end settings the root list reads when a search is started.
struct SearchSettings {
  bool use_database = false;
  // The open position database, or null. It stays open until the search has ended: the front-end
  // waits for the search thread before it replaces or closes it.
  Database* database = nullptr;

  Database* database_in_use() const { return use_database ? database : nullptr; }
};

}  // namespace korvel

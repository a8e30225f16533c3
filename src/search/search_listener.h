#pragma once

#include <string_view>

namespace korvel {

class Database;

// What a search started by the front-end may do to it: print lines, place its own move on the
// game board, queue a command for itself, and read or clear the front-end's search flags. The
// search never includes the front-end's headers; tests implement this to capture a search.
class SearchListener {
 public:
  virtual ~SearchListener() = default;
  virtual void send_line(std::string_view line) = 0;
  virtual void place_own_move(int y, int x) = 0;
  virtual void push_command(std::string_view text) = 0;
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

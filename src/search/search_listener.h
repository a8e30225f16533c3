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
};

// Front-end settings a search reads, copied when it starts so that INFO commands arriving during
// a ponder search cannot change them under it.
struct SearchSettings {
  bool show_detail = false;
  bool use_database = false;
  bool pondering_enabled = false;
  // The open position database, or null. It stays open until the search has ended: the front-end
  // waits for the search thread before it replaces or closes it.
  Database* database = nullptr;

  Database* database_in_use() const { return use_database ? database : nullptr; }
};

}  // namespace korvel

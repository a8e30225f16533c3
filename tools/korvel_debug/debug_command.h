#pragma once

// korvel-debug: developer introspection of the engine's tables and positions. Each area adds its
// subcommands to the list in its own file; main.cpp only dispatches.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "board/types.h"

namespace korvel {
class Board;
}

namespace korvel::debug {

inline constexpr int kUsageStatus = 2;

using Args = std::vector<std::string>;  // args[0] is the subcommand itself

struct DebugCommand {
  const char* name;
  const char* usage;  // shown by --help, may span lines
  int (*run)(const Args& args);
};

std::vector<DebugCommand> table_commands();
std::vector<DebugCommand> board_commands();
std::vector<DebugCommand> search_commands();
std::vector<DebugCommand> database_commands();
std::vector<DebugCommand> renju_commands();
std::vector<DebugCommand> learned_commands();

inline int fail(const char* message) {
  std::fprintf(stderr, "korvel-debug: %s\n", message);
  return kUsageStatus;
}

template <typename Number>
bool parse_number(const std::string& text, Number& value) {
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && stop == end;
}

// A decimal number of at most three digits in low..high.
inline bool parse_int(const std::string& text, int low, int high, int& value) {
  if (text.empty() || text.size() > 3) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  value = std::atoi(text.c_str());
  return value >= low && value <= high;
}

// N for an N x N board or WxH, each kMinBoardSize..kMaxBoardSize.
inline bool parse_size(const std::string& text, int& height, int& width) {
  const std::size_t x = text.find('x');
  if (x == std::string::npos) {
    if (!parse_int(text, kMinBoardSize, kMaxBoardSize, width)) return false;
    height = width;
    return true;
  }
  return parse_int(text.substr(0, x), kMinBoardSize, kMaxBoardSize, width) &&
         parse_int(text.substr(x + 1), kMinBoardSize, kMaxBoardSize, height);
}

// A move "Y,X" on the board; says what is wrong on stderr otherwise.
inline bool parse_move(const std::string& text, int height, int width, Point& p) {
  const std::size_t comma = text.find(',');
  int y = 0, x = 0;
  if (comma == std::string::npos || !parse_int(text.substr(0, comma), 0, height - 1, y) ||
      !parse_int(text.substr(comma + 1), 0, width - 1, x)) {
    std::fprintf(stderr, "korvel-debug: bad move '%s' (Y,X on the board)\n", text.c_str());
    return false;
  }
  p = make_point(x, y);
  return true;
}

inline int taken(Point p) {
  std::fprintf(stderr, "korvel-debug: square %d,%d is taken\n", point_y(p), point_x(p));
  return kUsageStatus;
}

// Plays the moves args[first..end) on the board, colours alternating from the side to move;
// false after saying on stderr what is wrong.
bool play_on_board(const Args& args, std::size_t first, std::size_t end, Board& board);

// The board picture: per row its number in three columns, then one mark per cell.
template <typename CellMark>
void print_board_rows(int height, int width, CellMark mark) {
  for (int y = 0; y < height; ++y) {
    std::printf("%3d", y);
    for (int x = 0; x < width; ++x) std::printf(" %c", mark(make_point(x, y)));
    std::printf("\n");
  }
}

}  // namespace korvel::debug

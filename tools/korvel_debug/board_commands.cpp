// Pattern windows, positions, threat classes, evaluation and move generation.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "board/board.h"
#include "board/class_table.h"
#include "board/movegen.h"
#include "board/pattern_table.h"
#include "debug_command.h"

namespace korvel::debug {

namespace {

// Packs the window two bits a cell, the first character in the lowest bits, and a character's
// place in ".XOW" is its code: empty 0, X 1, O 2, W 3. An X in the centre (k = 4) and nothing else
// gives 1 << 8 = 256. The result indexes pattern_table and update_table directly, so the order of
// that string must match theirs. On false the window may be partly filled.
bool parse_window(const std::string& text, std::uint32_t& window) {
  if (text.size() != static_cast<std::size_t>(kWindowCells)) return false;
  window = 0;
  for (int k = 0; k < kWindowCells; ++k) {
    const char* found = std::strchr(".XOW", text[k]);
    // strchr also finds the terminating null, so a null character inside the text would count as a
    // fifth code, 4, which does not fit in two bits.
    if (found == nullptr || text[k] == '\0') return false;
    window |= static_cast<std::uint32_t>(found - ".XOW") << (2 * k);
  }
  return true;
}

int run_pattern(const Args& args) {
  std::uint32_t window = 0;
  if (args.size() != 2 || !parse_window(args[1], window))
    return fail("pattern takes one window of nine characters from . X O W (try --help)");
  // Both tables printed below are read only after this call; a bad window has already returned
  // without building them.
  build_pattern_tables();
  const PatternEntry& e = pattern_table[window];
  std::printf("window %s\n", args[1].c_str());
  std::printf("colour 1: code %d word 0x%04x value %d\n", e.code1, e.word1, e.value1);
  std::printf("colour 2: code %d word 0x%04x value %d\n", e.code2, e.word2, e.value2);
  std::printf("update mask 0x%03x\n", update_table[window]);
  return 0;
}

void build_tables() {
  build_pattern_tables();
  build_class_table();
}

// Puts a space before every move, so the caller's label runs straight into the list and an empty
// range leaves the label alone on its line. Squares come out row first, the order parse_move
// reads.
std::string move_list(const ScoredMove* begin, const ScoredMove* end) {
  std::string text;
  for (const ScoredMove* m = begin; m != end; ++m) {
    const Point p = move_square(m->move);
    text += ' ';
    text += std::to_string(point_y(p));
    text += ',';
    text += std::to_string(point_x(p));
    if (m->move & kFiveMark) text += "*";
  }
  return text;
}

void print_classes(const char* name, const std::uint16_t* count, bool threat) {
  std::printf("%s", name);
  for (int c = 0; c < kThreatClassCount; ++c) std::printf(" %d", count[c]);
  std::printf(" threat %d\n", threat ? 1 : 0);
}

// Checks SIZE, then plays the moves from args[2] on; a SIZE alone shows the empty board. The
// tables are built before the board is created and any move is made.
int run_position(const Args& args) {
  int height = 0, width = 0;
  if (args.size() < 2 || !parse_size(args[1], height, width)) return fail("position needs a SIZE (try --help)");
  build_tables();
  auto board = Board::create(height, width);
  // The reason is already on stderr by now, so only the status goes back, without a second message
  // through fail.
  if (!play_on_board(args, 2, args.size(), *board)) return kUsageStatus;
  std::printf("board %dx%d ply %d colour %d to move\n", width, height, board->ply(), board->color_to_move());
  print_board_rows(height, width, [&](Point p) {
    const std::uint32_t s = board->stone(p);
    return s == kColorBits1 ? 'X' : s == kColorBits2 ? 'O' : '.';
  });
  const BoardState& st = board->state();
  print_classes("classes1", st.class_count1, st.threat1 != 0);
  print_classes("classes2", st.class_count2, st.threat2 != 0);
  std::printf("evaluate %d\n", board->evaluate());
  std::printf("evaluate_with_wins %d\n", board->evaluate_with_wins());
  std::printf("win_check %d\n", board->win_check());
  std::printf("must_defend %d\n", board->must_defend() ? 1 : 0);
  // One buffer serves all three generators. Each returns the end of what it wrote, and move_list
  // turns that range into text before the next printf statement lets another generator overwrite
  // it.
  auto buffer = std::make_unique<ScoredMove[]>(kMaxThreatMoves);
  std::printf("area_moves%s\n", move_list(buffer.get(), generate_area_moves(*board, buffer.get())).c_str());
  std::printf("attacks%s\n", move_list(buffer.get(), generate_attacks(*board, buffer.get())).c_str());
  std::printf("threat_moves%s\n", move_list(buffer.get(), generate_threat_moves(*board, buffer.get())).c_str());
  return 0;
}

// Takes exactly four codes, one per direction, and builds the class table only once all of them
// have parsed.
int run_class(const Args& args) {
  int codes[4];
  constexpr int kMaxCode = 15;
  if (args.size() != 5) return fail("class takes four pattern codes (try --help)");
  for (int d = 0; d < 4; ++d)
    if (!parse_int(args[d + 1], 0, kMaxCode, codes[d])) return fail("a pattern code is a number from 0 to 15");
  build_class_table();
  std::printf("class %d\n", class_of(codes[0], codes[1], codes[2], codes[3]));
  return 0;
}

// The array has a slot for every Point value, kSquareSlots in all, whatever the board's size; only
// the squares on the board are printed.
int run_positional(const Args& args) {
  int height = 0, width = 0;
  if (args.size() != 2 || !parse_size(args[1], height, width)) return fail("positional needs a SIZE (try --help)");
  std::int32_t values[kSquareSlots];
  const std::int32_t mean = compute_position_values(height, width, values);
  for (int y = 0; y < height; ++y) {
    std::string row;
    for (int x = 0; x < width; ++x) {
      if (x > 0) row += ' ';
      // Indexed through make_point, since the array is laid out by Point and not by y * width + x.
      row += std::to_string(values[make_point(x, y)]);
    }
    std::printf("%s\n", row.c_str());
  }
  std::printf("mean %d\n", mean);
  return 0;
}

}  // namespace

// Asks the board for the colour before each move, so the colours follow make_move and need no
// count here. An empty range succeeds. On failure the moves before the bad one stay on the board.
bool play_on_board(const Args& args, std::size_t first, std::size_t end, Board& board) {
  for (std::size_t i = first; i < end; ++i) {
    Point p = 0;
    if (!parse_move(args[i], board.height(), board.width(), p)) return false;
    if (board.stone(p) != 0) {
      // The status taken returns is for commands that end with it; here the caller gets false and
      // picks the status itself.
      taken(p);
      return false;
    }
    board.make_move(move_of(p, board.color_to_move()));
  }
  return true;
}

// The names are what main compares with the first argument, and the order is the order in the help
// text.
std::vector<DebugCommand> board_commands() {
  return {
      {"pattern",
       "pattern WINDOW\n      nine cells of a line, each one of . X O W (empty, colour 1, colour 2, wall), the\n"
       "      centre fifth: both colours' pattern codes, pattern words and stone values, and the\n"
       "      update mask of the window",
       run_pattern},
      {"position",
       "position SIZE [Y,X ...]\n      plays the moves (protocol coordinates: row y, then column x; colours alternate\n"
       "      from colour 1) on a SIZE board and prints, one per line: the board picture (X colour 1,\n"
       "      O colour 2), each colour's eleven class counts and threat flag, evaluate,\n"
       "      evaluate_with_wins, win_check, must_defend, and the moves of generate_area_moves,\n"
       "      generate_attacks and generate_threat_moves (Y,X each; a trailing * marks the five mark)",
       run_position},
      {"class", "class C0 C1 C2 C3\n      the threat class of four pattern codes (0..15), one per direction", run_class},
      {"positional",
       "positional SIZE\n      the positional value of every square, one board row per line, and the mean that was\n"
       "      subtracted",
       run_positional},
  };
}

}  // namespace korvel::debug

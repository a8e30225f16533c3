#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "board/board.h"
#include "protocol/command_queue.h"
#include "protocol/commands.h"
#include "protocol/line_io.h"
#include "search/search_limits.h"
#include "search/search_listener.h"
#include "search/thread.h"

namespace korvel {

class Database;

// Milliseconds of the manager's turn limit kept back for delivering the answer, given how late
// the machine's load made recent answers (AnswerLag).
std::int64_t turn_reserve_ms(std::int64_t timeout_turn, std::int64_t recent_lag_ms = 0);

// What one of `searches` searches sharing the turn may use: the limit less the reserve, shared
// out, less `overhead_ms` each. At least 1 ms whenever a turn limit is set, since a budget of 0
// means no limit at all; 0 when none is set.
std::int32_t turn_budget_ms(std::int64_t timeout_turn, std::int64_t searches = 1, std::int64_t overhead_ms = 0,
                            std::int64_t recent_lag_ms = 0);

// Table size in bytes for an INFO HASH_SIZE value in KiB, clamped to [256 KiB, 2^26 KiB].
std::uint64_t hash_size_bytes(std::int64_t kib_setting);

// The ERROR lines for a rule or an evaluation this engine does not play ("ERROR rule 8 is not
// supported (0 freestyle, 1 standard, 4 renju)"); INFO adds what stays in force.
std::string unsupported_rule_text(std::int64_t value);
std::string unsupported_evaluation_text(std::int64_t value);

// The engine's front-end: it owns the position the manager describes and the manager's settings,
// reads commands from the queue and answers through one output sink. It parses and prints; the
// search runs behind the thread pool.
class Protocol final : public SearchListener {
 public:
  // Starts the input reader thread on `input`; without an input (null) no reader runs and lines
  // come only from push_input. Every output line goes to `output`, which must outlive the
  // Protocol.
  Protocol(int board_size, std::shared_ptr<LineSource> input, OutputSink& output);
  ~Protocol() override;
  Protocol(const Protocol&) = delete;
  Protocol& operator=(const Protocol&) = delete;

  // Upper-cases the text, cuts it at line feeds and queues each trimmed piece. `from_engine`
  // marks the engine's own commands, which never split a block the manager is sending.
  void push_input(std::string_view text, bool from_engine = false);
  // The next queued line, trimmed; nothing once the input has ended and the queue is drained.
  std::optional<std::string> next_line();
  // The next line of a multi-line block: the engine's own queued commands wait until the block
  // has been read, since the manager's block lines may arrive after them.
  std::optional<std::string> next_block_line();

  // The command loop: runs until END or the end of input.
  void run();
  // Handles the lines queued so far and returns when none is left; false after END. For a caller
  // that feeds push_input itself and cannot wait for input (the build without threads).
  bool run_available();
  // What makes the command loop end as at END, stopping a running search first, from any thread
  // and at any time (even after this object is gone, when it does nothing): the input ends at
  // once, lines not yet handled included. For requests to end from outside the engine.
  std::function<void()> end_requester() const;
  // Handles one line; false after END.
  bool dispatch(std::string_view line);

  // Formats the parts into one line and writes it in one piece.
  template <typename... Parts>
  void send(const Parts&... parts) {
    std::string line;
    (append_part(line, parts), ...);
    output_.send_line(line);
  }

  // Applies one INFO setting (the argument after the word INFO).
  void apply_info(std::string_view argument);
  // The limits of the next search from the current settings; the clock starts when the command
  // line that asked for the search was read.
  SearchLimits build_search_limits() const;

  // The game position as the manager described it.
  const Board& board() const { return *board_; }

  // Game-state operations (also used by the search thread to place its own move).
  bool parse_point(std::string_view argument, std::int64_t& y, std::int64_t& x);
  void place_own(std::int64_t y, std::int64_t x);
  void place_opponent(std::int64_t y, std::int64_t x);
  void take_back(std::int64_t y, std::int64_t x, Move color_bits);
  void new_board(int height, int width);
  void dump_board(std::string_view message);
  // Opens the position database at `path` (saving and closing an open one first).
  void set_database(const std::string& path);

  void send_line(std::string_view line);

  // What the search may do to the front-end.
  void send_report(std::span<const ReportVariation> variations, const ReportContext& context) override;
  void send_realtime_best(int y, int x) override;
  void send_mood(const MoodChange& change) override;
  void send_answer(int y, int x) override;
  void place_own_move(int y, int x) override;
  void queue_ponder(int y, int x) override;
  bool is_pondering() const override;
  void end_pondering() override;
  void end_searching() override;
  bool show_detail_on() const override { return show_detail; }
  bool pondering_on() const override { return pondering_enabled; }
  Database* database_in_use() const override { return use_database ? database_.get() : nullptr; }

  // Time (monotonic ms) at which the line being handled was read from the input.
  std::int64_t line_time_ms() const { return line_time_ms_; }

  // Settings sent by the manager.
  std::int32_t timeout_turn = 0;
  std::int32_t timeout_match = 0;
  std::int32_t time_left = 0;
  std::int32_t time_increment = 0;
  std::int64_t max_memory = 5242880;
  // Whether the manager has sent INFO max_memory: only then do helper threads count against it.
  bool max_memory_given = false;
  // The search threads asked for (THREADS or INFO THREAD_NUM, clamped); fewer run when the
  // memory budget cannot hold them.
  std::int64_t thread_request = 1;
  std::int32_t max_depth = 28;
  std::int64_t max_node = 0;
  std::int32_t board_height = 20;
  std::int32_t board_width = 20;
  // Read by the search thread while it runs (hence atomic), written by INFO.
  std::atomic<bool> pondering_enabled{false};
  std::atomic<bool> searching{false};
  std::atomic<bool> pondering{false};
  std::atomic<bool> ponder_allowed{true};
  std::atomic<bool> show_detail{false};
  std::atomic<bool> use_database{false};
  std::uint32_t ponder_move = 0;
  std::string database_path;
  std::int32_t swap2_step = 0;
  std::vector<Point> blocked;      // points no search may play at the root
  std::vector<Point> query_moves;  // the move list of the last YXQUERYDATABASEALL

 private:
  std::optional<std::string> take_line(QueuedLine line);
  struct ReaderChannel;

  static void append_part(std::string& line, std::string_view text) { line.append(text); }
  static void append_part(std::string& line, const char* text) { line.append(text); }
  static void append_part(std::string& line, const std::string& text) { line.append(text); }
  template <typename Integer, typename = std::enable_if_t<std::is_integral_v<Integer>>>
  static void append_part(std::string& line, Integer value) {
    line.append(std::to_string(value));
  }

  void start_reader();
  // `room_for_old`: see TranspositionTable::resize.
  void resize_transposition_table(std::uint64_t bytes, std::uint64_t room_for_old = UINT64_MAX);
  // Sizes the thread pool and the table for the requested threads within max_memory.
  // Which thread cuts fit_threads_and_table reports: every cut below the thread count asked for,
  // or only one deeper than the threads running now (a refit the manager did not ask for).
  enum class CutReport { any, deeper };
  void fit_threads_and_table(CutReport report = CutReport::any);
  // Builds the thread count INFO thread_num asked for while no max_memory was given.
  void build_requested_threads();
  // Returns true when the admission rules for a running search decided the line's outcome.
  bool admit_during_search(const IdentifiedCommand& command, std::string_view line);
  bool handle(const IdentifiedCommand& command, std::string_view line);
  void handle_end();
  void handle_ponder(std::string_view argument);
  // Waits until the search thread is idle; an END or YXSTOP waiting in the input (or its end)
  // stops the search meanwhile. True when such a line is waiting.
  bool wait_for_search_listening();
  // Swap-2: the stage machine and its answers.
  enum SwapStep { kSwapPlaceOpening = 1, kSwapAnswerThree = 2, kSwapAnswerFive = 3, kSwapNothing = 4 };
  int read_swap_stones(int previous_step);
  void handle_swap2board();
  void place_opening();
  void answer_opening(int searches, Value threshold);
  SequenceResult decide_opening(int searches);
  void handle_nbest(std::string_view argument);
  // YXBLOCK and YXBLOCKUNDO: point lines up to DONE added to or removed from `blocked`.
  void read_points(bool add);
  void show_forbidden();
  // INFO RULE: the rule for this game and the next ones; an unsupported value leaves it.
  void set_rule(std::int64_t value);
  // INFO EVALUATION: the static evaluation for this game and the next ones, likewise.
  void set_evaluation(std::int64_t value);
  // A line on standard error at the DEBUG log level (standard output carries protocol lines only).
  static void note_for_debug(const std::string& text);
  void query_database();
  void report_database_moves();
  // Saves the open database and prints what went wrong; the database stays dirty on failure.
  void save_database();
  void send_database_reports();
  void end_ponder_search();
  static bool info_rebuilds_search_objects(std::string_view argument);
  void place_stone(std::int64_t y, std::int64_t x, Move color_bits);
  // Reads "y,x,who" lines up to DONE for BOARD and YXBOARD.
  void read_stones();
  void handle_start(std::string_view argument);
  void handle_rectstart(std::string_view argument);
  // Starts a search on the current position (a ponder search when `ponder`).
  void think(bool ponder);
  // Commands that begin a new game or position make the search forget its earlier scores.
  void forget_previous_search();
  void send_about();
  void send_show_info();

  OutputSink& output_;
  std::unique_ptr<Board> board_;
  std::mutex board_mutex_;  // the search thread's own move against a database query
  std::unique_ptr<Database> database_;
  std::string last_original_line_;
  std::deque<QueuedLine> held_for_after_block_;  // engine-queued lines met inside a block
  bool input_ended_ = false;  // set once next_line has reported the end of the closed input
  std::shared_ptr<ReaderChannel> reader_;
  std::int64_t line_time_ms_ = 0;
};

}  // namespace korvel

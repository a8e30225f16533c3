#include "protocol/protocol.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <thread>

#include "board/class_table.h"
#include "frame/logger.h"
#include "frame/version.h"
#include "platform/console.h"
#include "platform/clock.h"
#include "platform/threads.h"
#include "protocol/search_report.h"
#include "protocol/text_forms.h"
#include "database/database.h"
#include "search/reductions.h"
#include "search/root_moves.h"
#include "search/thread.h"
#include "search/thread_memory.h"
#include "tt/transposition_table.h"

namespace korvel {

namespace {

constexpr std::string_view kEngineName = "Korvel";
constexpr std::string_view kEngineVersion = "1.0.5";
constexpr std::string_view kEngineBranch = "master";
constexpr std::string_view kEngineBuild = "Brisk";
constexpr std::string_view kEngineVariant = "FreeStyle";
constexpr std::string_view kEngineAuthor = "Korvel developers";
constexpr std::string_view kEngineCountry = "DE";

// Engine limits reported by YXSHOWINFO: up to 64 search threads, hash sizes up to 2^26 KiB.
constexpr std::int64_t kMaxThreadNumber = ThreadPool::kMaxThreads;
constexpr int kMaxHashSizeLog2 = 26;

// HASH_SIZE is given in KiB and clamped to [2^8, 2^26] KiB.
constexpr std::uint32_t kMinHashKiB = 256;
constexpr std::uint32_t kMaxHashKiB = 1u << kMaxHashSizeLog2;
constexpr std::uint64_t kBytesPerKiB = 1024;
// Managers hand back a few milliseconds of every limit for their own overhead.
constexpr std::int32_t kTimeSafetyMs = 10;
// The answer must reach the manager before the turn limit even when the machine is busy (both
// engines pondering on two cores, a table being committed): the turn budget keeps a reserve that
// grows with the limit, up to a quarter of a second.
constexpr std::int64_t kTurnReserveBaseMs = 30;
constexpr std::int64_t kTurnReserveShare = 32;  // plus 1/32 of the limit
constexpr std::int64_t kTurnReserveMaxMs = 250;
// Under load the engine's reader and the manager wake up late by about as much as the search
// thread did; this many times the recent lag is added, yet the search keeps half the turn.
constexpr std::int64_t kLagReserveFactor = 2;
constexpr std::int64_t kLagReserveMaxShare = 2;
constexpr int kMatchTimeUnitShift = 10;
// While the command loop waits for the search thread, it looks at the input this often.
constexpr auto kInputCheckInterval = std::chrono::milliseconds(1);

}  // namespace

std::int64_t turn_reserve_ms(std::int64_t timeout_turn, std::int64_t recent_lag_ms) {
  if (timeout_turn <= 0) return 0;
  const std::int64_t base = std::min(kTurnReserveBaseMs + timeout_turn / kTurnReserveShare, kTurnReserveMaxMs);
  const std::int64_t lag = std::max<std::int64_t>(recent_lag_ms, 0);
  return std::min(base + kLagReserveFactor * lag, std::max(base, timeout_turn / kLagReserveMaxShare));
}

std::int32_t turn_budget_ms(std::int64_t timeout_turn, std::int64_t searches, std::int64_t overhead_ms,
                            std::int64_t recent_lag_ms) {
  if (timeout_turn <= 0) return 0;
  const std::int64_t usable = timeout_turn - turn_reserve_ms(timeout_turn, recent_lag_ms);
  const std::int64_t share = usable / std::max<std::int64_t>(searches, 1);
  return saturate_int32(std::max<std::int64_t>(share - overhead_ms, 1));
}

std::uint64_t hash_size_bytes(std::int64_t kib_setting) {
  // Read as unsigned 32 bits after saturation: a negative setting asks for the largest table.
  std::uint32_t kib = static_cast<std::uint32_t>(saturate_int32(kib_setting));
  kib = std::clamp(kib, kMinHashKiB, kMaxHashKiB);
  return std::uint64_t{kib} * kBytesPerKiB;
}

// Everything the detached reader thread touches. It is shared with the thread, so it outlives the
// Protocol: a line arriving while the engine exits lands in a queue that still exists.
struct Protocol::ReaderChannel {
  std::shared_ptr<LineSource> source;
  CommandQueue queue;
  std::atomic<bool> reader_stop{false};
};

Protocol::Protocol(int board_size, std::shared_ptr<LineSource> input, OutputSink& output)
    : output_(output), board_(Board::create(board_size, board_size)), reader_(std::make_shared<ReaderChannel>()) {
  reader_->source = std::move(input);
  thread_request = static_cast<std::int64_t>(thread_pool().size);
  if (reader_->source != nullptr) start_reader();
}

Protocol::~Protocol() {
  reader_->reader_stop = true;
  // The search reports to this object: it must be over before the object goes. The database is
  // written back to its file as it is destroyed.
  thread_pool().stop = true;
  thread_pool().wait_until_idle();
  // Saved here rather than by the database's destructor so that a failure is still reported; a
  // manager expects exit status 0 all the same.
  if (database_ != nullptr) save_database();
  database_.reset();
}

void Protocol::start_reader() {
  reader_->reader_stop = false;
  std::thread([channel = reader_] {
    while (!channel->reader_stop) {
      std::optional<std::string> line = channel->source->read_line();
      if (!line) break;
      std::string upper = to_upper(*line);
      // Compared before trimming: "END " does not stop the reader, yet is dispatched as END.
      if (upper == "END") channel->reader_stop = true;
      channel->queue.push(std::move(upper), std::move(*line), platform::now_ms());
    }
    // End of input (or END): whoever waits for a line from now on gets "no more input".
    channel->queue.close();
  }).detach();
}

void Protocol::push_input(std::string_view text, bool from_engine) {
  const std::int64_t now = platform::now_ms();
  std::string_view rest = text;
  for (auto newline = rest.find('\n'); newline != std::string_view::npos; newline = rest.find('\n')) {
    const std::string piece = trim(rest.substr(0, newline));
    reader_->queue.push(to_upper(piece), piece, now, from_engine);
    rest.remove_prefix(newline + 1);
  }
  const std::string piece = trim(rest);
  reader_->queue.push(to_upper(piece), piece, now, from_engine);
}

std::optional<std::string> Protocol::take_line(QueuedLine line) {
  line_time_ms_ = line.read_time_ms;
  last_original_line_ = trim(line.original);
  return trim(line.text);
}

std::optional<std::string> Protocol::next_line() {
  if (!held_for_after_block_.empty()) {
    QueuedLine held = std::move(held_for_after_block_.front());
    held_for_after_block_.pop_front();
    return take_line(std::move(held));
  }
  std::optional<QueuedLine> line = reader_->queue.pop();
  if (!line) {
    input_ended_ = reader_->queue.is_closed();
    return std::nullopt;
  }
  return take_line(std::move(*line));
}

std::optional<std::string> Protocol::next_block_line() {
  for (;;) {
    std::optional<QueuedLine> line = reader_->queue.pop();
    if (!line) {
      input_ended_ = reader_->queue.is_closed();
      return std::nullopt;
    }
    if (!line->from_engine) return take_line(std::move(*line));
    held_for_after_block_.push_back(std::move(*line));
  }
}

void Protocol::run() {
  for (;;) {
    std::optional<std::string> line = next_line();
    if (!line) {
      // The manager closed our input without END: leave exactly as END would.
      handle_end();
      return;
    }
    if (!dispatch(*line)) return;
  }
}

bool Protocol::run_available() {
  while (!held_for_after_block_.empty() || reader_->queue.has_lines()) {
    std::optional<std::string> line = next_line();
    if (!line) break;
    if (!dispatch(*line)) return false;
  }
  return true;
}

std::function<void()> Protocol::end_requester() const {
  return [channel = reader_] {
    channel->reader_stop = true;
    channel->queue.end_now();
  };
}

bool Protocol::dispatch(std::string_view raw_line) {
  std::string line = to_upper(raw_line);
  IdentifiedCommand command = identify_command(line);
  if (admit_during_search(command, line)) return true;
  try {
    return handle(command, line);
  } catch (const std::exception& error) {
    // No handler may take the engine down; report and carry on with the next command.
    send("ERROR internal failure in ", command_word(command.id), ": ", error.what());
  } catch (...) {
    send("ERROR internal failure in ", command_word(command.id));
  }
  return true;
}

bool Protocol::admit_during_search(const IdentifiedCommand& command, std::string_view line) {
  if (searching && !pondering) {
    switch (command.id) {
      case CommandId::END:
      case CommandId::PONDER:
      case CommandId::YXQUERYDATABASEALL:
      case CommandId::YXSTOP:
        return false;
      default:
        send("MESSAGE : BAD COMMAND ", printable_text(line), " IN SEARCH MODE");
        return true;
    }
  }
  if (!pondering || ponder_move == 0) return false;

  if (command.id == CommandId::TURN) {
    std::int64_t y = 0, x = 0;
    if (parse_point(command.argument, y, x) && make_point(static_cast<int>(x), static_cast<int>(y)) == move_square(ponder_move)) {
      // Ponder hit: the running search becomes the real one. The protocol's flag goes first, so
      // the search cannot finish believing it still ponders.
      ponder_move = 0;
      pondering = false;
      thread_pool().main()->ponder = false;
      return true;
    }
    end_ponder_search();
    return false;  // then the TURN as usual: place the real move, search
  }
  if (command.id == CommandId::INFO && !info_rebuilds_search_objects(command.argument)) {
    apply_info(command.argument);  // the ponder search goes on
    return true;
  }
  end_ponder_search();
  return false;
}

bool Protocol::info_rebuilds_search_objects(std::string_view argument) {
  switch (identify_info_key(argument).key) {
    case InfoKey::THREAD_NUM:
    case InfoKey::HASH_SIZE:
    case InfoKey::MAX_MEMORY:
    case InfoKey::CAUTION_FACTOR:
    case InfoKey::RULE:  // the guess was read under the old rule or evaluation: it is taken back first
    case InfoKey::EVALUATION:
      return true;
    default:
      return false;
  }
}

void Protocol::end_ponder_search() {
  // Stop the guess, wait until the search thread has let go of everything, then take the guessed
  // stone back so that the command sees the position that really happened.
  const Move guessed = ponder_move;
  ponder_move = 0;
  thread_pool().stop = true;
  thread_pool().wait_until_idle();
  pondering = false;
  const Point p = move_square(guessed);
  take_back(point_y(p), point_x(p), kColorBits2);
}

bool Protocol::handle(const IdentifiedCommand& command, std::string_view line) {
  if (is_gui_command(command.id)) board_->gui_mode = 1;
  std::int64_t y = 0, x = 0;
  switch (command.id) {
    case CommandId::ABOUT:
      send_about();
      break;
    case CommandId::START:
      handle_start(command.argument);
      forget_previous_search();
      break;
    case CommandId::RECTSTART:
      handle_rectstart(command.argument);
      forget_previous_search();
      break;
    case CommandId::RESTART:
      board_->reset();
      swap2_step = 0;
      forget_previous_search();
      send("OK");
      break;
    case CommandId::BEGIN:
      board_->first_color = kColorBits1;
      forget_previous_search();
      think(false);
      break;
    case CommandId::TURN:
      if (parse_point(command.argument, y, x)) place_opponent(y, x);
      think(false);  // also after a rejected move: the manager still waits for an answer
      break;
    case CommandId::PLAY:
      if (parse_point(command.argument, y, x)) place_own(y, x);
      break;
    case CommandId::TAKEBACK:
      if (parse_point(command.argument, y, x)) take_back(y, x, kColorBits1);
      break;
    case CommandId::BOARD:
      read_stones();
      forget_previous_search();
      if (!input_ended_) think(false);  // nobody is left to read an answer
      break;
    case CommandId::YXBOARD:
      read_stones();
      forget_previous_search();
      board_->add_bounding_box_area();
      break;
    case CommandId::END:
      handle_end();
      return false;
    case CommandId::UNKNOWN:
      send("UNKNOWN ", printable_text(line));
      break;
    case CommandId::INFO:
      apply_info(command.argument);
      break;
    case CommandId::YXSHOWINFO:
      send_show_info();
      break;
    case CommandId::PONDER:
      handle_ponder(command.argument);
      break;
    case CommandId::SWAP2BOARD:
      handle_swap2board();
      break;
    case CommandId::YXBLOCK:
      read_points(true);
      break;
    case CommandId::YXBLOCKUNDO:
      read_points(false);
      break;
    case CommandId::YXBLOCKRESET:
      blocked.clear();
      break;
    case CommandId::YXSHOWFORBID:
      show_forbidden();
      break;
    case CommandId::YXNBEST:
      handle_nbest(command.argument);
      break;
    case CommandId::YXSTOP:
      thread_pool().stop = true;
      break;
    case CommandId::YXHASHCLEAR:
      thread_pool().wait_until_idle();  // helpers may still be ending the last search
      transposition_table().clear();
      break;
    case CommandId::YXSETDATABASE:
      // The path is the next line, taken as the manager wrote it: upper-casing it would name
      // another file on most file systems.
      if (next_block_line()) set_database(last_original_line_);
      break;
    case CommandId::YXQUERYDATABASEALL:
      query_database();
      break;
    default:
      break;  // EVAL and PARAMS change nothing; the others are handled above
  }
  return true;
}

void Protocol::apply_info(std::string_view argument) {
  IdentifiedInfo info = identify_info_key(argument);
  if (info.key == InfoKey::NONE) return;
  std::vector<std::int64_t> numbers = split_numbers(info.value, kCommaSeparators);
  if (numbers.empty()) return;
  const std::int64_t n = numbers.front();
  switch (info.key) {
    case InfoKey::TIMEOUT_MATCH: timeout_match = saturate_int32(n); break;
    case InfoKey::TIMEOUT_TURN: timeout_turn = saturate_int32(n); break;
    case InfoKey::TIME_LEFT: time_left = saturate_int32(n); break;
    case InfoKey::TIME_INCREMENT: time_increment = saturate_int32(n); break;
    case InfoKey::MAX_MEMORY:
      if (n > 0) {
        max_memory = n;
        max_memory_given = true;
        fit_threads_and_table();
      }
      break;
    case InfoKey::PONDERING: pondering_enabled = saturate_int32(n) != 0; break;
    case InfoKey::MAX_DEPTH: max_depth = saturate_int32(n); break;
    case InfoKey::MAX_NODE: max_node = n < 0 ? 0 : n; break;  // a negative count means no limit
    case InfoKey::HASH_SIZE: {
      std::uint64_t bytes = hash_size_bytes(n);
      resize_transposition_table(bytes);
      send("MESSAGE INFO HASH_SIZE ", bytes);
      break;
    }
    case InfoKey::CAUTION_FACTOR: {
      // Helper threads may still be ending the search that has just answered; they read the
      // tables.
      thread_pool().wait_until_idle();
      std::uint64_t caution = static_cast<std::uint64_t>(n);
      init_reductions(caution <= kMaxCautionFactor ? static_cast<unsigned>(caution) : kDefaultCautionFactor);
      break;
    }
    case InfoKey::THREAD_NUM:
      thread_request = ThreadPool::clamp_size(n);
      // Without a budget yet the helpers are built when the next search starts: managers send
      // max_memory after the thread count as often as before it, and 64 threads built at once
      // would take the process far past a budget that follows a moment later.
      if (max_memory_given) fit_threads_and_table();
      break;
    case InfoKey::SHOW_DETAIL: show_detail = n > 0; break;
    case InfoKey::USEDATABASE:
      // A search that has just answered merges its results right after, reading the setting
      // then: let it finish first, so they are part of the save below (a running ponder search
      // is not waited for; it reads the new setting when it ends).
      if (n <= 0 && !pondering) thread_pool().wait_until_idle();
      use_database = n > 0;
      if (!use_database && database_ != nullptr) save_database();
      break;
    case InfoKey::RULE: set_rule(n); break;
    case InfoKey::EVALUATION: set_evaluation(saturate_int32(n)); break;
    case InfoKey::GAME_TYPE:
    case InfoKey::FOLDER:
    case InfoKey::PARAMS:
    case InfoKey::MATCH_MODE:
    case InfoKey::NONE:
      break;  // accepted; the engine keeps no files of the manager's
  }
}

void Protocol::resize_transposition_table(std::uint64_t bytes, std::uint64_t room_for_old) {
  // A size the machine cannot provide must not end a game: the table settles for what it got.
  ResizeResult result = transposition_table().resize(bytes, TranspositionTable::Commit::IN_BACKGROUND, room_for_old);
  if (result.fell_back) send("ERROR not enough memory, hash table reduced to ", result.bytes, " bytes");
}

void Protocol::fit_threads_and_table(CutReport report) {
  ThreadPool& pool = thread_pool();
  const SearchMemoryPlan plan = plan_search_memory(static_cast<std::uint64_t>(max_memory), thread_request);
  // The budget holds at every step, not only at the end: what shrinks is given back before what
  // grows is allocated. Helpers that go, go first; the old table stays beside the new one only
  // when both fit with the helpers to come; new helpers come last. The helpers of the last search
  // may still be reading the table.
  pool.wait_until_idle();
  const auto size = static_cast<std::uint64_t>(plan.threads);
  const bool deeper_cut = size < pool.size;
  if (size < pool.size) pool.set_size(plan.threads, static_cast<std::int64_t>(pool.multi_pv));
  if (plan.threads < thread_request && (report == CutReport::any || deeper_cut))
    send("ERROR not enough memory for ", thread_request, " search threads, using ", plan.threads);
  resize_transposition_table(plan.table_budget, plan.room_for_old_table);
  if (size > pool.size) pool.set_size(plan.threads, static_cast<std::int64_t>(pool.multi_pv));
}

SearchLimits Protocol::build_search_limits() const {
  SearchLimits limits;
  limits.time_left = static_cast<std::int32_t>(std::max<std::int64_t>(std::int64_t{time_left} - kTimeSafetyMs, 0));
  limits.time_increment = time_increment;
  limits.max_depth = limits.time_left != 0 ? 0 : max_depth;
  limits.turn_time = turn_budget_ms(timeout_turn, 1, 0, thread_pool().main()->answer_lag.recent_max_ms());
  limits.match_time = static_cast<std::int32_t>(static_cast<std::uint32_t>(timeout_match) >> kMatchTimeUnitShift);
  limits.board_cells = board_height * board_width;
  limits.max_nodes = max_node;
  limits.start_time = line_time_ms_;
  limits.blocked = blocked;
  return limits;
}

void Protocol::build_requested_threads() {
  ThreadPool& pool = thread_pool();
  if (!max_memory_given && pool.size != static_cast<std::uint64_t>(thread_request))
    pool.set_size(thread_request, static_cast<std::int64_t>(pool.multi_pv));
}

void Protocol::think(bool ponder) {
  ThreadPool& pool = thread_pool();
  pool.wait_until_idle();
  build_requested_threads();
  SearchLimits limits = build_search_limits();
  SearchSettings settings;
  settings.use_database = use_database;
  settings.database = database_.get();
  board_->settle_black();
  // Set before the search thread wakes: a command arriving the moment think returns must already
  // see the search running.
  searching = true;
  pool.begin_search(*board_, limits, this, ponder, settings);
}

void Protocol::forget_previous_search() { thread_pool().main()->forget_previous_search(); }

void Protocol::handle_end() {
  ponder_allowed = false;
  // A search in depth mode has no clock: stop it rather than let the manager kill the engine.
  thread_pool().stop = true;
  thread_pool().wait_until_idle();
  thread_pool().main()->ponder = false;
}

bool Protocol::wait_for_search_listening() {
  auto is_stop = [](const std::string& text) {
    const CommandId id = identify_command(trim(text)).id;
    return id == CommandId::END || id == CommandId::YXSTOP;
  };
  ThreadPool& pool = thread_pool();
  bool stop_waiting = false;
  while (!pool.wait_until_idle_for(kInputCheckInterval)) {
    if (!stop_waiting && reader_->queue.holds_or_ended(is_stop)) {
      pool.stop = true;
      stop_waiting = true;
    }
  }
  return stop_waiting || reader_->queue.holds_or_ended(is_stop);
}

void Protocol::handle_ponder(std::string_view argument) {
  // The search that queued this PONDER is normally just finishing, but a PONDER can also arrive
  // in the middle of a long search: END and YXSTOP must not queue up behind it. A guess that one
  // of them would cancel at once is not started at all.
  if (wait_for_search_listening()) return;
  // Without threads a guess would be searched on the caller's own thread and hold it until the
  // next command, which then could never arrive.
  if (!ponder_allowed || !platform::kHasThreads) return;
  std::int64_t y = 0, x = 0;
  if (!parse_point(argument, y, x)) return;
  if (y >= board_->height() || x >= board_->width()) return;
  const Point p = make_point(static_cast<int>(x), static_cast<int>(y));
  if (board_->stone(p) != 0) return;
  ponder_move = p | kColorBits2;
  place_opponent(y, x);
  pondering = true;
  think(true);
}

void Protocol::handle_nbest(std::string_view argument) {
  std::vector<std::int64_t> numbers = split_numbers(argument, kCommaSeparators);
  // The count keeps its low 32 bits; a count whose low bits are 0 is as bad as 0 itself.
  const std::uint32_t count = numbers.size() == 1 && numbers[0] > 0 ? static_cast<std::uint32_t>(numbers[0]) : 0;
  if (count == 0)
    send("ERROR bad PV count");
  else
    thread_pool().set_multi_pv(count);
  think(false);
}

void Protocol::read_points(bool add) {
  // No range check: a point off the board simply matches no move. A block longer than the board
  // has squares is malformed.
  const std::size_t max_lines = static_cast<std::size_t>(board_->height() * board_->width());
  for (std::size_t count = 0;; ++count) {
    std::optional<std::string> line = next_block_line();
    if (!line || line->find("DONE") != std::string::npos) return;
    std::vector<std::int64_t> numbers = split_numbers(*line, kCommaSeparators);
    if (numbers.size() != 2 || count >= max_lines) {
      send("ERROR x,y or DONE expected after YXBLOCK");
      return;
    }
    // x + 32 y in 64 bits, kept to the low 12 bits that point comparisons use.
    const Point p = static_cast<Point>((static_cast<std::uint64_t>(numbers[1]) + 32 * static_cast<std::uint64_t>(numbers[0])) & 0xfff);
    if (add)
      blocked.push_back(p);
    else
      std::erase_if(blocked, [p](Point q) { return (q & 0xfff) == p; });
  }
}

std::string unsupported_rule_text(std::int64_t value) {
  return "ERROR rule " + std::to_string(value) + " is not supported (0 freestyle, 1 standard, 4 renju)";
}

std::string unsupported_evaluation_text(std::int64_t value) {
  return "ERROR evaluation " + std::to_string(value) + " is not supported (0 classic, 1 learned)";
}

void Protocol::set_rule(std::int64_t value) {
  const std::optional<Rule> rule = rule_from_value(value);
  if (!rule) {
    send(unsupported_rule_text(value), "; the rule stays ", rule_name(board_->rule()));
    return;
  }
  if (*rule == board_->rule()) return;
  // A ponder guess has been taken back before this runs; helpers may still be ending the last
  // search, and they read the board's tables.
  ThreadPool& pool = thread_pool();
  pool.wait_until_idle();
  board_->set_rule(*rule);
  forget_previous_search();
  // The new rule's tables count against the memory budget; the thread cut the manager already
  // heard of is not told again.
  if (max_memory_given) fit_threads_and_table(CutReport::deeper);
  note_for_debug(std::string("RULE ") + rule_name(*rule));
}

void Protocol::set_evaluation(std::int64_t value) {
  const std::optional<Evaluation> evaluation = evaluation_from_value(value);
  if (!evaluation) {
    send(unsupported_evaluation_text(value), "; the evaluation stays ", evaluation_name(board_->evaluation()));
    return;
  }
  if (*evaluation == board_->evaluation()) return;
  // As for a rule: the ponder guess is back off the board, and helpers still ending the last
  // search read the board's tables. The learned tables are shared by every board, so the memory
  // budget is unchanged.
  thread_pool().wait_until_idle();
  board_->set_evaluation(*evaluation);
  forget_previous_search();
  note_for_debug(std::string("EVALUATION ") + evaluation_name(*evaluation));
}

void Protocol::note_for_debug(const std::string& text) {
  if (Logger::level() > Logger::DEBUG) return;
  const std::string line = text + "\n";
  platform::write_stderr(line.data(), line.size());
}

void Protocol::show_forbidden() {
  // Black's forbidden points under renju carry threat class 1; the other rules have none, and the
  // reply keeps its shape. The search thread may place its move on the board meanwhile.
  std::lock_guard lock(board_mutex_);
  board_->settle_black();
  const Color black = board_->forbidden_color();
  std::string line = "FORBID ";
  for (int y = 0; y < board_->height() && black != 0; ++y)
    for (int x = 0; x < board_->width(); ++x) {
      const Point p = make_point(x, y);
      if (board_->stone(p) != 0 || board_->class_of_color(p, black) != CLASS_FORBIDDEN) continue;
      char digits[5];
      std::snprintf(digits, sizeof digits, "%02d%02d", point_y(p), point_x(p));
      line += digits;
    }
  line += '.';
  send(line);
}

void Protocol::query_database() {
  query_moves.clear();
  const std::size_t max_lines = static_cast<std::size_t>(board_->height() * board_->width());
  for (;;) {
    std::optional<std::string> line = next_block_line();
    if (!line) return;
    if (line->find("DONE") != std::string::npos) break;
    std::vector<std::int64_t> numbers = split_numbers(*line, kCommaSeparators);
    if (numbers.size() != 2 || query_moves.size() >= max_lines) {
      send("ERROR x,y or DONE expected after YXQUERYDATABASEALL");
      return;
    }
    query_moves.push_back(static_cast<Point>(
        (static_cast<std::uint64_t>(numbers[1]) + 32 * static_cast<std::uint64_t>(numbers[0])) & 0xfff));
  }
  if (!use_database) return;
  send("MESSAGE DATABASE REFRESH");
  if (database_ != nullptr) report_database_moves();
  send("MESSAGE DATABASE DONE");
}

void Protocol::report_database_moves() {
  // The search thread may place its move on the board meanwhile.
  std::lock_guard lock(board_mutex_);
  const BoardState& st = board_->state();
  if (st.class_count1[CLASS_FIVE] != 0 || st.class_count2[CLASS_FIVE] != 0) return;
  std::vector<Move> moves(query_moves.begin(), query_moves.end());
  for (Move candidate : generate_root_candidates(*board_)) {
    const Point p = move_square(candidate);
    moves.push_back(p);
    const DbResult known = database_->query(make_db_record(moves, board_->height(), board_->width(), board_->rule()));
    moves.pop_back();
    if (known.depth == 0) continue;
    send("MESSAGE DATABASE ", point_y(p), " ", point_x(p), " ", static_cast<unsigned>(known.label), " ",
         known.score, " ", known.depth);
  }
}

void Protocol::send_line(std::string_view line) { output_.send_line(line); }

void Protocol::place_own_move(int y, int x) {
  // The search thread's only write to the game board; a database query may be reading it.
  std::lock_guard lock(board_mutex_);
  place_own(y, x);
}

void Protocol::set_database(const std::string& path) {
  // The search thread merges into the open database after every search: it must be done with
  // it before the database is replaced.
  thread_pool().wait_until_idle();
  database_path = path;
  auto fresh = std::make_unique<Database>(path);
  if (database_ != nullptr) save_database();  // what the old one learned
  fresh->load();
  // Records the save above could not write stay pending: a reload of the same file keeps them,
  // the database of another file is saved again at the next save points.
  fresh->take_over(std::move(database_));
  database_ = std::move(fresh);
  send_database_reports();
}

void Protocol::save_database() {
  database_->save();
  send_database_reports();
}

void Protocol::send_database_reports() {
  for (const std::string& line : database_->take_reports()) send(line);
}

void Protocol::send_report(std::span<const ReportVariation> variations, const ReportContext& context) {
  send("MESSAGE ", search_report_text(variations, context));
}

void Protocol::send_realtime_best(int y, int x) {
  send("MESSAGE REALTIME REFRESH");
  send("MESSAGE REALTIME BEST ", y, ",", x);
}

void Protocol::send_mood(const MoodChange& change) { send_line(mood_line(change)); }

void Protocol::send_answer(int y, int x) { send(y, ",", x); }

void Protocol::queue_ponder(int y, int x) {
  push_input("ponder " + std::to_string(y) + "," + std::to_string(x), /*from_engine=*/true);
}

bool Protocol::is_pondering() const { return pondering; }

void Protocol::end_pondering() { pondering = false; }

void Protocol::end_searching() { searching = false; }

void Protocol::send_about() {
  std::string version = std::string(kEngineVersion) + "-" + std::string(kEngineBranch) + "-" + kBuildRevision;
  auto pair = [](std::string_view key, std::string_view value) {
    return std::string(key) + "=\"" + std::string(value) + "\"";
  };
  send(pair("name", kEngineName), ", ", pair("version", version), ", ", pair("build", kEngineBuild), ", ",
       pair("variant", kEngineVariant), ", ", pair("author", kEngineAuthor), ", ", pair("country", kEngineCountry));
}

void Protocol::send_show_info() {
  send("MESSAGE INFO MAX_THREAD_NUM ", kMaxThreadNumber);
  send("MESSAGE INFO MAX_HASH_SIZE ", kMaxHashSizeLog2);
  // Only the opt-in is reported: GUIs and tools read the classic engine's two lines as they were.
  if (board_->evaluation() == Evaluation::learned)
    send("MESSAGE INFO EVALUATION ", evaluation_name(Evaluation::learned));
}

}  // namespace korvel

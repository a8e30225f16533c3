#include "protocol/protocol.h"

#include <exception>
#include <thread>

#include "frame/version.h"
#include "platform/clock.h"
#include "protocol/text_forms.h"
#include "search/thread_pool.h"

namespace korvel {

namespace {

constexpr std::string_view kEngineName = "Korvel";
constexpr std::string_view kEngineVersion = "1.0.5";
constexpr std::string_view kEngineBranch = "master";
constexpr std::string_view kEngineBuild = "Brisk";
constexpr std::string_view kEngineVariant = "FreeStyle";
constexpr std::string_view kEngineAuthor = "Korvel developers";
constexpr std::string_view kEngineCountry = "DE";

// Engine limits reported by YXSHOWINFO: one search thread, hash sizes up to 2^26 KiB.
constexpr int kMaxThreadNumber = 1;
constexpr int kMaxHashSizeLog2 = 26;

}  // namespace

// Everything the detached reader thread touches. It is shared with the thread, so it outlives the
// Protocol: a line arriving while the engine exits lands in a queue that still exists.
struct Protocol::ReaderChannel {
  std::shared_ptr<LineSource> source;
  CommandQueue queue;
  std::atomic<bool> reader_stop{false};
};

Protocol::Protocol(int /*board_size*/, std::shared_ptr<LineSource> input, OutputSink& output)
    : output_(output), reader_(std::make_shared<ReaderChannel>()) {
  reader_->source = std::move(input);
  start_reader();
}

Protocol::~Protocol() { reader_->reader_stop = true; }

void Protocol::start_reader() {
  reader_->reader_stop = false;
  std::thread([channel = reader_] {
    while (!channel->reader_stop) {
      std::optional<std::string> line = channel->source->read_line();
      if (!line) break;
      std::string upper = to_upper(*line);
      // Compared before trimming: "END " does not stop the reader, yet is dispatched as END.
      if (upper == "END") channel->reader_stop = true;
      channel->queue.push(std::move(upper), platform::now_ms());
    }
    // End of input (or END): whoever waits for a line from now on gets "no more input".
    channel->queue.close();
  }).detach();
}

void Protocol::push_input(std::string_view text) {
  std::string upper = to_upper(text);
  std::int64_t now = platform::now_ms();
  std::string_view rest = upper;
  for (auto newline = rest.find('\n'); newline != std::string_view::npos; newline = rest.find('\n')) {
    reader_->queue.push(trim(rest.substr(0, newline)), now);
    rest.remove_prefix(newline + 1);
  }
  reader_->queue.push(trim(rest), now);
}

std::optional<std::string> Protocol::next_line() {
  std::optional<QueuedLine> line = reader_->queue.pop();
  if (!line) return std::nullopt;
  line_time_ms_ = line->read_time_ms;
  return trim(line->text);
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
        send("MESSAGE : BAD COMMAND ", line, " IN SEARCH MODE");
        return true;
    }
  }
  if (pondering && ponder_move != 0) {
    // Ponder hit and miss are decided by the search's own flags; until a ponder search can run,
    // any other command simply ends it.
    if (command.id == CommandId::INFO) return false;
    thread_pool().stop = true;
    ponder_move = 0;
  }
  return false;
}

bool Protocol::handle(const IdentifiedCommand& command, std::string_view line) {
  if (is_gui_command(command.id)) gui_mode_ = true;
  switch (command.id) {
    case CommandId::ABOUT:
      send_about();
      break;
    case CommandId::END:
      handle_end();
      return false;
    case CommandId::UNKNOWN:
      send("UNKNOWN ", line);
      break;
    case CommandId::YXSHOWINFO:
      send_show_info();
      break;
    default:
      // Recognised; handled by the game, search and database commands as they arrive.
      break;
  }
  return true;
}

void Protocol::handle_end() {
  ponder_allowed = false;
  thread_pool().wait_until_idle();
}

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
}

}  // namespace korvel

// Arbitrary bytes as the manager's input, driven through a whole Protocol with its reader thread
// and the real search thread. The input is cut into lines and a few lines are rewritten first so
// that every input stays fast and harmless: searches are held to a tiny node count and short
// clocks, the hash table stays small, and a database path always names the fuzzer's own file.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "protocol/commands.h"
#include "protocol/line_io.h"
#include "protocol/protocol.h"
#include "protocol/text_forms.h"
#include "search/thread.h"
#include "tt/transposition_table.h"

namespace korvel {
namespace {

constexpr std::int64_t kNodeLimit = 1500;
constexpr std::int64_t kClockLimitMs = 200;
constexpr std::int64_t kMemoryLimitBytes = 4 << 20;
constexpr std::int64_t kHashLimitKiB = 4096;
constexpr std::uint64_t kTableBytes = 256 << 10;

// An INFO setting kept to [low, high]; a value outside becomes `fallback`.
struct SettingBound {
  InfoKey key;
  std::string_view word;
  std::int64_t low;
  std::int64_t high;
  std::int64_t fallback;
};

// MAX_NODE 0 or below means "no limit", and a negative HASH_SIZE asks for the largest table.
constexpr SettingBound kBounds[] = {
    {InfoKey::MAX_NODE, "MAX_NODE", 1, kNodeLimit, kNodeLimit},
    {InfoKey::TIMEOUT_TURN, "TIMEOUT_TURN", INT64_MIN, kClockLimitMs, kClockLimitMs},
    {InfoKey::TIME_LEFT, "TIME_LEFT", INT64_MIN, kClockLimitMs, kClockLimitMs},
    {InfoKey::MAX_MEMORY, "MAX_MEMORY", INT64_MIN, kMemoryLimitBytes, kMemoryLimitBytes},
    {InfoKey::HASH_SIZE, "HASH_SIZE", 0, kHashLimitKiB, kHashLimitKiB},
};

const std::filesystem::path& database_file() {
  static const std::filesystem::path path = fuzz::scratch_directory() / "fuzz.db";
  return path;
}

// The line as the engine will see it, or its harmless replacement.
std::string rewrite_line(std::string_view line, bool follows_set_database) {
  if (follows_set_database) return database_file().string();
  const IdentifiedCommand command = identify_command(to_upper(trim(line)));
  if (command.id != CommandId::INFO) return std::string(line);
  const IdentifiedInfo info = identify_info_key(command.argument);
  const std::vector<std::int64_t> numbers = split_numbers(info.value, kCommaSeparators);
  for (const SettingBound& bound : kBounds) {
    if (info.key != bound.key || numbers.empty()) continue;
    if (numbers.front() < bound.low || numbers.front() > bound.high)
      return "INFO " + std::string(bound.word) + " " + std::to_string(bound.fallback);
  }
  return std::string(line);
}

std::string rewrite_input(std::string_view data) {
  // Cut at CR as well as LF and join with LF: the lines analysed here are then exactly the lines
  // the reader hands to the engine, however it treats a lone CR.
  std::string script = "INFO MAX_NODE " + std::to_string(kNodeLimit) + "\n";
  bool follows_set_database = false;
  std::size_t start = 0;
  while (start <= data.size()) {
    std::size_t end = data.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = data.size();
    const std::string_view line = data.substr(start, end - start);
    script += rewrite_line(line, follows_set_database);
    script += '\n';
    follows_set_database = identify_command(to_upper(trim(line))).id == CommandId::YXSETDATABASE;
    start = end + 1;
  }
  return script;
}

// Process-wide objects a previous input may have changed.
void reset_engine_state() {
  thread_pool().multi_pv = 1;
  transposition_table().resize(kTableBytes);
  transposition_table().clear();
  fuzz::remove_database_files(database_file().string());
}

}  // namespace
}  // namespace korvel

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  korvel::fuzz::initialize_engine_once();
  korvel::transposition_table().resize(korvel::kTableBytes);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvel;
  reset_engine_state();
  const std::string script = rewrite_input(std::string_view(reinterpret_cast<const char*>(data), size));
  fuzz::DiscardSink sink;
  {
    Protocol protocol(20, make_string_source(script), sink);
    protocol.run();
  }
  return 0;
}

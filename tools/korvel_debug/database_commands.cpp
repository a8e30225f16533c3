// Looking into database files: every record as stored, and the record a move list makes.
#include <chrono>
#include <ctime>
#include <cstdio>
#include <fstream>
#include <random>
#include <iterator>
#include <string>
#include <vector>

#include "board/types.h"
#include "database/database.h"
#include "database/db_record.h"
#include "database/symmetry.h"
#include "platform/memory.h"
#include "debug_command.h"
#include "protocol/text_forms.h"

namespace korvel::debug {

namespace {

constexpr int kDefaultBoardSize = 15;
constexpr std::size_t kCountBytes = 4;

// Two lower-case digits per byte with no separators: 0f a0 becomes 0fa0. The buffer holds the two
// digits and the terminating zero.
std::string hex(std::span<const std::uint8_t> bytes) {
  std::string text;
  char pair[4];
  for (std::uint8_t byte : bytes) {
    std::snprintf(pair, sizeof pair, "%02x", byte);
    text += pair;
  }
  return text;
}

void print_record(const DbRecord& record) {
  std::printf("key %s label %u score %d depth %u", hex(record.key()).c_str(), static_cast<unsigned>(record.label()),
              record.score(), static_cast<unsigned>(record.depth()));
}

// Walks the raw bytes instead of loading through Database, so a damaged file can still be listed
// up to the break. After the count, each record is a two-byte key length, the key, a two-byte
// value length and the value, lengths lowest byte first. The walk runs to the end of the file, not
// to the announced count, so the two can be compared at the end.
int run_db(const Args& args) {
  if (args.size() != 2) return fail("usage: korvel-debug db FILE");
  std::ifstream in(args[1], std::ios::binary);
  if (!in) return fail("cannot open the file");
  const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (file.size() < kCountBytes) {
    std::printf("damaged: %zu bytes, no record count\n", file.size());
    return 1;
  }
  // The top byte is widened to unsigned before the shift, because 24 places could push a set bit
  // into the sign of an int. Bytes 2c 01 00 00 give 300.
  const std::uint32_t announced = file[0] | (file[1] << 8) | (file[2] << 16) | (static_cast<std::uint32_t>(file[3]) << 24);
  std::size_t at = kCountBytes, found = 0, out_of_order = 0, not_canonical = 0;
  DbRecord previous;
  bool cut_short = false;
  while (at < file.size()) {
    const std::span<const std::uint8_t> rest = std::span(file).subspan(at);
    // SIZE_MAX stands for a length that is not there; a real one is at most 65535.
    const std::size_t key = rest.size() >= 2 ? rest[0] | (rest[1] << 8) : SIZE_MAX;
    const std::size_t value_at = 2 + key;
    // The order of the tests matters: the key length must exist, then the value's two length
    // bytes, before those are read. A key of 3 and a value of 5 bytes put value_at at 5 and need 5
    // + 2 + 5 = 12 bytes.
    if (key == SIZE_MAX || rest.size() < value_at + 2 || rest.size() < value_at + 2 + (rest[value_at] | (rest[value_at + 1] << 8))) {
      cut_short = true;
      break;
    }
    const std::size_t value = rest[value_at] | (rest[value_at + 1] << 8);
    const DbRecord record(rest.subspan(2, key), rest.subspan(value_at + 2, value));
    // canonicalize changes its argument, so it gets a copy and the stored form can be printed and
    // compared with it.
    DbRecord canonical = record;
    canonicalize(canonical);
    std::printf("%zu ", found);
    print_record(record);
    // Keys must rise strictly: an equal neighbour is marked too. The first record has nothing
    // before it, hence the found test.
    if (found > 0 && compare_keys(previous, record) >= 0) {
      std::printf(" OUT-OF-ORDER");
      ++out_of_order;
    }
    if (compare_keys(canonical, record) != 0) {
      std::printf(" NOT-CANONICAL");
      ++not_canonical;
    }
    std::printf("\n");
    previous = record;
    at += value_at + 2 + value;
    ++found;
  }
  std::printf("records %zu announced %u out-of-order %zu not-canonical %zu%s\n", found, announced, out_of_order,
              not_canonical, cut_short ? " cut-short" : "");
  // The status reflects structure only; records out of order or not canonical are counted but
  // still give 0.
  return cut_short || found != announced ? 1 : 0;
}

int run_record(const Args& args) {
  std::size_t first = 1;
  int size = kDefaultBoardSize;
  // An argument without a comma is taken as the size, since a move has to contain one.
  if (args.size() > 1 && args[1].find(',') == std::string::npos) {
    if (!parse_number(args[1], size) || size < kMinBoardSize || size > kMaxBoardSize)
      return fail("usage: korvel-debug record [SIZE] Y,X ...");
    first = 2;
  }
  std::vector<Move> moves;
  for (std::size_t i = first; i < args.size(); ++i) {
    const auto numbers = split_numbers(args[i], kCommaSeparators);
    // The range test comes before the narrowing to int. Row is written first, but make_point takes
    // x first, hence numbers[1] before numbers[0] below.
    if (numbers.size() != 2 || numbers[0] < 0 || numbers[0] >= size || numbers[1] < 0 || numbers[1] >= size)
      return fail("moves are Y,X on the board");
    moves.push_back(make_point(static_cast<int>(numbers[1]), static_cast<int>(numbers[0])));
  }
  const DbRecord record = make_db_record(moves, size, size);
  std::printf("record %s\n", hex(record.bytes()).c_str());
  print_record(record);
  std::printf("\n");
  return 0;
}

// Random positions of 4 to 40 stones on a 15 x 15 board, as the search would record them.
DbRecord random_record(std::mt19937_64& rng) {
  constexpr int kSize = 15;
  std::vector<Move> squares;
  for (int p = 0; p < kSize * kSize; ++p) squares.push_back(make_point(p % kSize, p / kSize));
  const std::size_t stones = 4 + rng() % 37;
  // A shuffle stopped after the first stones slots: each slot swaps with itself or a later one, so
  // no square is drawn twice.
  for (std::size_t i = 0; i < stones; ++i) std::swap(squares[i], squares[i + rng() % (squares.size() - i)]);
  squares.resize(stones);
  DbRecord record = make_db_record(squares, kSize, kSize);
  record.set_label(kLabelSearched);
  // The remainder is narrowed to a signed type first; subtracting 500 from the unsigned value
  // would wrap. Scores run from -500 to 499.
  record.set_score(static_cast<std::int16_t>(rng() % 1000) - 500);
  // Depth is 1 to 30 and never 0, the value run_db_speed counts as a miss.
  record.set_depth(static_cast<std::uint16_t>(1 + rng() % 30));
  return record;
}

int run_db_make(const Args& args) {
  std::size_t count = 0;
  if (args.size() != 3 || !parse_number(args[1], count)) return fail("usage: korvel-debug db-make N FILE");
  Database database(args[2]);
  // Seeded with N, so the same N draws the same records again.
  std::mt19937_64 rng(count);
  for (std::size_t i = 0; i < count; ++i) database.merge(random_record(rng));
  const bool saved = database.save();
  for (const std::string& line : database.take_reports()) std::printf("%s\n", line.c_str());
  std::printf("records %u\n", database.count());
  return saved ? 0 : 1;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double cpu_seconds_since(std::clock_t start) { return static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC; }

// Peak resident memory of this process so far, in MiB.
double peak_mib() { return static_cast<double>(platform::peak_resident_bytes()) / (1024.0 * 1024.0); }

int run_db_speed(const Args& args) {
  if (args.size() != 2) return fail("usage: korvel-debug db-speed FILE");
  constexpr std::size_t kLookups = 2'000'000;
  constexpr std::size_t kMerges = 10'000;
  std::printf("peak memory before loading %.1f MiB\n", peak_mib());
  Database database(args[1]);
  auto start = std::chrono::steady_clock::now();
  std::clock_t cpu = std::clock();
  const bool loaded = database.load();
  std::printf("load %.3f s (%.3f s of CPU), %u records, whole %d, peak memory %.1f MiB\n", seconds_since(start),
              cpu_seconds_since(cpu), database.count(), loaded, peak_mib());
  const std::vector<DbRecord> stored = database.records();
  // Without records the probe choice below would take a remainder by zero.
  if (stored.empty()) return 1;
  std::mt19937_64 rng(1);
  // The engine asks with a record it has just built, so the probes are copied out first (in
  // allocation order): reaching into the scattered copies of all stored records would time the
  // benchmark's own cache misses rather than the lookup.
  constexpr std::size_t kProbes = 1 << 16;
  std::vector<DbRecord> probes;
  probes.reserve(kProbes);
  for (std::size_t i = 0; i < kProbes; ++i) probes.push_back(stored[rng() % stored.size()]);
  std::uint64_t found = 0;
  start = std::chrono::steady_clock::now();
  cpu = std::clock();
  // Probes are reused in a circle, and the sum is printed afterwards, which keeps the queries from
  // being optimised away.
  for (std::size_t i = 0; i < kLookups; ++i) found += database.query(probes[i % kProbes]).depth != 0;
  const double lookup_seconds = seconds_since(start);
  const double lookup_cpu = cpu_seconds_since(cpu);
  std::printf("lookups %.2f million per second (%.2f million per CPU second; %llu found)\n",
              kLookups / lookup_seconds / 1e6, kLookups / lookup_cpu / 1e6, static_cast<unsigned long long>(found));
  std::vector<DbRecord> fresh;
  // Built before the clock starts, so only the merging is timed.
  for (std::size_t i = 0; i < kMerges; ++i) fresh.push_back(random_record(rng));
  start = std::chrono::steady_clock::now();
  cpu = std::clock();
  for (DbRecord& record : fresh) database.merge(std::move(record));
  std::printf("merge of %zu new records %.3f s (%.3f s of CPU)\n", kMerges, seconds_since(start), cpu_seconds_since(cpu));
  start = std::chrono::steady_clock::now();
  cpu = std::clock();
  // The database now holds the random records, so saving makes this more than a read-only run on
  // FILE.
  const bool saved = database.save();
  std::printf("save %.3f s (%.3f s of CPU; saved %d), peak memory %.1f MiB\n", seconds_since(start),
              cpu_seconds_since(cpu), saved, peak_mib());
  for (const std::string& line : database.take_reports()) std::printf("%s\n", line.c_str());
  return saved ? 0 : 1;
}

}  // namespace

std::vector<DebugCommand> database_commands() {
  return {
      {"db", "db FILE\n      dumps a database file: one line per record (key bytes in hex, label, score, depth),\n"
             "      OUT-OF-ORDER and NOT-CANONICAL marks, then the counts; status 1 when damaged",
       run_db},
      {"record", "record [SIZE] Y,X ...\n      the canonical database record of a move list (SIZE default 15)", run_record},
      {"db-make", "db-make N FILE\n      writes a database of N random canonical 15 x 15 records (for speed tests)", run_db_make},
      {"db-speed", "db-speed FILE\n      load time and peak memory, lookups per second, merge of 10 000 records, save time",
       run_db_speed},
  };
}

}  // namespace korvel::debug

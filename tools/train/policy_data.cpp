/*
 * Builds move-choice samples from positions and carries them to and from a binary file. A sample
 * lists the squares the mover could play, in row order, as two parallel lists of combinations,
 * with the chosen square kept as an index into them. The writer and the reader go through the same
 * pair of byte helpers, so the field order in write and in read_policy_file must change together,
 * along with kVersion.
 */
#include "policy_data.h"

#include <cstring>

#include "learned_features.h"

namespace korvel::train {

namespace {

constexpr char kMagic[4] = {'K', 'V', 'P', 'D'};
constexpr std::uint32_t kVersion = 1;

template <typename T>
bool put(std::FILE* f, T value) {
  unsigned char bytes[sizeof(T)];
  // Low byte first whatever the host's order: a 32-bit 1 becomes 01 00 00 00. Widening to 64 bits
  // keeps the shift defined for the one-byte types too.
  for (std::size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<unsigned char>(static_cast<std::uint64_t>(value) >> (8 * i));
  return std::fwrite(bytes, 1, sizeof(T), f) == sizeof(T);
}

template <typename T>
bool take(std::FILE* f, T& value) {
  unsigned char bytes[sizeof(T)];
  if (std::fread(bytes, 1, sizeof(T), f) != sizeof(T)) return false;
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) v |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
  value = static_cast<T>(v);
  return true;
}

}  // namespace

std::optional<PolicySample> policy_sample(const Board& board, Move chosen, std::uint32_t game) {
  const Color mover = board.color_to_move();
  const Color opponent = other_color(mover);
  PolicySample s;
  s.game = game;
  s.mover_set = static_cast<std::uint8_t>(table_set_of(board, mover));
  s.opponent_set = static_cast<std::uint8_t>(table_set_of(board, opponent));
  bool found = false;
  for (int y = 0; y < board.height(); ++y)
    for (int x = 0; x < board.width(); ++x) {
      const Point p = make_point(x, y);
      // A square skipped here takes no index, so the candidates are numbered without gaps.
      if (board.stone(p) != 0 || !board.in_area(p) || board.forbidden(move_of(p, mover))) continue;
      if (p == move_square(chosen)) {
        // Taken before the push, the size is the index this square is about to get: after three
        // earlier candidates it is 3.
        s.chosen = static_cast<std::uint16_t>(s.own.size());
        found = true;
      }
      const std::uint32_t word = board.combos_at(p);
      s.own.push_back(static_cast<std::uint16_t>(Board::combo_of_colour(word, mover)));
      s.opponent.push_back(static_cast<std::uint16_t>(Board::combo_of_colour(word, opponent)));
    }
  if (!found) return std::nullopt;
  return s;
}

PolicyWriter::PolicyWriter(const std::string& path) : file_(std::fopen(path.c_str(), "wb")) {
  if (file_ != nullptr) good_ = std::fwrite(kMagic, 1, 4, file_) == 4 && put(file_, kVersion);
}

PolicyWriter::~PolicyWriter() {
  if (file_ != nullptr) std::fclose(file_);
}

void PolicyWriter::write(const PolicySample& s) {
  if (!ok()) return;
  good_ = put(file_, s.game) && put(file_, s.mover_set) && put(file_, s.opponent_set) &&
          put(file_, static_cast<std::uint16_t>(s.own.size())) && put(file_, s.chosen);
  // The first failed put ends the loop and clears good_, which turns later calls to write into
  // no-ops.
  for (std::size_t i = 0; i < s.own.size() && good_; ++i) good_ = put(file_, s.own[i]) && put(file_, s.opponent[i]);
}

// Reports what the destructor cannot: fclose flushes the last buffered bytes, so a failure may
// first show here. Clearing file_ keeps the destructor from closing twice, and a second call
// returns false.
bool PolicyWriter::close() {
  if (file_ == nullptr) return false;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  return closed && good_;
}

std::optional<std::string> read_policy_file(const std::string& path, std::vector<PolicySample>& out) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return "cannot read " + path;
  char magic[4];
  std::uint32_t version = 0;
  if (std::fread(magic, 1, 4, f) != 4 || std::memcmp(magic, kMagic, 4) != 0 || !take(f, version) || version != kVersion) {
    std::fclose(f);
    return path + ": not a policy data file";
  }
  for (;;) {
    PolicySample s;
    if (!take(f, s.game)) break;  // the end
    std::uint16_t n = 0;
    // Requiring chosen < n also rejects a record with n = 0, so a sample that is read has at least
    // one candidate and a valid index, as the softmax in the fit needs.
    if (!take(f, s.mover_set) || !take(f, s.opponent_set) || !take(f, n) || !take(f, s.chosen) ||
        s.mover_set >= kLearnedSetCount || s.opponent_set >= kLearnedSetCount || s.chosen >= n) {
      std::fclose(f);
      return path + ": a damaged record after " + std::to_string(out.size());
    }
    s.own.resize(n);
    s.opponent.resize(n);
    for (std::uint16_t i = 0; i < n; ++i)
      if (!take(f, s.own[i]) || !take(f, s.opponent[i]) || s.own[i] >= kComboCount || s.opponent[i] >= kComboCount) {
        std::fclose(f);
        return path + ": a damaged record after " + std::to_string(out.size());
      }
    out.push_back(std::move(s));
  }
  std::fclose(f);
  return std::nullopt;
}

}  // namespace korvel::train

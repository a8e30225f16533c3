#pragma once

// What the move-ordering fit sees of a position: every empty square near the stones with its
// pattern combination for the side to move and for the opponent, and which of them the search
// chose. File: "KVPD", u32 version 1, then records: u32 game, u8 mover's table set, u8 the
// opponent's, u16 n, u16 chosen, n pairs {u16 own combination, u16 opponent's combination};
// little-endian.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "board/board.h"

namespace korvel::train {

struct PolicySample {
  std::uint32_t game = 0;
  std::uint8_t mover_set = 0;
  std::uint8_t opponent_set = 0;
  std::uint16_t chosen = 0;
  std::vector<std::uint16_t> own;       // per candidate square
  std::vector<std::uint16_t> opponent;
};

// The candidates of `board` and the index of `chosen` among them; nullopt when the chosen square
// is not among them (a move far from every stone).
std::optional<PolicySample> policy_sample(const Board& board, Move chosen, std::uint32_t game);

class PolicyWriter {
 public:
  explicit PolicyWriter(const std::string& path);
  ~PolicyWriter();
  PolicyWriter(const PolicyWriter&) = delete;
  PolicyWriter& operator=(const PolicyWriter&) = delete;
  bool ok() const { return file_ != nullptr && good_; }
  void write(const PolicySample& s);
  bool close();

 private:
  std::FILE* file_;
  bool good_ = true;
};

// Reads a whole file; an error (a bad header, a cut record) is returned as text.
std::optional<std::string> read_policy_file(const std::string& path, std::vector<PolicySample>& out);

}  // namespace korvel::train

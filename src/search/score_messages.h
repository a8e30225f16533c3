#pragma once

#include <optional>
#include <string>

namespace korvel {

// Remembers the scores of earlier searches of the game and produces the mood lines a GUI shows
// when the engine's outlook changes sharply (a win lost, a good position turned bad).
struct ScoreMood {
  static constexpr int kNone = -32001;

  bool win_seen = false;
  int peak_score = kNone;
  int last_score = kNone;

  void forget() { *this = ScoreMood{}; }
  // Takes the final score of a search; returns the line to print, if any.
  std::optional<std::string> update(int score);
};

}  // namespace korvel

#pragma once

#include <optional>

namespace korvel {

// The kinds of sharp change in outlook a GUI is told about.
enum class MoodFace {
  WIN_TURNED_LOSS,  // a win seen earlier is now a loss
  WIN_LOST,         // a win seen earlier is gone
  GOOD_TURNED_BAD,  // the last search's good score turned bad
  PEAK_LOST,        // a clear advantage fell to a disadvantage
};

struct MoodChange {
  MoodFace face;
  int from;  // the earlier score
  int to;    // the new one
};

// Remembers the scores of earlier searches of the game and tells when the engine's outlook
// changes sharply (a win lost, a good position turned bad).
struct ScoreMood {
  static constexpr int kNone = -32001;

  bool win_seen = false;
  int peak_score = kNone;
  int last_score = kNone;

  void forget() { *this = ScoreMood{}; }
  // Takes the final score of a search; returns the change to tell, if any.
  std::optional<MoodChange> update(int score);
};

}  // namespace korvel

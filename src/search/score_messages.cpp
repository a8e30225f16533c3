/*
 * Compares the score of each finished search with the remembered peak and the last score, and
 * reports at most one sharp change. A lost win is tested first and returns before the other two
 * tests run.
 */
#include "search/score_messages.h"

#include <algorithm>

namespace korvel {

namespace {

constexpr int kWinSeenThreshold = 31745;
constexpr int kWinLostThreshold = 31743;
constexpr int kLossThreshold = -31744;
constexpr int kGoodScore = 100;
constexpr int kBadScore = -50;
constexpr int kPeakScore = 151;
// From the smallest peak that counts, 151, the score must fall to -150: 151 + 150 = 301.
constexpr int kPeakDrop = 301;

}  // namespace

std::optional<MoodChange> ScoreMood::update(int s) {
  peak_score = std::max(peak_score, s);
  if (!win_seen && peak_score >= kWinSeenThreshold) win_seen = true;
  if (win_seen && s <= kWinLostThreshold) {
    const MoodChange change{s < kLossThreshold ? MoodFace::WIN_TURNED_LOSS : MoodFace::WIN_LOST, peak_score, s};
    win_seen = false;
    peak_score = kNone;
    last_score = s;
    return change;
  }
  std::optional<MoodChange> change;
  if (last_score > kGoodScore && s < kBadScore) {
    change = MoodChange{MoodFace::GOOD_TURNED_BAD, last_score, s};
    peak_score = kNone;
  } else if (peak_score >= kPeakScore && s < 0 && peak_score - s >= kPeakDrop) {
    change = MoodChange{MoodFace::PEAK_LOST, peak_score, s};
    peak_score = kNone;
  }
  last_score = s;
  return change;
}

}  // namespace korvel

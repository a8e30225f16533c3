#include "search/score_messages.h"

#include <algorithm>

#include "protocol/text_forms.h"

namespace korvel {

namespace {

constexpr int kWinSeenThreshold = 31745;
constexpr int kWinLostThreshold = 31743;
constexpr int kLossThreshold = -31744;
constexpr int kGoodScore = 100;
constexpr int kBadScore = -50;
constexpr int kPeakScore = 151;
constexpr int kPeakDrop = 301;

std::string mood_line(const char* face, int from, int to) {
  std::string line = "MESSAGE ";
  line += face;
  line += score_text(from);
  line += " -> ";
  line += score_text(to);
  return line;
}

}  // namespace

std::optional<std::string> ScoreMood::update(int s) {
  peak_score = std::max(peak_score, s);
  if (!win_seen && peak_score >= kWinSeenThreshold) win_seen = true;
  if (win_seen && s <= kWinLostThreshold) {
    std::string line = mood_line(s < kLossThreshold ? ":-O " : ":-{ ", peak_score, s);
    win_seen = false;
    peak_score = kNone;
    last_score = s;
    return line;
  }
  std::optional<std::string> line;
  if (last_score > kGoodScore && s < kBadScore) {
    line = mood_line(":-[ ", last_score, s);
    peak_score = kNone;
  } else if (peak_score >= kPeakScore && s < 0 && peak_score - s >= kPeakDrop) {
    line = mood_line(":-/ ", peak_score, s);
    peak_score = kNone;
  }
  last_score = s;
  return line;
}

}  // namespace korvel

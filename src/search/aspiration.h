#pragma once

#include <algorithm>

namespace korvel {

// The root search window of one variation. Shallow iterations search the full window; from
// depth 5 on the window starts narrow around the previous score and widens after each failure.
struct AspirationWindow {
  static constexpr int kInfinite = 32001;
  static constexpr int kFirstNarrowDepth = 5;
  static constexpr int kInitialDelta = 17;

  int alpha = -kInfinite;
  int beta = kInfinite;
  int delta = kInitialDelta;

  static AspirationWindow start(int depth, int previous_score) {
    AspirationWindow w;
    if (depth >= kFirstNarrowDepth) {
      w.alpha = std::max(previous_score - kInitialDelta, -kInfinite);
      w.beta = std::min(previous_score + kInitialDelta, kInfinite);
    }
    return w;
  }
  void fail_low(int best) {
    beta = (alpha + beta) / 2;
    alpha = std::max(best - delta, -kInfinite);
    widen();
  }
  void fail_high(int best) {
    alpha = (alpha + beta) / 2;
    beta = std::min(best + delta, kInfinite);
    widen();
  }
  void widen() { delta += delta / 4 + 5; }
};

// Evaluation bias of a search thread towards the previous score of the variation being searched.
inline int eval_offset_for(int depth, int previous_score) {
  constexpr int kBase = 42, kScale = 88, kSoftness = 200;
  if (depth < AspirationWindow::kFirstNarrowDepth) return kBase;
  int magnitude = previous_score < 0 ? -previous_score : previous_score;
  return kScale * previous_score / (magnitude + kSoftness) + kBase;
}

}  // namespace korvel

/*
 * Keeps recent lags in a ring, negatives raised to zero, and publishes their maximum atomically.
 */
#include "search/answer_lag.h"

#include <algorithm>

namespace korvel {

void AnswerLag::record(std::int64_t lag_ms) {
  lags_[next_] = std::max<std::int64_t>(lag_ms, 0);
  next_ = (next_ + 1) % kWindow;
  recent_max_.store(*std::max_element(lags_.begin(), lags_.end()), std::memory_order_relaxed);
}

}  // namespace korvel

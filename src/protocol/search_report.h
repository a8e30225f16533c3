#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace korvel {

enum class ReportBound { NONE, LOWER, UPPER };

// One principal variation as a progress report shows it.
struct ReportVariation {
  int depth = 0;
  int sel_depth = 0;
  int score = 0;
  ReportBound bound = ReportBound::NONE;  // only for the variation being searched
  std::vector<std::uint32_t> pv;
};

struct ReportContext {
  std::uint64_t nodes = 0;
  std::int64_t elapsed_ms = 1;  // clock now - search start + 1, so never 0
  int board_height = 20;
  bool gui_mode = false;
};

// The text after "MESSAGE " of a progress report. With more than one variation each one after the
// first starts a new output line ("\nMESSAGE "), and every section carries " multipv i".
std::string search_report_text(std::span<const ReportVariation> variations, const ReportContext& context);

}  // namespace korvel

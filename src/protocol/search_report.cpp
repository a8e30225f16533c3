/*
 * Turns search progress and changes of outlook into message text for the manager, working only
 * from the arguments and leaving the sending to the caller.
 */
#include "protocol/search_report.h"

#include "protocol/text_forms.h"

namespace korvel {

std::string search_report_text(std::span<const ReportVariation> variations, const ReportContext& context) {
  const bool several = variations.size() != 1;
  // Keeps the speed division below away from zero: 5000 nodes at 0 ms give "n/ms 5000", while "tm"
  // still prints the raw 0.
  const std::uint64_t elapsed = context.elapsed_ms > 0 ? static_cast<std::uint64_t>(context.elapsed_ms) : 1;
  std::string text;
  for (std::size_t i = 0; i < variations.size(); ++i) {
    const ReportVariation& v = variations[i];
    if (i > 0) text += "\nMESSAGE ";
    text += "depth " + std::to_string(v.depth) + "-" + std::to_string(v.sel_depth);
    if (several) text += " multipv " + std::to_string(i + 1);
    text += " ev " + score_text(v.score);
    if (v.bound == ReportBound::LOWER) text += " lowerbound";
    if (v.bound == ReportBound::UPPER) text += " upperbound";
    // Nodes, speed and time come from the shared context, so every variation's section repeats the
    // same figures.
    text += " n " + node_count_text(context.nodes);
    text += " n/ms " + std::to_string(context.nodes / elapsed);
    text += " tm " + std::to_string(context.elapsed_ms);
    text += " pv";
    for (std::uint32_t move : v.pv) {
      text += ' ';
      text += move_text(context.board_height, context.gui_mode, move);
    }
  }
  return text;
}

std::string mood_line(const MoodChange& change) {
  // Stays empty for a value without a case, so the score then follows "MESSAGE " directly; each
  // face brings its own trailing space.
  const char* face = "";
  switch (change.face) {
    case MoodFace::WIN_TURNED_LOSS: face = ":-O "; break;
    case MoodFace::WIN_LOST: face = ":-{ "; break;
    case MoodFace::GOOD_TURNED_BAD: face = ":-[ "; break;
    case MoodFace::PEAK_LOST: face = ":-/ "; break;
  }
  std::string line = "MESSAGE ";
  line += face;
  line += score_text(change.from);
  line += " -> ";
  line += score_text(change.to);
  return line;
}

}  // namespace korvel

#pragma once

#include <span>
#include <string>

#include "search/score_messages.h"
#include "search/search_listener.h"

namespace korvel {

// The text after "MESSAGE " of a progress report. With more than one variation each one after the
// first starts a new output line ("\nMESSAGE "), and every section carries " multipv i".
std::string search_report_text(std::span<const ReportVariation> variations, const ReportContext& context);

// The whole line of a change of outlook: "MESSAGE ", the face, the earlier score, " -> ", the new.
std::string mood_line(const MoodChange& change);

}  // namespace korvel

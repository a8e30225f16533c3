/*
 * Turns a rule number into a Rule, and a Rule into its name and each colour's five rule.
 */
#include "board/rule.h"

namespace korvel {

namespace {

constexpr std::int64_t kContinuousGameFlag = 2;

}  // namespace

std::optional<Rule> rule_from_value(std::int64_t value) {
  // With the flag cleared, 6 reads as 4 (renju) and 3 as 1; negatives keep their sign and match
  // nothing.
  switch (value & ~kContinuousGameFlag) {
    case 0: return Rule::freestyle;
    case 1: return Rule::standard;
    case 4: return Rule::renju;
    default: return std::nullopt;
  }
}

const char* rule_name(Rule rule) {
  switch (rule) {
    case Rule::standard: return "standard";
    case Rule::renju: return "renju";
    default: return "freestyle";
  }
}

FiveRule five_rule_of(Rule rule, Color colour, Color black) {
  switch (rule) {
    case Rule::standard: return FiveRule::exactly_five;
    // Compared with `black`, not kColor1, because either colour may have moved first.
    case Rule::renju: return colour == black ? FiveRule::exactly_five_forbidden : FiveRule::five_or_more;
    default: return FiveRule::five_or_more;
  }
}

}  // namespace korvel

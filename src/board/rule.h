#pragma once

// The three rule sets players and tournaments use. Freestyle: five or more in a row wins for
// either colour. Standard: exactly five wins for either colour; six or more wins nothing. Renju:
// black (the first player) wins only with exactly five and may not play a forbidden point (an
// overline, a double four or a double three); white wins with five or more.

#include <cstdint>
#include <optional>

#include "board/pattern_table.h"
#include "board/types.h"

namespace korvel {

enum class Rule : std::uint8_t { freestyle = 0, standard = 1, renju = 4 };

// The value a manager sends with INFO RULE. The continuous-game flag (2) does not change how a
// game is judged and is ignored; any other value asks for a rule this engine does not play.
std::optional<Rule> rule_from_value(std::int64_t value);
inline int rule_value(Rule rule) { return static_cast<int>(rule); }
const char* rule_name(Rule rule);  // "freestyle", "standard", "renju"

// How each colour's lines are read under `rule` when `black` (kColor1 or kColor2) moved first.
FiveRule five_rule_of(Rule rule, Color colour, Color black);

}  // namespace korvel

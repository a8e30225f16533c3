/*
 * Splits a protocol line into an identifier and its trimmed argument by scanning constant tables
 * from the top, where the first match wins. Commands must match as whole words, while INFO keys
 * match as bare prefixes. The reverse lookup reads the same command table, and the GUI test rests
 * on that lookup. Matching is case-sensitive against upper-case words.
 */
#include "protocol/commands.h"

#include <array>
#include <utility>

#include "protocol/text_forms.h"

namespace korvel {

namespace {

// The order in which the words are tried. Longer words sharing a prefix are safe here because a
// match needs a space or the end of the line right after the word.
constexpr std::array<std::pair<std::string_view, CommandId>, 27> kCommandWords{{
    {"ABOUT", CommandId::ABOUT},
    {"BEGIN", CommandId::BEGIN},
    {"END", CommandId::END},
    {"EVAL", CommandId::EVAL},
    {"TURN", CommandId::TURN},
    {"TAKEBACK", CommandId::TAKEBACK},
    {"BOARD", CommandId::BOARD},
    {"PLAY", CommandId::PLAY},
    {"START", CommandId::START},
    {"RECTSTART", CommandId::RECTSTART},
    {"RESTART", CommandId::RESTART},
    {"INFO", CommandId::INFO},
    {"PARAMS", CommandId::PARAMS},
    {"PONDER", CommandId::PONDER},
    {"SWAP2BOARD", CommandId::SWAP2BOARD},
    {"YXBLOCK", CommandId::YXBLOCK},
    {"YXBLOCKRESET", CommandId::YXBLOCKRESET},
    {"YXBLOCKUNDO", CommandId::YXBLOCKUNDO},
    {"YXBOARD", CommandId::YXBOARD},
    {"YXHASHCLEAR", CommandId::YXHASHCLEAR},
    {"YXNBEST", CommandId::YXNBEST},
    {"YXQUERYDATABASEALL", CommandId::YXQUERYDATABASEALL},
    {"YXSETDATABASE", CommandId::YXSETDATABASE},
    {"YXSHOWFORBID", CommandId::YXSHOWFORBID},
    {"YXSHOWINFO", CommandId::YXSHOWINFO},
    {"YXSTOP", CommandId::YXSTOP},
    {"YXSWAP2STEP2", CommandId::YXSWAP2STEP2},
}};

// Prefix-matched, in this order (so TIMEOUT_MATCH is tried before TIMEOUT_TURN, and TIME_LEFT
// cannot be shadowed by a shorter key).
constexpr std::array<std::pair<std::string_view, InfoKey>, 19> kInfoKeys{{
    {"TIMEOUT_MATCH", InfoKey::TIMEOUT_MATCH},
    {"TIMEOUT_TURN", InfoKey::TIMEOUT_TURN},
    {"TIME_LEFT", InfoKey::TIME_LEFT},
    {"TIME_INCREMENT", InfoKey::TIME_INCREMENT},
    {"GAME_TYPE", InfoKey::GAME_TYPE},
    {"RULE", InfoKey::RULE},
    {"FOLDER", InfoKey::FOLDER},
    {"MAX_MEMORY", InfoKey::MAX_MEMORY},
    {"PARAMS", InfoKey::PARAMS},
    {"MATCH_MODE", InfoKey::MATCH_MODE},
    {"PONDERING", InfoKey::PONDERING},
    {"MAX_DEPTH", InfoKey::MAX_DEPTH},
    {"MAX_NODE", InfoKey::MAX_NODE},
    {"HASH_SIZE", InfoKey::HASH_SIZE},
    {"CAUTION_FACTOR", InfoKey::CAUTION_FACTOR},
    {"THREAD_NUM", InfoKey::THREAD_NUM},
    {"SHOW_DETAIL", InfoKey::SHOW_DETAIL},
    {"USEDATABASE", InfoKey::USEDATABASE},
    {"EVALUATION", InfoKey::EVALUATION},
}};

}  // namespace

IdentifiedCommand identify_command(std::string_view line) {
  for (const auto& [word, id] : kCommandWords) {
    if (!line.starts_with(word)) continue;
    // The size test comes first so that the index is never past the end. "TURN 7,8" has a space at
    // index 4 and yields "7,8"; "YXBLOCKUNDO" has 'U' after YXBLOCK, so the scan goes on to its
    // own entry.
    if (line.size() == word.size() || line[word.size()] == ' ')
      return {id, trim(line.substr(word.size()))};
  }
  return {CommandId::UNKNOWN, {}};
}

// No separator is required after a key: "RULE4" gives RULE with "4". A key that begins another key
// must therefore stand after the longer one in the table.
IdentifiedInfo identify_info_key(std::string_view argument) {
  for (const auto& [word, key] : kInfoKeys)
    if (argument.starts_with(word)) return {key, trim(argument.substr(word.size()))};
  return {InfoKey::NONE, {}};
}

// Ids without a table entry, CommandId::UNKNOWN among them, give "UNKNOWN". The view refers to a
// string literal, so it stays valid.
std::string_view command_word(CommandId id) {
  for (const auto& [word, known] : kCommandWords)
    if (known == id) return word;
  return "UNKNOWN";
}

// Decided by spelling alone: YXSTOP counts, SWAP2BOARD does not, and neither does an unknown id.
bool is_gui_command(CommandId id) { return command_word(id).starts_with("YX"); }

}  // namespace korvel

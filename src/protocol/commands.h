#pragma once

#include <string>
#include <string_view>

namespace korvel {

// Command identifiers; the numbering is fixed and independent of the order in which the words
// are tried.
enum class CommandId : int {
  ABOUT = 0,
  BEGIN = 1,
  BOARD = 2,
  END = 3,
  EVAL = 4,
  INFO = 5,
  PARAMS = 6,
  PLAY = 7,
  PONDER = 8,
  RECTSTART = 9,
  RESTART = 10,
  START = 11,
  SWAP2BOARD = 12,
  TAKEBACK = 13,
  TURN = 14,
  UNKNOWN = 15,
  YXBLOCK = 16,
  YXBLOCKRESET = 17,
  YXBLOCKUNDO = 18,
  YXBOARD = 19,
  YXHASHCLEAR = 20,
  YXNBEST = 21,
  YXQUERYDATABASEALL = 22,
  YXSETDATABASE = 23,
  YXSHOWFORBID = 24,
  YXSHOWINFO = 25,
  YXSTOP = 26,
  YXSWAP2STEP2 = 27,
};

enum class InfoKey {
  NONE,
  TIMEOUT_MATCH,
  TIMEOUT_TURN,
  TIME_LEFT,
  TIME_INCREMENT,
  GAME_TYPE,
  RULE,
  FOLDER,
  MAX_MEMORY,
  PARAMS,
  MATCH_MODE,
  PONDERING,
  MAX_DEPTH,
  MAX_NODE,
  HASH_SIZE,
  CAUTION_FACTOR,
  THREAD_NUM,
  SHOW_DETAIL,
  USEDATABASE,
  EVALUATION,
};

struct IdentifiedCommand {
  CommandId id = CommandId::UNKNOWN;
  std::string argument;  // the rest of the line after the word, trimmed
};

struct IdentifiedInfo {
  InfoKey key = InfoKey::NONE;
  std::string value;  // the rest after the key, trimmed
};

// A word matches when the upper-cased line begins with it and the line ends there or goes on
// with a space. Words are tried in a fixed order and the first match wins.
IdentifiedCommand identify_command(std::string_view line);

// The first key that the argument begins with matches; no blank is needed after the key.
IdentifiedInfo identify_info_key(std::string_view argument);

std::string_view command_word(CommandId id);

// Commands whose word begins with YX switch the board to GUI mode.
bool is_gui_command(CommandId id);

}  // namespace korvel

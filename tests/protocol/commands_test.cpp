/*
 * Checks how a protocol line is split into a command and its argument, and how the argument of
 * INFO is split again into a key and a value. The two steps match differently: a command word must
 * match as a whole, while an INFO key needs only to be a prefix of the argument.
 */
#include "protocol/commands.h"

#include <gtest/gtest.h>

namespace korvel {
namespace {

TEST(Commands, IdentifyWordsAndArguments) {
  struct Case {
    std::string line;
    CommandId id;
    std::string argument;
  };
  // Spaces around the argument are dropped. An unknown word yields no argument either, so the 15
  // of "STARTX 15" is lost. YXBLOCK also begins YXBLOCKRESET and YXBLOCKUNDO, which must not be
  // taken for it.
  const Case cases[] = {
      {"ABOUT", CommandId::ABOUT, ""},
      {"TURN 7,8", CommandId::TURN, "7,8"},
      {"TURN   7,8  ", CommandId::TURN, "7,8"},
      {"TURNX", CommandId::UNKNOWN, ""},
      {"STARTX 15", CommandId::UNKNOWN, ""},
      {"START 15", CommandId::START, "15"},
      {"RECTSTART 20,15", CommandId::RECTSTART, "20,15"},
      {"RESTART", CommandId::RESTART, ""},
      {"YXBLOCKRESET", CommandId::YXBLOCKRESET, ""},
      {"YXBLOCK", CommandId::YXBLOCK, ""},
      {"YXBLOCKUNDO", CommandId::YXBLOCKUNDO, ""},
      {"YXSWAP2STEP2", CommandId::YXSWAP2STEP2, ""},
      {"SWAP2BOARD", CommandId::SWAP2BOARD, ""},
      {"END", CommandId::END, ""},
      {"ENDX", CommandId::UNKNOWN, ""},
      {"INFO TIMEOUT_TURN 1000", CommandId::INFO, "TIMEOUT_TURN 1000"},
      {"", CommandId::UNKNOWN, ""},
      {"ABOUT\t", CommandId::UNKNOWN, ""},  // only a space may follow the word
  };
  for (const auto& c : cases) {
    IdentifiedCommand command = identify_command(c.line);
    EXPECT_EQ(command.id, c.id) << c.line;
    EXPECT_EQ(command.argument, c.argument) << c.line;
  }
}

TEST(Commands, EveryWordIsFoundAsItself) {
  // The bound is the highest id tried, so a command numbered above 27 is covered only once it is
  // raised.
  for (int value = 0; value <= 27; ++value) {
    CommandId id = static_cast<CommandId>(value);
    // UNKNOWN is the answer for a failed match, so it has no round trip to check.
    if (id == CommandId::UNKNOWN) continue;
    EXPECT_EQ(identify_command(command_word(id)).id, id) << command_word(id);
  }
}

TEST(Commands, InfoKeysArePrefixMatched) {
  struct Case {
    std::string argument;
    InfoKey key;
    std::string value;
  };
  // "TIME_LEFT2147483647" has no space and still splits after the key. Values stay text at this
  // stage, and an unmatched key gives NONE with an empty value, dropping the 1 of "NOSUCHKEY 1".
  const Case cases[] = {
      {"TIMEOUT_MATCH 0", InfoKey::TIMEOUT_MATCH, "0"},
      {"TIMEOUT_TURN 1000", InfoKey::TIMEOUT_TURN, "1000"},
      {"TIME_LEFT2147483647", InfoKey::TIME_LEFT, "2147483647"},
      {"MAX_MEMORY 367001600", InfoKey::MAX_MEMORY, "367001600"},
      {"USEDATABASE 1", InfoKey::USEDATABASE, "1"},
      {"EVALUATION 1", InfoKey::EVALUATION, "1"},
      {"FOLDER C:\\X", InfoKey::FOLDER, "C:\\X"},
      {"", InfoKey::NONE, ""},
      {"NOSUCHKEY 1", InfoKey::NONE, ""},
  };
  for (const auto& c : cases) {
    IdentifiedInfo info = identify_info_key(c.argument);
    EXPECT_EQ(info.key, c.key) << c.argument;
    EXPECT_EQ(info.value, c.value) << c.argument;
  }
}

TEST(Commands, GuiCommandsAreTheYxOnes) {
  EXPECT_TRUE(is_gui_command(CommandId::YXSHOWINFO));
  EXPECT_TRUE(is_gui_command(CommandId::YXSWAP2STEP2));
  EXPECT_FALSE(is_gui_command(CommandId::START));
  EXPECT_FALSE(is_gui_command(CommandId::UNKNOWN));
}

}  // namespace
}  // namespace korvel

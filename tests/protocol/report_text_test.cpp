/*
 * Checks the exact text printed for scores, node counts and moves, first alone and then joined
 * into whole report lines, and the reading of move lists back into packed moves. A packed move
 * holds x in bits 0-4, y in bits 5-9 and the colour as 0x400 or 0x800.
 */
#include <gtest/gtest.h>

#include "protocol/search_report.h"
#include "protocol/text_forms.h"

namespace korvel {
namespace {

TEST(ReportText, ScoreText) {
  // Plain scores are divided by 4 and cut toward zero, so -7 gives -1. From 31744 up the number is
  // the distance to 32000, here 256.
  const std::pair<int, std::string> cases[] = {
      {31999, "+M1"}, {-31999, "-M1"}, {402, "100"}, {-3, "0"}, {-7, "-1"}, {32000, "+M0"},
      {31744, "+M256"}, {31743, "7935"}, {-31744, "-M256"}, {-32001, "-M0"}, {0, "0"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(score_text(value), text) << value;
}

TEST(ReportText, NodeCountUnits) {
  // A larger unit starts only above its bound, and the remainder is cut off.
  const std::pair<std::uint64_t, std::string> cases[] = {
      {0, "0"}, {10'000, "10000"}, {10'001, "10k"}, {12'345, "12k"}, {10'000'000, "10000k"},
      {10'000'001, "10M"}, {10'000'000'000ull, "10000M"}, {10'000'000'001ull, "10G"},
  };
  for (const auto& [nodes, text] : cases) EXPECT_EQ(node_count_text(nodes), text) << nodes;
}

TEST(ReportText, MoveText) {
  const std::uint32_t engine_h7 = 7 | (7 << 5) | 0x400;
  // Without the flag the letter comes from y and the number is x; with it the letter comes from x
  // and the number is 15 - y, here 8.
  EXPECT_EQ(move_text(15, false, engine_h7), "Xh7");
  EXPECT_EQ(move_text(15, true, engine_h7), "h8");
  EXPECT_EQ(move_text(15, false, 3 | (12 << 5) | 0x800), "Om3");
  EXPECT_EQ(move_text(15, false, 3 | (12 << 5)), " m3");
  EXPECT_EQ(move_text(15, false, 3 | (12 << 5) | 0xC00), ".m3");
  EXPECT_EQ(move_text(15, false, 0), "(none)");
  EXPECT_EQ(move_text(15, true, 0x8000'0000), "(none)");  // only the low 12 bits count
  EXPECT_EQ(move_text(15, true, 0x3FF), "(0000)");
  EXPECT_EQ(move_text(15, false, 31 | 0x400), "");  // x = 31 names no square
}

TEST(ReportText, ParseMoveList) {
  using Moves = std::vector<std::uint32_t>;
  auto square = [](int y, int x, std::uint32_t color) { return static_cast<std::uint32_t>(x | (y << 5)) | color; };
  // Colours alternate from 0x400, and h5 gives y = 15 - 5 = 10.
  EXPECT_EQ(parse_move_list(15, 15, "h8h5h3"), (Moves{square(7, 7, 0x400), square(10, 7, 0x800), square(12, 7, 0x400)}));
  EXPECT_EQ(parse_move_list(15, 15, "h1h15i1"), (Moves{square(14, 7, 0x400), square(0, 7, 0x800), square(14, 8, 0x400)}));
  EXPECT_EQ(parse_move_list(15, 15, "H8"), (Moves{square(7, 7, 0x400)}));
  // A bad square ends the list but keeps the moves before it.
  EXPECT_EQ(parse_move_list(15, 15, "h8z1"), (Moves{square(7, 7, 0x400)}));
  EXPECT_EQ(parse_move_list(15, 15, "a16"), Moves{});
  EXPECT_EQ(parse_move_list(15, 15, "a0"), Moves{});
  EXPECT_EQ(parse_move_list(15, 15, "h"), Moves{});
  EXPECT_EQ(parse_move_list(15, 15, "8h"), Moves{});
}

TEST(ReportText, ReportSections) {
  const std::uint32_t h7 = 7 | (7 << 5) | 0x400;
  const std::uint32_t o8 = 8 | (7 << 5) | 0x800;
  ReportContext context{12'345, 5, 15, false};
  std::vector<ReportVariation> one{{3, 7, 402, ReportBound::LOWER, {h7, o8}}};
  EXPECT_EQ(search_report_text(one, context), "depth 3-7 ev 100 lowerbound n 12k n/ms 2469 tm 5 pv Xh7 Oh8");

  std::vector<ReportVariation> two{{4, 9, 31999, ReportBound::NONE, {h7}}, {3, 5, -8, ReportBound::UPPER, {0}}};
  context.gui_mode = true;
  // The multipv field appears once there are several variations, and the second line carries its
  // own MESSAGE prefix.
  EXPECT_EQ(search_report_text(two, context),
            "depth 4-9 multipv 1 ev +M1 n 12k n/ms 2469 tm 5 pv h8\n"
            "MESSAGE depth 3-5 multipv 2 ev -2 upperbound n 12k n/ms 2469 tm 5 pv (none)");
}

}  // namespace
}  // namespace korvel

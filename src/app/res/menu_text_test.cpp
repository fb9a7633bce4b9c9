// The menus' text tables: the rows the live code reads, against the texts
// they must hold, and the readers that go through them.
#include "app/res/menu_text.h"

#include <gtest/gtest.h>

#include <string>

#include "app/util/str_util.h"
#include "round/player/clubs.h"

namespace {

// Rows are given as plain numbers instead of the header's constants, so a row inserted or dropped
// above a listed one shows up as a mismatch.
TEST(MenuText, TheRowsTheLiveCodeReadsHoldTheirTexts) {
  struct Row {
    int index;
    const char* text;
  };
  const Row labels[] = {{0, "at %s"},
                        {2, "OUT OF MEMORY READING COURSE INFO! GAME WILL EXIT."},
                        {3, "ROUND %d"},
                        {4, "PLAYOFF HOLE"},
                        {22, "CANCEL"},
                        {23, "OK"},
                        {25, "YES"}};
  // EXPECT lets the loop go on after a failure, so one run names each wrong row by its index.
  for (const Row& r : labels) EXPECT_STREQ(gMenuLabels[r.index], r.text) << "label " << r.index;
  // The list pins both ends of the runs that the readers clamp to: 217 and 234 for clubs, 235 and
  // 251 for lies. Row 284 is the table's last.
  const Row mode[] = {
      {0, "Stroke Play -- %s"},
      {10, "Exit to System."},
      {17, "SORRY"},
      {18, "FATAL ERROR"},
      {19, "Please Insert %s CD"},
      {20, "Looking for CD. Please wait or press CANCEL."},
      {24, "Cannot find CD, Please reinsert or press CANCEL."},
      {38, "1 Hole"},
      {39, "1"},
      {56, "18"},
      {80, "1-3 Holes"},
      {212, "nd"},
      {213, "rd"},
      {214, "st"},
      {215, "th"},
      {216, "as"},
      {217, "driver"},
      {220, "2 iron"},
      {224, "7 wood"},
      {230, "p wedge"},
      {232, "l wedge"},
      {233, "putter"},
      {234, "putter"},
      {235, ""},
      {236, "fairway"},
      {244, "out of bounds"},
      {245, "cart path"},
      {248, "fairway"},
      {251, ""},
      {252, "the cup"},
      {260, "You are unable to join that game.  It may be full or closed."},
      {265, "TODAY'S GAME"},
      {275, "\"%s\" is already in the phone list.  Add it again?"},
      {277, "Remove \"%s\" from the phone list.  Are you sure?"},
      {284, "Game canceled."},
  };
  for (const Row& r : mode) EXPECT_STREQ(gModeText[r.index], r.text) << "mode text " << r.index;
}

TEST(MenuText, ClubsLiesAndOrdinalsAreReadThroughTheTable) {
  EXPECT_STREQ(ClubNameText(16), "putter");
  EXPECT_STREQ(ClubNameText(17), "putter");
  EXPECT_STREQ(ClubNameText(1000), "putter") << "past the table: its last row";
  EXPECT_STREQ(GetClubLongName(0), "driver");
  // Ties the club numbering to the table: 217 + 13 is row 230.
  EXPECT_STREQ(GetClubLongName(13), "p wedge");
  // The rows decide: quotients 0 and 14 to 16 have no name; 13 is the
  // table's second "fairway".
  for (uint32_t q : {0u, 14u, 15u, 16u}) EXPECT_STREQ(LieNameText(q * 16 + 3), "") << q;
  EXPECT_STREQ(LieNameText(13 * 16), "fairway");
  EXPECT_STREQ(LieNameText(1 * 16), "fairway");
  // 15 is the largest remainder: 47 / 16 is still 2, so the code must not slip into the next lie.
  EXPECT_STREQ(LieNameText(2 * 16 + 15), "sand");
  // 0xFFFF / 16 is 4095, which the clamp brings down to 16, row 251.
  EXPECT_STREQ(LieNameText(0xFFFF), "") << "past the table";
  // The cases cover the exceptions 11 to 13, again in 111, and numbers such as 21 and 103 where
  // the last digit decides. Zero takes "th".
  struct Ordinal {
    int32_t n;
    const char* text;
  } ordinals[] = {{1, "1st"},   {2, "2nd"},   {3, "3rd"},   {4, "4th"},     {11, "11th"}, {12, "12th"},
                  {13, "13th"}, {21, "21st"}, {22, "22nd"}, {103, "103rd"}, {111, "111th"}, {0, "0th"}};
  for (const Ordinal& o : ordinals) EXPECT_STREQ(FormatOrdinal(o.n), o.text) << o.n;
}

}  // namespace

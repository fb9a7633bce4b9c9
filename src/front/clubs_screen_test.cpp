// The clubs screen over the golfer editor: the boxes follow the bag, Done
// closes at 14 clubs and refuses 15 with the bag already holding them, the
// putter stays as the bag has it, and closing puts back the editor's pixels
// in the Drawn and the Erase buffers.
#include "front/clubs_screen.h"

#include "app/ui/text_control.h"
#include "front/golfer_editor.h"
#include "front/golfers_testing.h"

namespace {

using golferstest::GolfersTest;

class ClubsScreenTest : public GolfersTest {
 protected:
  void SetUp() override {
    GolfersTest::SetUp();
    OpenGolfersScreen();
    OnNewGolfer(nullptr);
    ASSERT_NE(gEditedGolfer, nullptr);
  }
  static void Check(int club, bool on) {
    TextCheckBox* box = gClubCheckBoxes[club];
    ASSERT_NE(box, nullptr);
    if (box->Selected() != on) box->Toggle(0);
  }
};

TEST_F(ClubsScreenTest, FourteenCloseFifteenAreRefusedAndThePixelsComeBack) {
  const std::vector<uint16_t> drawn = Pixels(Drawn()), erase = Pixels(EraseBuffer());
  OpenClubsScreen();
  ASSERT_EQ(gCurrentScreen, gClubsScreen);
  EXPECT_NE(Pixels(Drawn()), drawn) << "the panel is up";
  WriteScreen(std::getenv("FM_CLUBS_SHOT"));
  // The new golfer's thirteen clubs are checked.
  int checked = 0;
  for (int i = 0; i < kClubCount; ++i) {
    EXPECT_EQ(gClubCheckBoxes[i]->Selected(), ((kDefaultBag >> i) & 1) != 0) << i;
    checked += gClubCheckBoxes[i]->Selected();
  }
  EXPECT_EQ(checked, 13);
  EXPECT_FALSE(gClubCheckBoxes[kPutterBit]->Enabled()) << "the putter is kept as the bag has it";

  Check(2, true);  // 1 iron: 14
  Check(3, true);  // 2 iron: 15
  ClubsScreen::OnDone(nullptr);
  ASSERT_TRUE(NoticeUp()) << "You are allowed only 14 clubs at once.";
  EXPECT_EQ(gEditedGolfer->bag, kDefaultBag | 0xC) << "the bag already holds the selection";
  DismissNotice();
  ASSERT_EQ(gCurrentScreen, gClubsScreen) << "the panel stays";
  Check(3, false);
  ClubsScreen::OnDone(nullptr);
  EXPECT_EQ(gCurrentScreen, gGolferEditor);
  EXPECT_EQ(gClubsScreen, nullptr);
  EXPECT_EQ(gEditedGolfer->bag, kDefaultBag | 0x4);
  EXPECT_EQ(Pixels(Drawn()), drawn);
  EXPECT_EQ(Pixels(EraseBuffer()), erase);
}

TEST_F(ClubsScreenTest, ABagWithoutThePutterKeepsItOut) {
  for (const bool with : {false, true}) {
    gEditedGolfer->bag = with ? 0x10003u : 0x3u;
    OpenClubsScreen();
    ASSERT_EQ(gCurrentScreen, gClubsScreen);
    EXPECT_EQ(gClubCheckBoxes[kPutterBit]->Selected(), with);
    ClubsScreen::OnDone(nullptr);
    ASSERT_EQ(gCurrentScreen, gGolferEditor);
    EXPECT_EQ((gEditedGolfer->bag >> kPutterBit) & 1, with ? 1u : 0u);
  }
}

}  // namespace

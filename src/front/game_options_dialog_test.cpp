// The game options dialog over the live screen with the data set's
// pictures: its rows from the current player's bytes, OK writing them back,
// Cancel and Escape leaving them alone.
#include "front/game_options_dialog.h"

#include <gtest/gtest.h>

#include "front/dialog_image_button.h"
#include "front/front_testing.h"
#include "os/message.h"
#include "round/game/game.h"
#include "round/player/player.h"

namespace {

// Gives each test a player with known bytes and a plain screen as the current one, on top of the
// shared dialog set-up.
class GameOptionsTest : public fronttest::DialogTest {
 protected:
  // The player must be current before a test makes a dialog, since the dialog's constructor reads
  // its bytes.
  void SetUp() override {
    DialogTest::SetUp();
    gCurrentScreen = &below_;
    gCurPlayer = &player_;
    player_.fairway = 0;
    player_.green = 2;
    player_.rough = 1;
    player_.wind = 1;
  }
  // The globals point at members of this fixture, so they are cleared before those members are
  // destroyed.
  void TearDown() override {
    gCurPlayer = nullptr;
    gCurrentScreen = nullptr;
    DialogTest::TearDown();
  }
  // The cast is unchecked: pass only the id of an option row that was made.
  static uint32_t Choice(GameOptionsDialog& d, int id) { return static_cast<OptionButton*>(d.controls[id])->GetChoice(); }
  bool Unchanged() const { return player_.fairway == 0 && player_.green == 2 && player_.rough == 1 && player_.wind == 1; }

  Screen below_;
  ::Player player_;
};

TEST_F(GameOptionsTest, TheRowsShowThePlayersBytesAndOkStoresTheChoices) {
  GameOptionsDialog d;
  for (int id = GAME_OPTIONS_CANCEL; id < kGameOptionsControls; ++id) ASSERT_NE(d.controls[id], nullptr) << id;
  EXPECT_STREQ(static_cast<OptionButton*>(d.controls[GAME_OPTIONS_FAIRWAY])->choiceNames[Choice(d, GAME_OPTIONS_FAIRWAY)],
               "dry");
  EXPECT_EQ(Choice(d, GAME_OPTIONS_GREEN), 0u) << "slow";
  EXPECT_EQ(Choice(d, GAME_OPTIONS_ROUGH), 1u) << "heavy";
  EXPECT_EQ(Choice(d, GAME_OPTIONS_WIND), 1u) << "breezy";
  EXPECT_EQ(Choice(d, GAME_OPTIONS_LEVEL), 0u);
  static_cast<OptionButton*>(d.controls[GAME_OPTIONS_FAIRWAY])->SetChoice(0);  // damp
  // Moves the level row too, although OK stores nothing from it.
  static_cast<OptionButton*>(d.controls[GAME_OPTIONS_LEVEL])->SetChoice(3);
  GameOptionsDialog::OnButton(static_cast<GenericControl*>(d.controls[GAME_OPTIONS_OK]));
  EXPECT_EQ(d.result, 1);
  EXPECT_EQ(player_.fairway, 2);
  EXPECT_EQ(player_.green, 2);
  EXPECT_EQ(player_.rough, 1);
  EXPECT_EQ(player_.wind, 1);
}

// Byte 7 is not in the wind table, so loading sets no choice and the row stays at 0.
TEST_F(GameOptionsTest, AByteOutsideARowKeepsItsFirstChoice) {
  player_.wind = 7;
  GameOptionsDialog d;
  EXPECT_EQ(Choice(d, GAME_OPTIONS_WIND), 0u);
}

TEST_F(GameOptionsTest, CancelAndEscapeChangeNothing) {
  {
    GameOptionsDialog d;
    static_cast<OptionButton*>(d.controls[GAME_OPTIONS_FAIRWAY])->SetChoice(0);
    GameOptionsDialog::OnButton(static_cast<GenericControl*>(d.controls[GAME_OPTIONS_CANCEL]));
    EXPECT_EQ(d.result, 0);
    EXPECT_TRUE(Unchanged());
  }
  // The Escape character (27) is posted before the dialog runs, so that its modal loop finds the
  // key waiting and ends without a user.
  os::postmessage(gMainWindow, os::WM_CHAR, os::wparam(27), 0);
  EXPECT_EQ(RunGameOptionsDialog(), 0);
  EXPECT_TRUE(Unchanged());
}

}  // namespace

// The display settings dialog over the live screen with the data set's
// dialog archive: each row's choices and the view-option bits they stand
// for, values the dialog does not list, the bits it does not own, Cancel
// and Escape, and whose options a network game shows.
#include "front/display_settings_dialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/res/vfile.h"
#include "front/front_testing.h"
#include "os/message.h"
#include "round/game/game.h"
#include "round/player/player.h"
#include "round/player/roster.h"

namespace {

class DisplaySettings : public fronttest::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    gCurrentScreen = &below_;
    gGame = &game_;
    gCurPlayer = &player_;
  }
  void TearDown() override {
    gCurPlayer = nullptr;
    gGame = nullptr;
    gCurrentScreen = nullptr;
    DialogTest::TearDown();
  }
  static DisplaySettingsDialog* Make() {
    const bool pushed = PushBigFile(&gUiDir, "gamedlog.viv") == ERR_NONE;
    EXPECT_TRUE(pushed);
    auto* d = new DisplaySettingsDialog();
    if (pushed) PopBigFile();
    return d;
  }
  static OptionButton* Row(DisplaySettingsDialog* d, int row) {
    return static_cast<OptionButton*>(d->controls[DISPLAY_FIRST_ROW + row]);
  }
  static void Post(int c) { os::postmessage(gMainWindow, os::WM_CHAR, os::wparam(c), 0); }
  static std::string Shown(OptionButton* b) { return b && b->text ? b->text : ""; }

  Screen below_;
  Game game_;
  ::Player player_;
};

// Every row, every choice: the bits OK writes and the name the row shows
// for them when the dialog opens again.
TEST_F(DisplaySettings, EachChoiceIsItsBitsAndReadsBackAsItself) {
  const struct {
    int row;
    const char* name;
    uint32_t bits;
  } cases[] = {
      {0, "Off", 0},          {0, "On", 0x8},
      {1, "Fixed", 0},        {1, "Snap to lie", 0x10000},   {1, "Snap to pin", 0x20000},
      {2, "Off", 0},          {2, "Random", 0x3000},         {2, "Tower Cam", 0x4000},
      {2, "Gallery", 0x1000}, {2, "Ball Cam", 0x2000},       {2, "Blimp Cam", 0x8000},
      {3, "Off", 0},          {3, "To lie", 0x40000},        {3, "To pin", 0x80000},
      {4, "Off", 0},          {4, "Forward", 0x20},          {4, "Reverse", 0x40},
      {5, "Normal", 0},       {5, "Wide", 0x4},
      {6, "Off", 0},          {6, "Square", 0x10},
      {7, "Off", 0},          {7, "Square", 0x100},          {7, "Circular", 0x200},
      {7, "Putting lines", 0x400},
  };
  // Bits no row owns, kept through every write.
  constexpr uint32_t kOthers = 0x80000003u;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << DisplayOptionRows[c.row][0] << " " << c.name);
    player_.viewOptions = kOthers;
    DisplaySettingsDialog* d = Make();
    OptionButton* b = Row(d, c.row);
    ASSERT_NE(b, nullptr);
    // Stepped from the first choice to the one named.
    for (int guard = 0; Shown(b) != c.name && guard < 8; ++guard) b->Fire();
    ASSERT_EQ(Shown(b), c.name);
    DisplaySettingsDialog::OnControl(static_cast<GenericControl*>(d->controls[DISPLAY_OK]));
    delete d;
    EXPECT_EQ(player_.viewOptions, kOthers | c.bits);
    d = Make();
    EXPECT_EQ(Shown(Row(d, c.row)), c.name);
    delete d;
  }
}

TEST_F(DisplaySettings, OkWithBlimpCamWritesItAndTheDialogOpensOnItAgain) {
  player_.viewOptions = DEFAULT_VIEW_OPTIONS;
  DisplaySettingsDialog* d = Make();
  EXPECT_EQ(Shown(Row(d, 2)), "Random") << "the default options' camera";
  delete d;
  // Through the dialog's own loop: OK by its letter.
  d = Make();
  while (Shown(Row(d, 2)) != "Blimp Cam") Row(d, 2)->Fire();
  Post('o');
  EXPECT_EQ(d->RunModal(), 1);
  delete d;
  EXPECT_EQ(game_.GetPip1Camera(), 0x8000u);
  EXPECT_EQ(game_.IsBlimpCam(), 1);
  EXPECT_EQ(player_.viewOptions & ~PIP1_MASK, DEFAULT_VIEW_OPTIONS & ~PIP1_MASK);
  d = Make();
  EXPECT_EQ(Shown(Row(d, 2)), "Blimp Cam");
  delete d;
}

// A value the dialog has no name for reads as the row's first choice, and
// OK makes what the dialog shows true: every row is written, the unnamed
// value becomes that first choice's, whether its row was touched or not.
TEST_F(DisplaySettings, AnUnlistedValueReadsOffAndOkWritesWhatTheDialogShows) {
  const struct {
    const char* what;
    bool touched;  // the overhead row stepped before OK
  } cases[] = {{"OK alone", false}, {"OK after another row changed", true}};
  // Two green grids at once, and the PIP 2 value without a name.
  const uint32_t unlisted = 0x300 | PIP2_AT_LANDING;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    player_.viewOptions = unlisted | 0x8;
    DisplaySettingsDialog* d = Make();
    EXPECT_EQ(Shown(Row(d, 7)), "Off");
    EXPECT_EQ(Shown(Row(d, 3)), "Off");
    EXPECT_EQ(Shown(Row(d, 0)), "On");
    if (c.touched) Row(d, 0)->Fire();  // the overhead map off
    DisplaySettingsDialog::OnControl(static_cast<GenericControl*>(d->controls[DISPLAY_OK]));
    delete d;
    EXPECT_EQ(game_.GetGreenGrid(), 0u);
    EXPECT_EQ(game_.GetPip2Mode(), 0u);
    EXPECT_EQ(player_.viewOptions, c.touched ? 0u : 0x8u);
  }
}

TEST_F(DisplaySettings, CancelAndEscapeLeaveEveryOptionAsItWas) {
  for (int key : {int('c'), 27}) {
    SCOPED_TRACE(key);
    player_.viewOptions = DEFAULT_VIEW_OPTIONS | 0x700;
    DisplaySettingsDialog* d = Make();
    for (int row = 0; row < kDisplayOptionRowCount; ++row) Row(d, row)->Fire();
    Post(key);
    EXPECT_EQ(d->RunModal(), 0);
    delete d;
    EXPECT_EQ(player_.viewOptions, DEFAULT_VIEW_OPTIONS | 0x700);
  }
  // And through the Settings menu's call, which suspends the animations
  // meanwhile and gives the flag back.
  Post(27);
  EXPECT_EQ(OpenDisplaySettings(), 0);
  EXPECT_EQ(player_.viewOptions, DEFAULT_VIEW_OPTIONS | 0x700);
}

TEST_F(DisplaySettings, ANetworkGameShowsAndSetsTheLocalPlayersOptions) {
  game_.SetNetworkGame(1);
  game_.localPlayer = 1;
  ::Player* local = game_.roster->GetPlayer(1);
  ASSERT_NE(local, nullptr);
  local->viewOptions = 0x8;  // overhead on
  player_.viewOptions = 0;   // the golfer at the ball: overhead off
  DisplaySettingsDialog* d = Make();
  EXPECT_EQ(Shown(Row(d, 0)), "On");
  Row(d, 5)->Fire();  // wide camera
  DisplaySettingsDialog::OnControl(static_cast<GenericControl*>(d->controls[DISPLAY_OK]));
  delete d;
  EXPECT_EQ(local->viewOptions, 0x8u | 0x4u);
  EXPECT_EQ(player_.viewOptions, 0u);
  game_.SetNetworkGame(0);
}

TEST_F(DisplaySettings, TheDialogIsLaidOutForTheScreen) {
  DisplaySettingsDialog* d = Make();
  d->Present(0);
  EXPECT_EQ(d->x, 200);
  EXPECT_EQ(d->y, 135);
  EXPECT_EQ(d->focus, d->controls[DISPLAY_OK]);
  for (int i = 0; i < kDisplaySettingsControls; ++i) EXPECT_NE(d->controls[i], nullptr) << i;
  // Cancel and OK by their middles, from the screen's size.
  const Rect* cancel = d->controls[DISPLAY_CANCEL]->GetRectPtr();
  const Rect* ok = d->controls[DISPLAY_OK]->GetRectPtr();
  EXPECT_EQ((cancel->left + cancel->right) / 2, 200 + 121);
  EXPECT_EQ((ok->left + ok->right) / 2, 200 + 267);
  EXPECT_EQ((ok->top + ok->bottom) / 2, 135 + 290);
  for (int row = 0; row < kDisplayOptionRowCount; ++row) EXPECT_EQ(Row(d, row)->captionY, 135 + 60 + 25 * row);
  delete d;
}

}  // namespace

// The in-round screen on the live display with the built installation's
// pictures and fonts: its build and teardown, the toolbar's keys and
// commands, the club panel and the hole information.
#include "roundui/in_round_screen.h"
#include "roundui/settings_menu.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <utility>
#include <string>

#include "app/audio/audio_testing.h"
#include "app/res/ffn_font.h"
#include "app/ui/live_screen_testing.h"
#include "app/ui/text_control.h"
#include "app/util/file_spec.h"
#include "course/anim/flag_sprites.h"
#include "course/load/hole_description.h"
#include "course/load/hole_loader.h"
#include "course/load/scorecard.h"
#include "course/terrain/terrain_testing.h"
#include "front/hole_overview_dialog.h"
#include "os/message.h"
#include "os/msgbox.h"
#include "os/window_internal.h"
#include "round/game/game.h"
#include "round/physics/launch.h"
#include "round/player/clubs.h"
#include "round/player/golfer_profiles.h"
#include "round/player/player.h"
#include "roundui/after_shot.h"
#include "roundui/chat_window.h"
#include "roundui/club_panel.h"
#include "roundui/golfer_overlay.h"
#include "roundui/hole_info.h"
#include "roundui/overhead_map.h"
#include "roundui/power_meter.h"
#include "roundui/target_arc.h"
#include "roundui/tear_off_menu.h"
#include "roundui/toolbar.h"
#include "roundui/wind_indicator.h"
#include "roundui/mic_button.h"
#include "roundui/shot_menu.h"
#include "roundui/replay_screen.h"
#include "roundui/screen_root.h"
#include "net/comm.h"
#include "net/comm_block.h"
#include "os/input.h"
#include "round/player/roster.h"
#include "os/message.h"
#include "os/time.h"
#include "course/view/camera.h"
#include <functional>
#include <thread>
#include <vector>
#include "tools/viewshot/view_shots.h"
#include "tests/support/loopback_transport.h"
#include "tests/support/paths.h"

namespace {

// A practice round on the ninth hole: a human golfer with every club, the
// course's score card (hole 9 a par 4 of 380/400/420/440 yards, hole 10 a
// par 3), and the built installation's UI and font folders.
class InRound : public uitest::LiveScreenTest {
 protected:
  void SetUp() override {
    // Click sounds go to a stand-in sound library, never to a device, and
    // stay unloaded: a control's click fires at once, whatever an earlier
    // test left of the audio's state or of the installation's sounds.
    SetSoundLibrary(&soundLibrary_);
    audioFailed_ = std::exchange(gAudioInitFailed, true);
    LiveScreenTest::SetUp();
    ASSERT_TRUE(std::filesystem::exists(std::string(fmtest::DataDir()) + "/DATA/UI/ui.viv"))
        << "the data set is built by the data target";
    setenv("FAIRMOOR_HOME", fmtest::DataDir(), 1);
    savedUi_ = gUiDir;
    savedFonts_ = gFontsDir;
    FileSpec* dirs[] = {&gUiDir, &gFontsDir};
    const char* names[] = {"DATA|UI", "DATA|FONTS"};
    for (int i = 0; i < 2; ++i) {
      *dirs[i] = FileSpec{};
      ASSERT_EQ(FileSpec::SetProgramFolder(dirs[i]), ERR_NONE);
      FileSpec::AppendPath(dirs[i], names[i]);
    }
    FileSpec program{};
    ASSERT_EQ(FileSpec::SetProgramFolder(&program), ERR_NONE);
    ASSERT_EQ(LoadMainFont(&program), 0);
    os::setmessageboxcapture([this](const char* text, const char*, unsigned) {
      boxes_.push_back(text ? text : "");
      return 1;
    });

    game_.gameType = GAME_TYPE_PRACTICE;
    game_.header.currentHole = 8;
    gGame = &game_;
    player_.flags = GOLFER_ACTIVE | GOLFER_HUMAN;
    std::snprintf(player_.name, sizeof player_.name, "Alex");
    player_.bag = kAllClubsBag;
    player_.club = CLUB_DRIVER;
    gCurPlayer = &player_;

    gScorecardData = AllocHandle(sizeof(ScoreCardData), MEM_ZERO);
    ASSERT_NE(gScorecardData, 0);
    auto* card = static_cast<ScoreCardData*>(LockHandle(gScorecardData));
    for (int h = 0; h < kHoles; ++h) card->par[h] = 4;
    card->par[9] = 3;
    for (int t = 0; t < kTeeBlocks; ++t) card->tee[t][8] = 440 - 20 * t;
    UnlockHandle(gScorecardData);
    Fill(Drawn(), {0, 0, kWidth, kHeight}, kView);
    Fill(gOffscreens[gEraseOffscreen], {0, 0, kWidth, kHeight}, kView);
  }
  void TearDown() override {
    DestroyInRoundScreen();
    FreeHandle(gScorecardData);
    gScorecardData = 0;
    FreeMainFont();
    // The chat's font, kept for the program's life, lives in this test's
    // memory system: the next test would draw with a freed one.
    if (gArial9Font) FreeFfnFont(&gArial9Font);
    gArial9Font = nullptr;
    os::setmessageboxcapture({});
    gGame = nullptr;
    gCurPlayer = nullptr;
    gDemoMode = 0;
    gUiDir = savedUi_;
    gFontsDir = savedFonts_;
    unsetenv("FAIRMOOR_HOME");
    LiveScreenTest::TearDown();
    SetSoundLibrary(nullptr);
    gAudioInitFailed = audioFailed_;
  }

  // The golf messages posted so far.
  static std::vector<uint32_t> GolfMessages() {
    std::vector<uint32_t> codes;
    os::Msg m;
    while (os::peekmessage(&m, gMainWindow, WM_GOLF_MESSAGE, WM_GOLF_MESSAGE, os::PM_REMOVE))
      codes.push_back(uint32_t(m.wp));
    return codes;
  }
  // Runs the screen's idle pass and the deferred clicks it posts; the
  // controls that fired.
  static std::vector<intptr_t> RunClicks() {
    gInRoundRoot->Idle();
    std::vector<intptr_t> fired;
    os::Msg m;
    while (os::peekmessage(&m, gMainWindow, WM_DEFERRED_CLICK, WM_DEFERRED_CLICK, os::PM_REMOVE)) {
      fired.push_back(intptr_t(m.lp));
      DispatchDeferredClick(m.wp, m.lp);
    }
    return fired;
  }
  // The toolbar's Settings button, a tear-off list.
  static TearOffMenu* SettingsMenu() { return static_cast<TearOffMenu*>(ToolbarButtonTable[TOOLBAR_SETTINGS].button); }
  // The round's screen with every control shown and enabled.
  static void ShowEveryControl() {
    ShowInRoundScreen();
    gInRoundRoot->ShowAll(1);
    gInRoundRoot->EnableAll(1);
  }
  static intptr_t Row(int row) { return reinterpret_cast<intptr_t>(ToolbarButtonTable[row].button); }
  // The pointer now at (x, y), as the window layer and the game's globals
  // hold it; Resting also lets the screen's idle pass see it there.
  static void PointerAt(int32_t x, int32_t y) {
    os::notepointer(x, y);
    gMouseX = int16_t(x);
    gMouseY = int16_t(y);
  }
  static void PointerRestingAt(int32_t x, int32_t y) {
    PointerAt(x, y);
    gInRoundRoot->Idle();
  }
  // A click on a row of an open tear-off as a person makes it: the press,
  // the idle pass that follows the held pointer to the row, the release
  // and the deferred pick. True when the root took both.
  static bool PickRow(TearOffMenu* menu, int row) {
    const ScrollList* l = menu->list;
    const int32_t x = l->list.left + 8, y = l->list.top + row * l->rowHeight + l->rowHeight / 2;
    os::notepointer(x, y);
    gMouseX = x;
    gMouseY = y;
    const bool down = gInRoundRoot->MouseDown(x, y, 0);
    gMouseButtonDown = 1;
    gInRoundRoot->Idle();
    gMouseButtonDown = 0;
    const bool up = gInRoundRoot->MouseUp(x, y, 0);
    RunClicks();
    return down && up;
  }
  // The view paints the bar and the strip under the panels, on the Drawn
  // and the Erase pages; the tests play its part.
  static void PaintBarAndStrip() {
    const Rect screen{0, 0, kWidth, kHeight};
    for (OffscreenBuffer* b : {&Drawn(), &gOffscreens[gEraseOffscreen]}) {
      Rect r;
      Brush::DrawClipped(GetUiShapeBank(0), b, 0, kHeight - GetUiShapeBank(0)->height, &r, &screen);
      Brush::DrawClipped(GetUiShapeBank(1), b, 0, kHeight - 72, &r, &screen);
    }
  }
  static void Press(int16_t key) {
    gInRoundRoot->KeyDown(key);
    gInRoundRoot->KeyUp(key);
  }

  static constexpr uint16_t kView = 0x3A8C;  // the view's stand-in: a plain colour
  Game game_;
  ::Player player_;
  FileSpec savedUi_{}, savedFonts_{};
  audiotest::FakeLibrary soundLibrary_;
  bool audioFailed_ = false;
  std::vector<std::string> boxes_;
};

}  // namespace

TEST_F(InRound, TheFirstBuildMakesEveryPanelHiddenAndDisabledUnderACurrentRoot) {
  ShowInRoundScreen();
  ASSERT_NE(gInRoundRoot, nullptr);
  EXPECT_EQ(gCurrentScreen, gInRoundRoot);
  EXPECT_TRUE(boxes_.empty());
  uint32_t n = 0;
  for (; Control* c = gInRoundRoot->ControlAt(n); ++n) {
    EXPECT_FALSE(c->Visible()) << n;
    EXPECT_FALSE(c->Enabled()) << n;
  }
  // Toolbar proxy, power meter, wind indicator, club key, hole header, shot
  // information, the overhead map, the golfer at address and, last, the
  // target arc. No push-to-talk outside network games.
  EXPECT_EQ(n, 9u);
  EXPECT_NE(gWindIndicator, nullptr);
  EXPECT_EQ(gMicButton.load(), nullptr);
  EXPECT_NE(gOverheadMap, nullptr);
  EXPECT_NE(gAddressOverlay, nullptr);
  ASSERT_NE(gTargetArc, nullptr);
  EXPECT_EQ(gInRoundRoot->ControlAt(8), gTargetArc);
  EXPECT_EQ(gInRoundRoot->targetArc, gTargetArc);
  EXPECT_NE(gPowerMeter, nullptr);
  EXPECT_NE(gClubButton, nullptr);
  EXPECT_EQ(gInRoundRoot->settingsButton, ToolbarButtonTable[TOOLBAR_SETTINGS].button);
  EXPECT_NE(gInRoundRoot->shotInfoProxy, nullptr);

  EXPECT_EQ(GetBallShape(4), 0);
  EXPECT_NE(GetBallShape(3), 0);
  EXPECT_EQ(GetUiShapeBank(2), nullptr);
  ASSERT_NE(GetUiShapeBank(0), nullptr);
  ASSERT_NE(GetUiShapeBank(1), nullptr);
  ASSERT_NE(gToolbarStrip, nullptr);
  EXPECT_EQ(gToolbarStrip->rect, (Rect{0, 600 - GetUiShapeBank(0)->height, 800, 600}));
  EXPECT_EQ(gShotInfoPanel->rect, (Rect{0, 528, GetUiShapeBank(1)->width, 528 + GetUiShapeBank(1)->height}));

  // The commands start hidden and disabled, the tear-offs but Replay on show.
  for (int row = TOOLBAR_OK; row <= TOOLBAR_QUIT; ++row) {
    Control* b = ToolbarButtonTable[row].button;
    if (row == TOOLBAR_EMPTY) {
      EXPECT_EQ(b, nullptr);
      continue;
    }
    ASSERT_NE(b, nullptr) << row;
    EXPECT_FALSE(b->Visible()) << row;
  }
  for (int row : {TOOLBAR_SHOT, TOOLBAR_SETTINGS, TOOLBAR_CLUBS}) {
    ASSERT_NE(ToolbarButtonTable[row].button, nullptr) << row;
    EXPECT_TRUE(ToolbarButtonTable[row].button->Visible()) << row;
  }
  EXPECT_EQ(ToolbarButtonTable[TOOLBAR_DEMO].button, nullptr);
  EXPECT_EQ(ToolbarButtonTable[TOOLBAR_UNUSED].button, nullptr);
  EXPECT_STREQ(static_cast<ToolbarButton*>(ToolbarButtonTable[TOOLBAR_OK].button)->text, "Ok");
  EXPECT_STREQ(static_cast<ToolbarButton*>(ToolbarButtonTable[TOOLBAR_QUIT].button)->text, "Quit");
}

TEST_F(InRound, TearingDownAndBuildingAgainLeavesOneToolbarAndOneClubDisplay) {
  ShowInRoundScreen();
  Toolbar* first = gToolbarStrip;
  ASSERT_NE(first, nullptr);
  DestroyInRoundScreen();
  EXPECT_EQ(gInRoundRoot, nullptr);
  EXPECT_EQ(gToolbarStrip, nullptr);
  EXPECT_EQ(gToolbarProxyCount, 0);
  EXPECT_EQ(gClubDisplay, nullptr);
  EXPECT_EQ(gHoleHeader, nullptr);
  EXPECT_EQ(gShotInfoPanel, nullptr);
  EXPECT_EQ(gPowerMeter, nullptr);
  EXPECT_EQ(GetUiShapeBank(0), nullptr);
  for (const ToolbarButtonDef& def : ToolbarButtonTable) EXPECT_EQ(def.button, nullptr);

  ShowInRoundScreen();
  ASSERT_NE(gToolbarStrip, nullptr);
  // One proxy each in the in-round root and the replay screen.
  EXPECT_EQ(gToolbarProxyCount, 2);
  EXPECT_EQ(gHoleHeaderRefs, 2);
  EXPECT_EQ(gShotInfoRefs, 2);
  ASSERT_NE(gClubDisplay, nullptr);
  int clubDisplays = 0, statusLabels = 0;
  for (uint32_t i = 0; Control* c = gToolbarStrip->buttons->ControlAt(i); ++i) {
    clubDisplays += dynamic_cast<ClubPanel*>(c) != nullptr;
    statusLabels += c == gPlayerStatusLabel || c == gHoleStrokesLabel;
  }
  EXPECT_EQ(clubDisplays, 1);
  EXPECT_EQ(statusLabels, 2);
  for (int row = TOOLBAR_STATUS; row <= TOOLBAR_QUIT; ++row)
    if (row != TOOLBAR_UNUSED && row != TOOLBAR_EMPTY) {
      EXPECT_NE(ToolbarButtonTable[row].button, nullptr) << row;
    }

  // A later show refreshes and draws the same root.
  InRoundScreen* root = gInRoundRoot;
  ShowInRoundScreen();
  EXPECT_EQ(gInRoundRoot, root);
  EXPECT_EQ(gCurrentScreen, root);
}

TEST_F(InRound, AFailedFirstBuildIsReportedTakenDownAndBuiltAgainNextTime) {
  Screen menu;
  gCurrentScreen = &menu;
  const FileSpec good = gUiDir;
  FileSpec::AppendPath(&gUiDir, "missing");
  ShowInRoundScreen();
  EXPECT_EQ(boxes_.size(), 3u);  // the archive, its memory, then the bar's picture
  EXPECT_EQ(gInRoundRoot, nullptr);
  EXPECT_EQ(gCurrentScreen, &menu);  // never made current, and nothing else deleted
  EXPECT_EQ(gToolbarStrip, nullptr);
  EXPECT_EQ(gPowerMeter, nullptr);
  EXPECT_EQ(GetBallShape(3), 0);

  gUiDir = good;
  boxes_.clear();
  ShowInRoundScreen();
  EXPECT_TRUE(boxes_.empty());
  ASSERT_NE(gInRoundRoot, nullptr);
  EXPECT_EQ(gCurrentScreen, gInRoundRoot);
  EXPECT_NE(gToolbarStrip, nullptr);
}

TEST_F(InRound, AProxyWithoutAToolbarForwardsNothing) {
  ASSERT_EQ(gToolbarStrip, nullptr);
  {
    ToolbarProxy proxy;
    EXPECT_EQ(gToolbarProxyCount, 1);
    EXPECT_FALSE(proxy.MouseDown(400, 580, 0));
    EXPECT_FALSE(proxy.KeyDown(int16_t(KEY_ALT | 'o')));
    EXPECT_FALSE(proxy.HitTest(400, 580, 0));
    EXPECT_TRUE(proxy.Idle());
    proxy.Draw(1);
    proxy.Erase(1);
  }
  EXPECT_EQ(gToolbarProxyCount, 0);
  // A second root's proxy keeps the shared toolbar; the last one takes it.
  ShowInRoundScreen();
  {
    Screen replay;
    ASSERT_EQ(replay.Open(4), ERR_NONE);
    ASSERT_EQ(CreateToolbar(&replay, nullptr), ERR_NONE);
    ASSERT_EQ(AddHoleHeaderProxy(&replay), ERR_NONE);
    ASSERT_EQ(AddShotInfoProxy(&replay, 1), ERR_NONE);
    // The in-round root, the round's replay screen and this one.
    ASSERT_NE(gReplayRoot, nullptr);
    EXPECT_EQ(gToolbarProxyCount, 3);
    EXPECT_EQ(gHoleHeaderRefs, 3);
    EXPECT_EQ(gShotInfoRefs, 3);
    Toolbar* shared = gToolbarStrip;
    HoleHeader* header = gHoleHeader;
    ShotInfoPanel* info = gShotInfoPanel;
    Control* slot = gInRoundRoot->shotInfoProxy;
    DestroyInRoundScreen();
    EXPECT_EQ(gReplayRoot, nullptr) << "the replay screen goes with the in-round screen";
    EXPECT_EQ(gToolbarStrip, shared);
    EXPECT_EQ(gHoleHeader, header);
    EXPECT_EQ(gShotInfoPanel, info);
    EXPECT_NE(slot, nullptr);
    EXPECT_EQ(gToolbarProxyCount, 1);
    replay.MouseDown(440, 580, 0);  // still forwards, to a live toolbar
    replay.Draw(0);
  }
  EXPECT_EQ(gToolbarStrip, nullptr);
  EXPECT_EQ(gHoleHeader, nullptr);
  EXPECT_EQ(gShotInfoPanel, nullptr);
  EXPECT_EQ(gToolbarProxyCount, 0);
  for (const ToolbarButtonDef& def : ToolbarButtonTable) EXPECT_EQ(def.button, nullptr);
}

TEST_F(InRound, AltWithTheLetterFiresOnReleaseAndTapInTakesTheSharedKey) {
  ShowInRoundScreen();
  Toolbar* bar = gToolbarStrip;
  // Both Settings and Tap-in on show: Tap-in, added first, takes Alt+T.
  bar->ShowButton(TOOLBAR_TAP_IN, 1);
  gInRoundRoot->KeyDown(int16_t(KEY_ALT | 'T'));
  EXPECT_TRUE(RunClicks().empty());  // nothing on the press
  gInRoundRoot->KeyUp(int16_t(KEY_ALT | 'T'));
  EXPECT_EQ(RunClicks(), std::vector<intptr_t>{Row(TOOLBAR_TAP_IN)});
  EXPECT_EQ(GolfMessages(), std::vector<uint32_t>{GM_TAP_IN});

  // Settings alone: it takes the key and opens its list.
  bar->ShowButton(TOOLBAR_TAP_IN, 0);
  Press(int16_t(KEY_ALT | 't'));
  EXPECT_EQ(RunClicks(), std::vector<intptr_t>{Row(TOOLBAR_SETTINGS)});
  TearOffMenu* settings = SettingsMenu();
  ASSERT_TRUE(settings->ListOpen());
  EXPECT_EQ(game_.dialogOpen, 1);
  // Its "End game" row, the first, ends a practice round without asking.
  ScrollListItem* quit = settings->list->FindByData(kSettingsEndGame);
  ASSERT_NE(quit, nullptr);
  EXPECT_STREQ(quit->text, "End game");
  EXPECT_TRUE(PickRow(settings, quit->row));
  EXPECT_FALSE(settings->ListOpen());
  EXPECT_EQ(game_.dialogOpen, 0);
  EXPECT_EQ(GolfMessages(), std::vector<uint32_t>{GM_QUIT});
  game_.gameOver = 0;

  // A plain letter fires nothing, nor does a hidden command's hot key.
  for (int16_t key : {int16_t('o'), int16_t('t'), int16_t(KEY_ALT | 'o'), int16_t(KEY_ALT | 'q')}) {
    Press(key);
    EXPECT_TRUE(RunClicks().empty()) << key;
  }
  EXPECT_TRUE(GolfMessages().empty());

  bar->ShowButton(TOOLBAR_OK, 1);
  Press(int16_t(KEY_ALT | 'o'));
  EXPECT_EQ(RunClicks(), std::vector<intptr_t>{Row(TOOLBAR_OK)});
  EXPECT_EQ(GolfMessages(), std::vector<uint32_t>{GM_OK});
  gCurrentScreen = gInRoundRoot;
  // A quick Alt+O often lets Alt go first: the letter's release then comes
  // without Alt, and still fires the button its press matched; the same
  // plain release with no press before it fires nothing.
  gInRoundRoot->KeyDown(int16_t(KEY_ALT | 'O'));
  gInRoundRoot->KeyUp(int16_t('O'));
  EXPECT_EQ(RunClicks(), std::vector<intptr_t>{Row(TOOLBAR_OK)});
  EXPECT_EQ(GolfMessages(), std::vector<uint32_t>{GM_OK});
  gCurrentScreen = gInRoundRoot;
  gInRoundRoot->KeyUp(int16_t('O'));
  EXPECT_TRUE(RunClicks().empty());
  EXPECT_TRUE(GolfMessages().empty());

  // A click on its label does the same, once the turn has shown and
  // enabled the root's panels (the pointer's hover reaches the bar's
  // buttons through its proxy).
  gInRoundRoot->ShowAll(1);
  gInRoundRoot->EnableAll(1);
  const Rect ok = ToolbarButtonTable[TOOLBAR_OK].button->rect;
  const int32_t x = (ok.left + ok.right) / 2, y = (ok.top + ok.bottom) / 2;
  gInRoundRoot->TrackHover(x, y, 0);
  EXPECT_TRUE(gInRoundRoot->MouseDown(x, y, 0));
  EXPECT_TRUE(gInRoundRoot->MouseUp(x, y, 0));
  EXPECT_EQ(RunClicks(), std::vector<intptr_t>{Row(TOOLBAR_OK)});
  EXPECT_EQ(GolfMessages(), std::vector<uint32_t>{GM_OK});
  // A sent command leaves no screen taking input until the round shows one.
  EXPECT_EQ(gCurrentScreen, nullptr);
  // Quit and Concede ask first, with no answer lit: Esc keeps the game and
  // the screen, and so does Enter, which answers nothing (a stray Enter
  // neither quits nor gives up the hole); OK ends it.
  bar->ShowButton(TOOLBAR_OK, 0);
  const struct {
    int row;
    char hotKey;
    uint32_t code;
  } questions[] = {{TOOLBAR_QUIT, 'q', GM_QUIT}, {TOOLBAR_CONCEDE, 'e', GM_CONCEDE}};
  const struct {
    std::vector<int> typed;  // in the box, in order
    bool sent;
  } answers[] = {{{27}, false}, {{13, 'c'}, false}, {{'o'}, true}};
  for (const auto& q : questions) {
    bar->ShowButton(q.row, 1);
    for (const auto& a : answers) {
      gCurrentScreen = gInRoundRoot;
      for (int key : a.typed) os::postmessage(gMainWindow, os::WM_CHAR, os::wparam(key), 0);
      Press(int16_t(KEY_ALT | q.hotKey));
      EXPECT_EQ(RunClicks(), std::vector<intptr_t>{Row(q.row)}) << q.hotKey;
      EXPECT_EQ(GolfMessages(), a.sent ? std::vector<uint32_t>{q.code} : std::vector<uint32_t>{})
          << q.hotKey << " answered " << a.typed[0];
      EXPECT_EQ(gCurrentScreen, a.sent ? nullptr : static_cast<Screen*>(gInRoundRoot)) << q.hotKey;
      game_.gameOver = 0;
    }
    bar->ShowButton(q.row, 0);
  }
  // A click on the bar between the buttons is the bar's and does nothing.
  EXPECT_TRUE(gInRoundRoot->MouseDown(300, 590, 0));
  EXPECT_TRUE(RunClicks().empty());
}

TEST_F(InRound, ShowButtonIgnoresTheRowsWithoutACommandAndTheTurnHidesShotAndClubs) {
  ShowInRoundScreen();
  Toolbar* bar = gToolbarStrip;
  for (int row : {int(TOOLBAR_UNUSED), int(TOOLBAR_EMPTY), -1, int(kToolbarRows)}) bar->ShowButton(row, 1);
  EXPECT_EQ(ToolbarButtonTable[TOOLBAR_UNUSED].button, nullptr);
  EXPECT_EQ(ToolbarButtonTable[TOOLBAR_EMPTY].button, nullptr);

  bar->UpdateActionButtons(1);
  for (int row = TOOLBAR_OK; row <= TOOLBAR_QUIT; ++row)
    if (Control* b = ToolbarButtonTable[row].button) {
      EXPECT_TRUE(b->Visible() && b->Enabled()) << row;
    }
  bar->UpdateActionButtons(0);
  for (int row = TOOLBAR_OK; row <= TOOLBAR_QUIT; ++row)
    if (Control* b = ToolbarButtonTable[row].button) {
      EXPECT_FALSE(b->Visible() || b->Enabled()) << row;
    }

  const struct {
    uint32_t flags;
    bool shotAndClubs;
  } cases[] = {{GOLFER_ACTIVE | GOLFER_HUMAN, true}, {GOLFER_ACTIVE | GOLFER_COMPUTER, false}};
  for (const auto& c : cases) {
    player_.flags = c.flags;
    bar->UpdateTurnButtons(1);
    EXPECT_EQ(ToolbarButtonTable[TOOLBAR_SHOT].button->Visible(), c.shotAndClubs) << c.flags;
    EXPECT_EQ(ToolbarButtonTable[TOOLBAR_CLUBS].button->Visible(), c.shotAndClubs) << c.flags;
    EXPECT_TRUE(ToolbarButtonTable[TOOLBAR_SETTINGS].button->Visible()) << c.flags;
  }
  // Hiding the root's panels reaches the proxy only.
  player_.flags = GOLFER_ACTIVE | GOLFER_HUMAN;
  bar->UpdateTurnButtons(1);
  gInRoundRoot->ShowAll(0);
  EXPECT_TRUE(ToolbarButtonTable[TOOLBAR_SHOT].button->Visible());
  EXPECT_TRUE(gToolbarStrip->Visible());
}

// Ok taken by its key with the pointer resting on the bar where an answer
// was: the turn's Settings comes up under the pointer, and a press and
// release there without a move open its list (the first click was lost,
// the pointer never having been seen over the new button).
TEST_F(InRound, TheTurnsButtonsTakeAClickFromThePointerRestingWhereTheAnswersWere) {
  ShowEveryControl();
  Toolbar* bar = gToolbarStrip;
  TearOffMenu* settings = SettingsMenu();
  ASSERT_NE(settings, nullptr);
  const Rect r = settings->rect;
  const int32_t x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
  // The answers, and the pointer come to rest over the bar.
  bar->UpdateTurnButtons(0);
  bar->UpdateActionButtons(1);
  os::notepointer(x, y);
  gMouseX = x;
  gMouseY = y;
  RunClicks();
  // Ok by Alt+O: the answers go, the turn's buttons come back.
  bar->UpdateActionButtons(0);
  bar->UpdateTurnButtons(1);
  RunClicks();
  EXPECT_TRUE(gInRoundRoot->MouseDown(x, y, 0));
  EXPECT_TRUE(gInRoundRoot->MouseUp(x, y, 0));
  EXPECT_EQ(RunClicks(), std::vector<intptr_t>{Row(TOOLBAR_SETTINGS)});
  EXPECT_TRUE(settings->ListOpen());
}

// A pointer that jumps to a toolbar button (a touch screen, a remote
// desktop, a script's move and click in one go) brings its press before any
// idle pass has seen it there: the button lit without acting. The first
// click opens the list, wherever the pointer was seen before.
TEST_F(InRound, AToolbarClickWhosePressCameWithItsMoveOpensTheList) {
  ShowEveryControl();
  TearOffMenu* shot = ShotMenu();
  TearOffMenu* settings = SettingsMenu();
  ASSERT_NE(shot, nullptr);
  ASSERT_NE(settings, nullptr);
  const auto centre = [](const TearOffMenu* m) {
    return Point{(m->rect.left + m->rect.right) / 2, (m->rect.top + m->rect.bottom) / 2};
  };
  const struct {
    const char* name;
    TearOffMenu* target;
    TearOffMenu* other;
    bool fromOther;
  } cases[] = {
      {"Shot, from the view", shot, settings, false},
      {"Shot, from Settings", shot, settings, true},
      {"Settings, from the view", settings, shot, false},
      {"Settings, from Shot", settings, shot, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Point from = c.fromOther ? centre(c.other) : Point{kWidth / 2, kHeight / 3};
    PointerRestingAt(from.x, from.y);
    const Point p = centre(c.target);
    PointerAt(p.x, p.y);
    gMouseButtonDown = 1;
    EXPECT_TRUE(gInRoundRoot->MouseDown(p.x, p.y, 0));
    gInRoundRoot->Idle();
    gMouseButtonDown = 0;
    EXPECT_TRUE(gInRoundRoot->MouseUp(p.x, p.y, 0));
    EXPECT_EQ(RunClicks(), std::vector<intptr_t>{reinterpret_cast<intptr_t>(c.target)});
    EXPECT_TRUE(c.target->ListOpen()) << "the first click opens the list";
    EXPECT_FALSE(c.other->Highlighted());
    c.target->ShowList(0, 0);
  }
}

// An open list takes the pointer over the whole box of the list and its
// button, and the Shot button lies in that box under the Settings list: a
// pointer moved there stays the Settings menu's. When the list closes (by
// Esc, or by that press on Shot) and the pointer rests, the next click on
// Shot must open the Shot list: a button takes a release only while lit.
TEST_F(InRound, AButtonUnderARestingPointerTakesTheFirstClickAfterAnotherListCloses) {
  ShowEveryControl();
  TearOffMenu* shot = ShotMenu();
  TearOffMenu* settings = SettingsMenu();
  ASSERT_NE(shot, nullptr);
  ASSERT_NE(settings, nullptr);
  const auto click = [](int32_t x, int32_t y) {
    const bool down = gInRoundRoot->MouseDown(x, y, 0);
    const bool up = gInRoundRoot->MouseUp(x, y, 0);
    return down && up;
  };
  const Rect s = settings->rect, t = shot->rect;
  const int32_t sx = (s.left + s.right) / 2, sy = (s.top + s.bottom) / 2;
  const int32_t tx = (t.left + t.right) / 2, ty = (t.top + t.bottom) / 2;
  for (const bool byKey : {true, false}) {
    SCOPED_TRACE(byKey ? "closed by Esc" : "closed by a press on Shot");
    PointerRestingAt(sx, sy);
    ASSERT_TRUE(click(sx, sy));
    RunClicks();
    ASSERT_TRUE(settings->ListOpen());
    PointerRestingAt(tx, ty);
    ASSERT_TRUE(settings->HitTest(tx, ty, 0)) << "the case needs Shot inside the open list's box";
    if (byKey) {
      Press(KEY_ESCAPE);
    } else {
      click(tx, ty);
      RunClicks();
    }
    ASSERT_FALSE(settings->ListOpen());
    ASSERT_FALSE(shot->ListOpen());
    gInRoundRoot->Idle();  // the pointer has not moved since
    EXPECT_TRUE(shot->Highlighted()) << "the button under the pointer is lit";
    EXPECT_FALSE(settings->Highlighted());
    EXPECT_TRUE(click(tx, ty));
    RunClicks();
    EXPECT_TRUE(shot->ListOpen()) << "the first click opens the Shot list";
    shot->ShowList(0, 0);
  }
}

// After the shot the bar offers its answers alone: every row was hidden in
// the flight, and neither the turn's buttons nor the unoffered answers come
// back over the places they share. With no hole under it the ball lies off
// the map, out of bounds: it is hit again, not played as it lies.
TEST_F(InRound, AfterTheShotTheReplayScreenOffersTheAnswersInPlaceOfTheTurnsButtons) {
  ShowInRoundScreen();
  gToolbarStrip->UpdateTurnButtons(1);
  gToolbarStrip->buttons->ShowAll(0);
  game_.mulligansAllowed = 0;
  OfferAfterShotOptions();
  EXPECT_EQ(gCurrentScreen, gReplayRoot);
  const struct {
    int row;
    bool shown;
  } rows[] = {{TOOLBAR_STATUS, true},    {TOOLBAR_OK, false},    {TOOLBAR_QUIT, false},  {TOOLBAR_SETTINGS, false},
              {TOOLBAR_SHOT, false},     {TOOLBAR_CLUBS, false}, {TOOLBAR_MULLIGAN, false},
              {TOOLBAR_TAP_IN, false},   {TOOLBAR_REPLAY, true}, {TOOLBAR_SAVE_SHOT, true},
              {TOOLBAR_DROP, false},     {TOOLBAR_REHIT, true},  {TOOLBAR_CONCEDE, false}};
  for (const auto& r : rows)
    if (Control* b = ToolbarButtonTable[r.row].button) {
      EXPECT_EQ(b->Visible(), r.shown) << r.row;
    }
}

// The Replay list opens over the right end of the shot information and
// puts the clean view back under itself when it closes unpicked (a press
// beside it, a key nobody takes): the shot's lie it covered is drawn again,
// as it was before the list opened.
TEST_F(InRound, TheReplayListClosedUnpickedLeavesTheShotInformationWhole) {
  ShowInRoundScreen();
  gToolbarStrip->UpdateTurnButtons(1);
  gToolbarStrip->buttons->ShowAll(0);
  game_.mulligansAllowed = 0;
  OfferAfterShotOptions();
  ASSERT_EQ(gCurrentScreen, gReplayRoot);
  auto* replay = static_cast<TearOffMenu*>(ToolbarButtonTable[TOOLBAR_REPLAY].button);
  ASSERT_NE(replay, nullptr);
  ASSERT_TRUE(replay->Visible());
  const int top = kHeight - 62, bottom = kHeight - 44;
  const auto ink = [&] {
    std::vector<int> columns;
    for (int x = 0; x < kWidth; ++x)
      for (int y = top; y < bottom; ++y)
        if (Pixel(Drawn(), x, y) == 0xFFFF) {
          columns.push_back(x);
          break;
        }
    return columns;
  };
  const struct {
    const char* how;
    bool byKey;
  } closes[] = {{"a press beside it", false}, {"a key nobody takes", true}};
  for (const auto& c : closes) {
    SCOPED_TRACE(c.how);
    PaintBarAndStrip();
    std::snprintf(gShotInfoPanel->distanceText, sizeof gShotInfoPanel->distanceText, "Shot dist: 245 yds");
    gShotInfoPanel->heightText[0] = 0;
    std::snprintf(gShotInfoPanel->lieLabel, sizeof gShotInfoPanel->lieLabel, "Shot lie: ");
    std::snprintf(gShotInfoPanel->lieText, sizeof gShotInfoPanel->lieText, "Heavy Rough (Downhill)");
    gShotInfoPanel->Draw(0);
    const std::vector<int> before = ink();
    ASSERT_FALSE(before.empty());
    ASSERT_GT(before.back(), replay->list->rect.left) << "the lie runs in under the list";
    Press(int16_t(KEY_ALT | 'r'));
    ASSERT_TRUE(replay->ListOpen());
    if (c.byKey)
      gReplayRoot->KeyDown(int16_t('z'));
    else
      EXPECT_TRUE(gReplayRoot->MouseDown(100, 100, 0));
    ASSERT_FALSE(replay->ListOpen());
    const std::vector<int> after = ink();
    EXPECT_EQ(after.empty() ? -1 : after.back(), before.back()) << "where the lie ends";
    EXPECT_EQ(after, before) << "the shot information as it was";
  }
}

TEST_F(InRound, ADemonstrationShowsItsLineWithEveryDrawOfTheBar) {
  gDemoMode = 1;
  ShowInRoundScreen();
  auto* line = static_cast<ToolbarButton*>(ToolbarButtonTable[TOOLBAR_DEMO].button);
  ASSERT_NE(line, nullptr);
  EXPECT_STREQ(line->text, "DEMO MODE - PRESS THE SPACE BAR NOW TO QUIT");
  gToolbarStrip->UpdateActionButtons(0);  // never touches the line's row
  line->ShowEnable(0, 0);
  Toolbar::Redraw(0);
  EXPECT_TRUE(line->Visible());
}

TEST(ClubTexts, TheReachIsRoundedToFiveExceptForTheShortGame) {
  ::Player p;
  p.shaft = 0;
  gCurPlayer = &p;
  for (uint32_t club = 0; club < CLUB_PUTTER; ++club)
    for (uint32_t type : {uint32_t(SHOT_TYPE_AUTO), uint32_t(SHOT_TYPE_CHIP)}) {
      p.shotType = type;
      const int32_t reach = GetClubMaxReach(club, 0, type);
      char text[16];
      ClubDistanceText(club, &p, text);
      int32_t shown = 0;
      ASSERT_EQ(std::sscanf(text, "%dyd", &shown), 1) << text;
      if (type == SHOT_TYPE_CHIP) {
        EXPECT_EQ(shown, reach) << club;
      } else {
        EXPECT_EQ(shown % 5, 0) << club << " " << reach;
        EXPECT_LE(std::abs(shown - reach), 2) << club;
      }
    }
  // The table itself: 243 -> 245, 248 -> 250, 241 -> 240.
  for (auto [d, shown] : {std::pair{243, 245}, std::pair{248, 250}, std::pair{241, 240}, std::pair{245, 245}})
    EXPECT_EQ(d + DistanceRounding[d % 10], shown) << d;
  gCurPlayer = nullptr;
}

TEST(ClubTexts, APuttShowsTheFirstLengthThatHoldsIt) {
  ::Player p;
  gCurPlayer = &p;
  p.club = CLUB_PUTTER;
  p.GetBallState()->position = {0.0f, 0.0f, 0.0f};
  const struct {
    float feet;
    const char* text;
  } cases[] = {{8.0f, "putter  8ft"}, {8.1f, "putter  20ft"}, {100.0f, "putter  80ft"}, {1.0f, "putter  4ft"}};
  for (const auto& c : cases) {
    gAimPoint = {0.0f, c.feet / 3.0f, 0.0f};
    char label[32];
    FormatClubLabel(CLUB_PUTTER, &p, label);
    EXPECT_STREQ(label, c.text) << c.feet;
  }
  p.shotType = SHOT_TYPE_AUTO;
  char label[32];
  FormatClubLabel(CLUB_7_IRON, &p, label);
  EXPECT_EQ(std::strncmp(label, "7i  ", 4), 0) << label;
  gCurPlayer = nullptr;
}

TEST(ClubTexts, SpinBandsIncludeTheirUpperBoundAndPickTheHead) {
  const struct {
    float spin;
    int32_t band;
  } cases[] = {{-60.0f, 5}, {-50.5f, 5}, {-50.4f, 0}, {-25.0f, 0}, {-0.5f, 1}, {0.0f, 2},
               {0.5f, 2},   {0.51f, 3},  {25.0f, 3},  {50.0f, 4},  {50.01f, 5}};
  for (const auto& c : cases) EXPECT_EQ(SpinBandOf(c.spin), c.band) << c.spin;
  EXPECT_STREQ(kClubImageFiles[ClubPictureFor(CLUB_DRIVER, 0)], "wood03.fsh");
  EXPECT_STREQ(kClubImageFiles[ClubPictureFor(CLUB_DRIVER, 3)], "wood04.fsh");
  EXPECT_STREQ(kClubImageFiles[ClubPictureFor(CLUB_5_IRON, 0)], "iron05.fsh");
  EXPECT_STREQ(kClubImageFiles[ClubPictureFor(CLUB_SAND_WEDGE, 4)], "wedge03.fsh");
  EXPECT_STREQ(kClubImageFiles[ClubPictureFor(CLUB_PUTTER, 5)], "putter.fsh");
  EXPECT_STREQ(kClubImageFiles[ClubPictureFor(40, 2)], "iron01.fsh");
  EXPECT_STREQ(kClubImageFiles[ClubPictureFor(CLUB_3_WOOD, 5)], "bgclub.fsh");
}

TEST_F(InRound, TheClubDisplayTurnsWithTheSpinOverItsWindPlateAndMarksItsArea) {
  ShowInRoundScreen();
  ASSERT_NE(gClubDisplay, nullptr);
  gClubDisplay->SetFlags(CONTROL_VISIBLE, 1);
  const struct {
    uint8_t wind;
    float spin;
    const char* plate;
    const char* picture;
  } cases[] = {{0, 0.0f, "bgclub.fsh", "wood01.fsh"},
               {2, 30.0f, "bgclub2.fsh", "wood05.fsh"},
               {1, -50.5f, "bgclub2.fsh", "bgclub.fsh"}};
  for (const auto& c : cases) {
    player_.wind = c.wind;
    gPowerMeter->sideSpin = c.spin;
    gClubDisplay->SetClub(CLUB_DRIVER, 1);
    EXPECT_STREQ(kClubImageFiles[gClubDisplay->shownPlate], c.plate) << c.spin;
    EXPECT_STREQ(kClubImageFiles[gClubDisplay->shownPicture], c.picture) << c.spin;
    EXPECT_EQ(gClubDisplay->rect, (Rect{704, 495, 800, 564})) << c.spin;
    EXPECT_NE(Pixel(Drawn(), 704 + 48, 495 + 34), kView);
  }
  EXPECT_EQ(gClubDisplay->marked, 1);
  gClubDisplay->Erase(0);
  EXPECT_EQ(gClubDisplay->marked, 0);
  EXPECT_EQ(Pixel(Drawn(), 704 + 48, 495 + 34), kView);
}

TEST_F(InRound, TheClubsListOffersTheBagAndItsChoiceBecomesTheClubInHand) {
  ShowInRoundScreen();
  TearOffMenu* clubs = ClubsTearOff();
  ASSERT_NE(clubs, nullptr);
  ASSERT_EQ(clubs->list->itemCount, 17);
  EXPECT_EQ(clubs->list->FindByRow(0)->value, int32_t(CLUB_DRIVER));
  EXPECT_EQ(clubs->list->FindByRow(2)->value, int32_t(CLUB_5_WOOD));
  EXPECT_EQ(clubs->list->FindByRow(16)->value, int32_t(CLUB_PUTTER));
  EXPECT_STREQ(clubs->list->FindByRow(16)->text, "putter ");
  EXPECT_EQ(std::strncmp(clubs->text, "1w  ", 4), 0) << clubs->text;

  player_.bag = kAllClubsBag & ~(1u << CLUB_1_IRON);
  clubs->ShowList(1, 1);
  WriteScreen(getenv("FM_CLUBS_PPM"));
  EXPECT_TRUE(clubs->list->FindByRow(4)->flags & ITEM_DISABLED);  // 1i
  EXPECT_FALSE(clubs->list->FindByRow(5)->flags & ITEM_DISABLED);
  // A click on the missing club chooses nothing; on the 2 iron it does.
  PickRow(clubs, 4);
  EXPECT_EQ(player_.club, CLUB_DRIVER);
  EXPECT_TRUE(clubs->ListOpen());
  PickRow(clubs, 5);
  EXPECT_EQ(player_.club, CLUB_2_IRON);
  EXPECT_FALSE(clubs->ListOpen());
  EXPECT_EQ(std::strncmp(clubs->text, "2i  ", 4), 0) << clubs->text;
  EXPECT_EQ(gClubDisplay->club, int32_t(CLUB_2_IRON));
  EXPECT_EQ(player_.clubByHand, 1u) << "the aim keeps a club picked by hand";
}

// The open Clubs list takes Home, End and the paging keys as it takes the
// arrows, passing over the clubs not in the bag, and stays open; Enter then
// picks the row they chose. Its rows all show, so the wheel is not its.
TEST_F(InRound, TheClubsListTakesHomeEndAndThePagingKeysAndLeavesTheWheel) {
  ShowInRoundScreen();
  TearOffMenu* clubs = ClubsTearOff();
  ASSERT_NE(clubs, nullptr);
  player_.bag = kAllClubsBag & ~(1u << CLUB_DRIVER) & ~(1u << CLUB_1_IRON);
  clubs->ShowList(1, 1);
  ASSERT_TRUE(clubs->list->FindByRow(0)->flags & ITEM_DISABLED);
  const struct {
    int16_t key;
    int row;
  } keys[] = {{KEY_HOME, 1}, {KEY_END, 16}, {KEY_PGUP, 1}, {KEY_PGDN, 16}, {KEY_UP, 15}, {KEY_END, 16}};
  for (const auto& k : keys) {
    Press(k.key);
    EXPECT_TRUE(clubs->ListOpen()) << k.key;
    EXPECT_EQ(clubs->list->GetSelectedRow(), k.row) << k.key;
  }
  const ScrollList* l = clubs->list;
  EXPECT_FALSE(gInRoundRoot->MouseWheel(l->list.left + 8, l->list.top + 8, -1));
  EXPECT_TRUE(clubs->ListOpen());
  Press(KEY_ENTER);
  RunClicks();
  EXPECT_EQ(player_.club, CLUB_PUTTER);
  EXPECT_FALSE(clubs->ListOpen());
}

TEST_F(InRound, TheSwingLocksTheSettingsAndTheMapUntilItsShotIsComputed) {
  ShowInRoundScreen();
  TearOffMenu* settings = SettingsMenu();
  ASSERT_NE(settings, nullptr);
  ASSERT_NE(gOverheadMap, nullptr);
  settings->Enable(1, 0);
  gOverheadMap->Enable(1, 0);
  gPowerMeter->BeginSwing();
  EXPECT_FALSE(settings->Enabled());
  EXPECT_FALSE(gOverheadMap->Enabled());
  gPowerMeter->FinishSwing();
  EXPECT_EQ(gPowerMeter->state, METER_IDLE);
  EXPECT_TRUE(settings->Enabled());
  EXPECT_TRUE(gOverheadMap->Enabled());
}

TEST_F(InRound, RotateViewInANetworkGameLetsTheChatAndTheCaptureGo) {
  ShowInRoundScreen();
  game_.SetNetworkGame(1);
  gChatWindow = new ChatWindow();
  gChatWindow->KeyDown(int16_t('h'));  // the player is typing a line
  ASSERT_EQ(gInRoundRoot->captured, 1u);
  ASSERT_TRUE(gChatWindow->HoldsFocus());
  TearOffMenu* settings = SettingsMenu();
  ASSERT_NE(settings, nullptr);
  ScrollListItem* rotate = nullptr;
  for (ScrollListItem* i = settings->list->head; i; i = i->next)
    if (i->value == kSettingsRotateView) rotate = i;
  ASSERT_NE(rotate, nullptr);
  // The dialog is answered with Esc.
  os::postmessage(gMainWindow, os::WM_CHAR, os::wparam(27), 0);
  OnSettingsMenuPick(rotate);
  EXPECT_EQ(gInRoundRoot->captured, 0u) << "the screen's capture is released for the dialog";
  EXPECT_EQ(gCurrentScreen, gInRoundRoot);
  delete gChatWindow;
  EXPECT_EQ(gChatWindow, nullptr);
  game_.SetNetworkGame(0);
}

TEST_F(InRound, TheShotsEndHidesBothPinFlags) {
  ShowInRoundScreen();
  gMainFlag.SetShown(1);
  gInsetFlag.SetShown(1);
  FinishShotCommand();
  EXPECT_EQ(gMainFlag.IsShown(), 0);
  EXPECT_EQ(gInsetFlag.IsShown(), 0);
  GolfMessages();
}

TEST(HoleTexts, DistancesHeightsAndScores) {
  char t[40];
  const struct {
    const char* label;
    float d;
    bool feet;
    const char* text;
  } distances[] = {{"To cup: ", 0.5f - 0.0667f, false, "To cup: 16 in"},
                   {"To cup: ", 0.01f - 0.0667f, false, "To cup: 1 in"},
                   {"To pin: ", 10.0f, true, "To pin: 30 ft"},
                   {"To pin: ", 412.4f, false, "To pin: 412 yds"},
                   {"From cup: ", 2.0f, true, "From cup: 6 ft"}};
  for (const auto& c : distances) {
    FormatShotDistance(t, sizeof t, c.label, c.d, c.feet);
    EXPECT_STREQ(t, c.text) << c.d;
  }
  const struct {
    float h;
    const char* text;
  } heights[] = {{24.0f, "2 ft above"}, {23.0f, "23 in above"}, {0.4f, ""},          {0.0f, ""},
                 {-24.0f, "24 in below"}, {-36.0f, "3 ft below"}, {-0.6f, ""}};
  for (const auto& c : heights) {
    FormatHeightDifference(t, sizeof t, c.h);
    EXPECT_STREQ(t, c.text) << c.h;
  }
  for (auto [total, text] : {std::pair{0, "(E)"}, std::pair{1, "(+1)"}, std::pair{-2, "(-2)"}}) {
    FormatScoreToPar(t, sizeof t, total);
    EXPECT_STREQ(t, text);
  }
}

TEST_F(InRound, TheStatusNamesTheGolferAsTheGameShowsIt) {
  ShowInRoundScreen();
  const struct {
    uint32_t flags;
    uint16_t type;
    const char* text;
  } cases[] = {{GOLFER_ACTIVE | GOLFER_HUMAN, GAME_TYPE_PRACTICE, "Alex  (E)"},
               {GOLFER_ACTIVE | GOLFER_HUMAN | GOLFER_COMPUTER, GAME_TYPE_STROKE, "AS Alex  (E)"},
               {GOLFER_ACTIVE | GOLFER_HUMAN, GAME_TYPE_SKINS, "Alex"}};
  for (const auto& c : cases) {
    player_.flags = c.flags;
    game_.gameType = c.type;
    ASSERT_EQ(gToolbarStrip->UpdateStatus(), ERR_NONE);
    EXPECT_STREQ(gPlayerStatusText, c.text);
    EXPECT_STREQ(gHoleStrokesText, "0");
    EXPECT_EQ(gHoleStrokesLabel->x, gPlayerStatusLabel->rect.right + 15);
  }
}

TEST_F(InRound, ATournamentPlayOffCountsTheLastRoundWhole) {
  ShowInRoundScreen();
  // One over in the first round, two under on the last round's 18th; the
  // play-off then replays hole 1 of the last round.
  const auto* card = static_cast<const ScoreCardData*>(LockHandle(gScorecardData));
  ASSERT_NE(card, nullptr);
  const uint32_t par4 = card->par[3], par18 = card->par[17];
  UnlockHandle(gScorecardData);
  ASSERT_EQ(player_.SetHoleScore(0, 3, par4 + 1, 2), ERR_NONE);
  ASSERT_EQ(player_.SetHoleScore(1, 17, par18 - 2, 1), ERR_NONE);
  game_.header.rounds = 2;
  game_.header.firstHole = 0;
  game_.header.currentRound = 1;
  game_.header.currentHole = 0;
  const struct {
    uint16_t type;
    int32_t playoff;
    const char* text;
  } cases[] = {{GAME_TYPE_TOURNAMENT, 1, "Alex  (-1)"},
               {GAME_TYPE_TOURNAMENT, 0, "Alex  (+1)"},
               {GAME_TYPE_STROKE, 1, "Alex  (+1)"}};
  for (const auto& c : cases) {
    player_.flags = GOLFER_ACTIVE | GOLFER_HUMAN;
    game_.gameType = c.type;
    game_.playoff = c.playoff;
    ASSERT_EQ(gToolbarStrip->UpdateStatus(), ERR_NONE);
    EXPECT_STREQ(gPlayerStatusText, c.text) << c.type << " play-off " << c.playoff;
  }
  game_.playoff = 0;
}

TEST_F(InRound, TheHeaderLoadsAHolesPictureOnceAndItsParWithIt) {
  ShowInRoundScreen();
  ASSERT_NE(gHoleHeader, nullptr);
  EXPECT_STREQ(gHoleHeader->pictureName, "hole09.fsh");
  EXPECT_STREQ(gHoleHeader->parText, "Par 4");
  EXPECT_EQ(gHoleHeader->picture.loaded, 1);
  const uint32_t loads = gHoleHeader->loads;
  gHoleHeader->Update(1);
  gHoleHeader->Update(0);
  EXPECT_EQ(gHoleHeader->loads, loads);
  game_.header.currentHole = 9;
  ASSERT_EQ(RefreshHolePanels(), ERR_NONE);
  EXPECT_EQ(gHoleHeader->loads, loads + 1);
  EXPECT_STREQ(gHoleHeader->pictureName, "hole10.fsh");
  EXPECT_STREQ(gHoleHeader->parText, "Par 3");

  // A hole without a picture (none past the 18th) keeps its par label, and
  // the card it cannot read leaves the par as it was.
  game_.header.currentHole = 30;
  gHoleHeader->Update(0);
  EXPECT_STREQ(gHoleHeader->pictureName, "hole31.fsh");
  EXPECT_EQ(gHoleHeader->picture.loaded, 0);
  EXPECT_STREQ(gHoleHeader->parText, "Par 3");
  gHoleHeader->SetViewMode(HOLE_VIEW_NORMAL);
  gHoleHeader->Draw(0);
  EXPECT_EQ(gHoleHeader->rect, gHoleHeader->parLabel->rect);
  EXPECT_TRUE(boxes_.empty());
}

// The shot information on a small hole of tee, fairway and green: the tee
// of a par 4 reads the card, of a par 3 the pin.
TEST_F(InRound, TheShotInformationReadsTheCardOnAPar4TeeAndThePinElsewhere) {
  TestGrid grid{40, 200};
  for (int j = 0; j < 200; ++j)
    for (int i = 0; i < 40; ++i) grid.C(i, j).lie = uint8_t((j > 180 ? LIE_TEE : j < 30 ? LIE_GREEN : LIE_FAIRWAY) << 4);
  HoleInfo info{};
  info.width = 40;
  info.height = 200;
  info.pinCells[0] = info.pinCells[1] = info.pinCells[2] = 20 + 10 * 40;
  ASSERT_TRUE(grid.Publish(&info));
  // The hole's description names the lies.
  std::snprintf(gLieClassNames[LIE_TEE], kLieNameSize, "Tee");
  Vec3 pin{};
  game_.GetPinPosition(&pin);
  ShowInRoundScreen();
  ShotInfoPanel* panel = gShotInfoPanel;
  ASSERT_NE(panel, nullptr);
  BallState* ball = player_.GetBallState();
  ball->Init();
  ball->PlaceAtRest({pin.x, grid.Y(190.5f), 0.0f});
  player_.ballLiePoint = ball->position;
  player_.teeSet = 1;  // the third length row: 400 yards
  panel->Update(SHOTINFO_TO_PIN, 0);
  EXPECT_STREQ(panel->distanceText, "To pin: 400 yds");
  EXPECT_STREQ(panel->lieLabel, "Lie: ");
  EXPECT_STREQ(panel->lieText, "Tee");

  game_.header.currentHole = 9;  // a par 3
  panel->Update(SHOTINFO_TO_PIN, 0);
  char expected[40];
  FormatShotDistance(expected, sizeof expected, "To pin: ", std::fabs(ball->position.y - pin.y) - 0.0667f, false);
  EXPECT_STREQ(panel->distanceText, expected);

  // Half a yard from the cup on the green.
  ball->SetPosition({pin.x, pin.y + 0.5f, 0.0f});
  player_.ballLiePoint = ball->position;
  panel->Update(SHOTINFO_TO_PIN, 1);
  EXPECT_STREQ(panel->distanceText, "To cup: 16 in");
  EXPECT_STREQ(panel->heightText, "");
}

// What a person sees: the panels over a plain view, written out for a look
// when FM_SCREEN_PPM names a file.
TEST_F(InRound, ThePanelsDrawOverTheView) {
  ShowInRoundScreen();
  player_.wind = 1;
  gPowerMeter->sideSpin = 12.0f;
  Toolbar* bar = gToolbarStrip;
  bar->UpdateTurnButtons(1);
  ASSERT_EQ(RefreshHolePanels(), ERR_NONE);
  PaintBarAndStrip();
  gInRoundRoot->ShowAll(1);
  gHoleHeader->SetViewMode(HOLE_VIEW_NORMAL);
  gInRoundRoot->Draw(0);
  gClubDisplay->Draw(0);
  // The bar's blue under the labels, the header's picture, the club head.
  const uint16_t barPixel = Pixel(Drawn(), 5, 590);
  EXPECT_GT(barPixel & 31, (barPixel >> 11) + 4);
  EXPECT_NE(Pixel(Drawn(), 60, 40), kView);
  EXPECT_NE(Pixel(Drawn(), 752, 529), kView);
  // The labels are drawn in white over the bar.
  int settingsInk = 0;
  for (int y = 573; y < 590; ++y)
    for (int x = 433; x < 480; ++x) settingsInk += Pixel(Drawn(), x, y) == 0xFFFF;
  EXPECT_GT(settingsInk, 10);
  WriteScreen(getenv("FM_SCREEN_PPM"));
}

// The shot starts from the clean view: the panels over it go, but the bar's
// golfer, strokes and the shot information stay in sight while it flies.
TEST_F(InRound, TheShotKeepsTheStatusAndTheShotInformationOverTheCleanView) {
  ShowInRoundScreen();
  gToolbarStrip->UpdateTurnButtons(1);
  ASSERT_EQ(RefreshHolePanels(), ERR_NONE);
  ASSERT_NE(gShotInfoPanel->distanceText[0], 0);
  PaintBarAndStrip();
  gInRoundRoot->ShowAll(1);
  gHoleHeader->SetViewMode(HOLE_VIEW_NORMAL);
  gInRoundRoot->Draw(0);
  const auto white = [](int left, int right, int top, int bottom) {
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) n += Pixel(Drawn(), x, y) == 0xFFFF;
    return n;
  };
  const Rect name = gPlayerStatusLabel->rect, strokes = gHoleStrokesLabel->rect;
  const int infoTop = kHeight - 62, infoBottom = kHeight - 44;
  struct Area {
    const char* what;
    int left, right, top, bottom;
    bool kept;
  };
  const Area areas[] = {
      {"the golfer's status", name.left, name.right, name.top, name.bottom, true},
      {"the hole's strokes", strokes.left, strokes.right, strokes.top, strokes.bottom, true},
      {"the shot information", 18, 130, infoTop, infoBottom, true},
      {"the Settings button", 433, 480, 573, 590, false},
  };
  for (const Area& a : areas) ASSERT_GT(white(a.left, a.right, a.top, a.bottom), 10) << a.what << " before the shot";
  ASSERT_NE(Pixel(Drawn(), 60, 40), kView);

  ShowViewForShot();
  for (const Area& a : areas) {
    const int ink = white(a.left, a.right, a.top, a.bottom);
    if (a.kept)
      EXPECT_GT(ink, 10) << a.what << " while the ball flies";
    else
      EXPECT_EQ(ink, 0) << a.what << " while the ball flies";
  }
  EXPECT_EQ(Pixel(Drawn(), 60, 40), kView) << "the hole header is composed over the view";
}

// The shot information in the built font over the built strip: every lie
// with every slope word, and the long distances and heights, stay on the
// strip's paper and clear of the next text; none runs out over the view.
TEST_F(InRound, EveryShotInformationLineStaysOnItsStrip) {
  ShowInRoundScreen();
  ShotInfoPanel* panel = gShotInfoPanel;
  ASSERT_NE(panel, nullptr);
  Brush* strip = GetUiShapeBank(1);
  ASSERT_NE(strip, nullptr);
  const Rect screen{0, 0, kWidth, kHeight};
  const int32_t top = kHeight - 72, bottom = top + strip->height;
  // The paper's right end: the first column of the view in any row.
  auto paperEnd = [&] {
    int32_t end = kWidth;
    for (int y = top; y < bottom; ++y)
      for (int x = 0; x < end; ++x)
        if (Pixel(Drawn(), x, y) == kView) end = x;
    return end;
  };
  // The last column of white ink from x on, -1 for none.
  auto lastInk = [&](int32_t from, int32_t to) {
    int32_t last = -1;
    for (int y = top; y < bottom; ++y)
      for (int x = from; x < to; ++x)
        if (Pixel(Drawn(), x, y) == 0xFFFF) last = std::max(last, x);
    return last;
  };
  struct Line {
    const char* distance;
    const char* height;
    const char* label;
    std::string lie;
  };
  std::vector<Line> lines = {
      {"Target: 312 yds", "24 ft below", "Target lie: ", "Fairway"},
      {"To pin: 562 yds", "23 in above", "Lie: ", "Tee"},
      {"Shot dist: 312 yds", "", "Shot lie: ", "Cup"},
      {"From cup: 103 ft", "", "Shot lie: ", "Green"},
      {"To cup: 133 ft", "24 ft above", "Lie: ", "Fringe"},
  };
  const char* slopes[] = {"", " (Buried)", " (Uphill)", " (Downhill)", " (Sidehill)"};
  for (const auto& name : kDefaultLieClassNames) {
    const std::string lie(name, strnlen(name, kLieNameSize));
    lines.push_back({"Target: 225 yds", "2 ft below", "Target lie: ", lie});
    for (const char* slope : slopes) {
      lines.push_back({"Shot dist: 245 yds", "", "Shot lie: ", lie + slope});
      lines.push_back({"To pin: 438 yds", "19 in above", "Lie: ", lie + slope});
    }
  }
  for (const Line& l : lines) {
    SCOPED_TRACE(std::string(l.distance) + " | " + l.height + " | " + l.label + l.lie);
    Fill(Drawn(), screen, kView);
    Fill(gOffscreens[gEraseOffscreen], screen, kView);
    for (OffscreenBuffer* b : {&Drawn(), &gOffscreens[gEraseOffscreen]}) {
      Rect r;
      Brush::DrawClipped(strip, b, 0, top, &r, &screen);
    }
    const int32_t end = paperEnd();
    std::snprintf(panel->distanceText, sizeof panel->distanceText, "%s", l.distance);
    std::snprintf(panel->heightText, sizeof panel->heightText, "%s", l.height);
    std::snprintf(panel->lieLabel, sizeof panel->lieLabel, "%s", l.label);
    std::snprintf(panel->lieText, sizeof panel->lieText, "%s", l.lie.c_str());
    panel->Draw(0);
    const int32_t ink = lastInk(0, kWidth);
    ASSERT_GT(ink, 0);
    EXPECT_LT(ink, end - 4) << "the text runs off the strip's paper at " << end;
    // Each text ends before the next begins.
    if (*l.height) {
      EXPECT_LT(lastInk(0, 138), 134);
    }
    EXPECT_LT(lastInk(138, 238), 234);
  }
}

namespace {

// The ninth hole of the built Marven Bay, seen from its tee as the round
// shows it: the terrain view above the bar, the panels over it.
class InRoundOnMarven : public InRound {
 protected:
  // The view's windows are too large for the memory manager's arena: made
  // while it is stopped, they come from the C library, and so does the row
  // pool of their tables, which the screen's graphics then share and give
  // back when the test ends. So they are made for each test before the
  // graphics start, and go once they are down.
  void SetUp() override {
    if (arenabase()) restorememman();
    view_ = std::make_unique<viewshots::Targets>(kWidth, kHeight - 36);
    InRound::SetUp();
    ASSERT_TRUE(view_->ok());
    FreeHandle(gScorecardData);  // the course's own card comes with the hole
    gScorecardData = 0;
    ASSERT_TRUE(viewshots::LoadBuiltHole(&game_, fmtest::DataDir(), 9));
    os::setmessageboxcapture([this](const char* text, const char*, unsigned) {
      boxes_.push_back(text ? text : "");
      return 1;
    });
    player_.teeSet = 3;
    player_.PlaceOnTee();
    game_.GetPinPosition(&gAimPoint);
  }
  void TearDown() override {
    DestroyInRoundScreen();
    UnloadHole();
    FreeHoleGrids();
    InRound::TearDown();
    view_.reset();
  }
  std::unique_ptr<viewshots::Targets> view_;
};

}  // namespace

TEST_F(InRoundOnMarven, TheTeeOfTheNinthShowsTheHoleTheCardTheClubTheMapAndTheGolfer) {
  player_.viewOptions = DEFAULT_VIEW_OPTIONS;  // the overhead map on
  Camera c;
  viewshots::PlaceCamera(&c, viewshots::Spot::tee, kWidth, kHeight - 36);
  view_->Draw(&c);
  for (OffscreenBuffer* b : {&Drawn(), &gOffscreens[gEraseOffscreen]})
    for (int y = 0; y < kHeight - 36; ++y)
      for (int x = 0; x < kWidth; ++x) {
        Window* w = b->window;
        *reinterpret_cast<uint16_t*>(w->base + w->rowtable[y] + w->coltable[x]) = view_->Colour(x, y);
      }
  ShowInRoundScreen();
  ASSERT_NE(gInRoundRoot, nullptr);
  // The view paints the bar and the strip above it.
  PaintBarAndStrip();
  // The hole's set-up shows the screen again, the turn offers its buttons.
  ShowInRoundScreen();
  gToolbarStrip->UpdateTurnButtons(1);
  RefreshClubPanel();
  Toolbar::Redraw(0);
  // The turn shows the meter.
  gPowerMeter->ShowEnable(1, 1);
  EXPECT_NE(Pixel(Drawn(), kDialCentreX, kDialCentreY - 40), view_->Colour(kDialCentreX, kDialCentreY - 40));
  // The card's par and the length of the back tees, on a tee of the
  // card's lie.
  int32_t card = 0, par = 0;
  {
    auto* sc = static_cast<ScoreCardData*>(LockHandle(gScorecardData));
    ASSERT_NE(sc, nullptr);
    card = sc->tee[TeeBlockOfTeeSet(3)][8];
    par = sc->par[8];
    UnlockHandle(gScorecardData);
  }
  EXPECT_EQ(gHoleHeader->parText, "Par " + std::to_string(par));
  EXPECT_EQ(gShotInfoPanel->distanceText, "To pin: " + std::to_string(card) + " yds");
  EXPECT_STREQ(gShotInfoPanel->lieText, "Tee");
  EXPECT_EQ(std::strncmp(ClubsTearOff()->text, "1w  ", 4), 0);
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();

  // The overhead map of the hole at the left, built with the screen.
  ASSERT_NE(gOverheadMap, nullptr);
  ASSERT_NE(gHoleMap.mapPicture, nullptr) << "built for the hole loaded";
  const Rect m = gHoleMap.screenRect;
  EXPECT_EQ(m.left, 6);
  EXPECT_EQ(m.top, 208 - gHoleMap.height / 2);
  EXPECT_TRUE(gHoleMap.height == 280 || gHoleMap.height == 279 || gHoleMap.width >= 168) << gHoleMap.width;
  // Most of the picture is the hole's ground in the course's colours; what
  // is not shows the view behind it.
  int ground = 0, view = 0;
  for (int y = m.top; y < m.bottom; ++y)
    for (int x = m.left; x < m.right; ++x) {
      const uint16_t p = gHoleMap.PictureAt(x - m.left, y - m.top);
      if (p && p != kMapShadow) {
        ++ground;
        EXPECT_EQ(Pixel(Drawn(), x, y), p) << x << "," << y;
      } else if (!p) {
        view += Pixel(Drawn(), x, y) == view_->Colour(x, y);
      }
    }
  EXPECT_GT(ground, (m.right - m.left) * (m.bottom - m.top) / 5);
  EXPECT_GT(view, 0);
  // The flag at the pin, the ball's dot at the tee.
  Vec3 pin{};
  game_.GetPinPosition(&pin);
  const Point p = WorldToMapPixel(pin);
  EXPECT_EQ(gHoleMap.PictureAt(p.x, p.y - 3), kMapAimColour);
  // A press on the map aims there (the drag itself is tested on its own).
  EXPECT_TRUE(gOverheadMap->HitTest(m.left + p.x, m.top + p.y + 2, 0));

  // The golfer at the ball, from the main camera, composed in the start-up's
  // scratch bitmap and tested against the view's depth.
  for (int y = 0; y < kHeight - 36; ++y)
    for (int x = 0; x < kWidth; ++x) {
      Window* z = Drawn().zbuffer;
      *reinterpret_cast<uint16_t*>(z->base + z->rowtable[y] + z->coltable[x]) = view_->Depth(x, y);
    }
  const Camera savedCamera = gMainCamera;
  gMainCamera = c;
  ASSERT_TRUE(CreateScratchWindow());
  ASSERT_NE(gAddressOverlay, nullptr);
  // The profiles the figure's art is found by; the table is put back after.
  auto savedProfiles = std::make_unique<GolferProfileTable>(gGolferProfiles);
  LoadDefaultGolferProfiles();
  player_.golferId = 0;
  GolferAddressOverlay::Prepare(gAddressOverlay, &player_);
  ASSERT_EQ(gAddressOverlay->loaded[0], 1);
  player_.club = CLUB_DRIVER;
  GolferAddressOverlay::DrawCurrent(gAddressOverlay, 0, 1);
  EXPECT_EQ(gAddressOverlay->page, 1);
  ASSERT_NE(GolferAddressOverlay::GetCurrentBrush(gAddressOverlay), nullptr) << "the address picture of the woods";
  const Rect f = gAddressOverlay->rect;
  ASSERT_NE(f, kEmptyRect);
  int figure = 0;
  for (int y = std::max(f.top, 0); y < std::min(f.bottom, kHeight - 36); ++y)
    for (int x = std::max(f.left, 0); x < std::min(f.right, kWidth); ++x) figure += Pixel(Drawn(), x, y) != view_->Colour(x, y);
  EXPECT_GT(figure, 20) << "the figure stands in front of the tee";
  FreeScratchWindow();
  gMainCamera = savedCamera;
  gGolferProfiles = *savedProfiles;
  WriteScreen(getenv("FM_MARVEN_PPM"));
}


// A replay draws the hole afresh from the angle picked; the bar's golfer and
// strokes and the shot information are drawn again over it, as over the
// shot's clean view, at either angle, and so is the overhead map, the depth
// under it marked as covered so that the view's moving water (which animates
// only the view's own pixels) is not drawn over it.
TEST_F(InRoundOnMarven, TheReplayKeepsTheStatusTheShotInformationAndTheMapOverTheViewsDrawnAfresh) {
  player_.viewOptions = DEFAULT_VIEW_OPTIONS;
  ShowInRoundScreen();
  gToolbarStrip->UpdateTurnButtons(1);
  ASSERT_EQ(RefreshHolePanels(), ERR_NONE);
  const Rect name = gPlayerStatusLabel->rect, strokes = gHoleStrokesLabel->rect;
  const int infoTop = kHeight - 62, infoBottom = kHeight - 44;
  const auto white = [](int left, int right, int top, int bottom) {
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) n += Pixel(Drawn(), x, y) == 0xFFFF;
    return n;
  };
  struct Area {
    const char* what;
    int left, right, top, bottom;
  };
  const Area areas[] = {
      {"the golfer's status", name.left, name.right, name.top, name.bottom},
      {"the hole's strokes", strokes.left, strokes.right, strokes.top, strokes.bottom},
      {"the shot information", 18, 130, infoTop, infoBottom},
  };
  Vec3 rest = player_.GetBallState()->position;
  rest.y -= 150.0f;
  for (int forward : {1, 0}) {
    PaintBarAndStrip();
    gInRoundRoot->ShowAll(1);
    gInRoundRoot->Draw(0);
    for (const Area& a : areas) ASSERT_GT(white(a.left, a.right, a.top, a.bottom), 10) << a.what << " before";
    gPip1On = gPip2On = 0;
    Camera* camera = nullptr;
    bool swapped = true;
    EXPECT_EQ(SetUpReplayViews(forward, rest, &camera, &swapped), ERR_NONE) << forward;
    EXPECT_FALSE(swapped) << "no inset to exchange";
    EXPECT_EQ(camera, forward ? &gMainCamera : &gThirdCamera);
    for (const Area& a : areas)
      EXPECT_GT(white(a.left, a.right, a.top, a.bottom), 10) << a.what << " through the replay, forward " << forward;
    const Rect m = gHoleMap.screenRect;
    int picture = 0, shown = 0, covered = 0;
    for (int y = m.top; y < m.bottom; ++y)
      for (int x = m.left; x < m.right; ++x) {
        const uint16_t p = gHoleMap.PictureAt(x - m.left, y - m.top);
        if (!p) continue;
        ++picture;
        shown += Pixel(Drawn(), x, y) == p;
        Window* z = Drawn().zbuffer;
        covered += (*reinterpret_cast<uint16_t*>(z->base + z->rowtable[y] + z->coltable[x]) & 0x8000) == 0;
      }
    ASSERT_GT(picture, 1000) << "the map is built";
    EXPECT_EQ(shown, picture) << "the overhead map over the replay, forward " << forward;
    EXPECT_EQ(covered, picture) << "the view's depth under the map marked covered, forward " << forward;
  }
  gViewCamera = &gMainCamera;
}


// In a network round the chat's lines keep the view under them. When the
// view is drawn again (a turn of the camera, a recomposed turn) the lines
// go first and come back over the new view: when they scroll away the new
// view is under them, not the old one; the typing line lets the mouse go.
TEST_F(InRoundOnMarven, AViewDrawnAgainUnderTheChatsLinesIsWhatTheyLeaveBehind) {
  ShowInRoundScreen();
  game_.SetNetworkGame(1);
  gChatWindow = new ChatWindow();
  gChatWindow->Show(1, 0);
  gChatWindow->Enable(1, 0);
  const Rect text = gChatWindow->textRect;
  Fill(Drawn(), text, kView);  // the view before
  ChatMessage m{};
  std::snprintf(m.name, sizeof m.name, "Bo");
  std::snprintf(m.text, sizeof m.text, "nice shot");
  gChatWindow->AddReceivedMessage(m);
  ASSERT_EQ(gChatWindow->textDrawn, 1);
  gChatWindow->KeyDown(int16_t('h'));  // the player is typing a line
  ASSERT_EQ(gInRoundRoot->captured, 1u);

  RefreshInRoundScreen(0);
  EXPECT_EQ(gInRoundRoot->captured, 0u);
  // The view's widgets are drawn again over it, the chat among them; then
  // the line scrolls away.
  gChatWindow->Draw(0);
  gChatWindow->Erase(0);
  int stale = 0, differs = 0;
  for (int32_t y = text.top; y < text.bottom; ++y)
    for (int32_t x = text.left; x < text.right && x < kWidth; ++x) {
      const uint16_t now = Pixel(Drawn(), x, y), view = Pixel(gOffscreens[gEraseOffscreen], x, y);
      differs += now != view;
      stale += now == kView && view != kView;
    }
  EXPECT_EQ(stale, 0) << "pixels of the view before left under the chat";
  EXPECT_EQ(differs, 0);
  delete gChatWindow;
  game_.SetNetworkGame(0);
}

// ---------------------------------------------------------------- tear-offs

namespace {

std::vector<std::string> gTearOffCalls;
void Record(const char* what) { gTearOffCalls.push_back(std::string(what) + " " + std::to_string(gGame->dialogOpen)); }

}  // namespace

TEST_F(InRound, TearOffsOpenOneAtATimeAndCountADialogWhileOpen) {
  ShowInRoundScreen();
  TearOffMenu* shot = ShotMenu();
  TearOffMenu* settings = SettingsMenu();
  ASSERT_NE(shot, nullptr);
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(shot->kind, CONTROL_KIND_TEAR_OFF);
  // Recording callbacks, each with the dialog flag as it found it.
  gTearOffCalls.clear();
  shot->SetOpenCallback([](TearOffMenu*) { Record("open shot"); });
  shot->SetCloseCallback([](TearOffMenu*) { Record("close shot"); });
  settings->SetOpenCallback([](TearOffMenu*) { Record("open settings"); });
  settings->SetCloseCallback([](TearOffMenu*) { Record("close settings"); });

  Press(int16_t(KEY_ALT | 's'));
  ASSERT_TRUE(shot->ListOpen());
  EXPECT_TRUE(shot->list->Highlighted());
  EXPECT_EQ(game_.dialogOpen, 1);
  // No change of state, no callback.
  shot->ShowList(1, 1);
  settings->ShowList(0, 1);
  // A press inside the list is the list's.
  const Rect inside = shot->list->list;
  EXPECT_TRUE(gInRoundRoot->MouseDown(inside.left + 4, inside.top + 4, 0));
  EXPECT_TRUE(shot->ListOpen());
  // The second tear-off closes the first.
  Press(int16_t(KEY_ALT | 't'));
  EXPECT_FALSE(shot->ListOpen());
  EXPECT_TRUE(settings->ListOpen());
  EXPECT_EQ(game_.dialogOpen, 1);
  // A press beside both closes the list and is taken.
  EXPECT_TRUE(gInRoundRoot->MouseDown(100, 100, 0));
  EXPECT_FALSE(settings->ListOpen());
  EXPECT_EQ(game_.dialogOpen, 0);
  // Disabling an open one closes it once.
  Press(int16_t(KEY_ALT | 's'));
  ASSERT_TRUE(shot->ListOpen());
  shot->Enable(0, 0);
  shot->Enable(0, 0);
  EXPECT_FALSE(shot->ListOpen());
  EXPECT_EQ(game_.dialogOpen, 0);
  const std::vector<std::string> want = {"open shot 0",     "close shot 1", "open settings 0",
                                         "close settings 1", "open shot 0",  "close shot 1"};
  EXPECT_EQ(gTearOffCalls, want);
  // A key nobody takes closes an open list.
  shot->Enable(1, 0);
  Press(int16_t(KEY_ALT | 's'));
  ASSERT_TRUE(shot->ListOpen());
  gInRoundRoot->KeyDown(int16_t('z'));
  EXPECT_FALSE(shot->ListOpen());
}

// In a network round a list open over the round counts as a dialog for the
// other machines too: what they send waits until it closes, and their
// requests at a barrier are answered busy meanwhile. Else the waiting
// machine's player, with Settings open, had the playing machine's shot
// played under the list.
TEST_F(InRound, AnOpenTearOffHoldsTheOtherMachinesMessagesBackUntilItCloses) {
  game_.networkGame = 1;
  ShowInRoundScreen();
  TearOffMenu* settings = SettingsMenu();
  ASSERT_NE(settings, nullptr);
  LoopbackTransport here(1), other(2);
  LoopbackTransport::Link(here, other);
  ASSERT_EQ(here.Open(), 1);
  struct Idle {
    ~Idle() { gCommPhase = COMM_PHASE_IDLE; }
  } idle;
  gCommPhase = COMM_PHASE_IN_GAME;
  // The golf messages the pump posted, their blocks freed.
  const auto posted = [] {
    std::vector<uint32_t> codes;
    os::Msg m;
    while (os::peekmessage(&m, gMainWindow, WM_GOLF_MESSAGE, WM_GOLF_MESSAGE, os::PM_REMOVE)) {
      codes.push_back(uint32_t(m.wp));
      if (CarriesBlock(uint32_t(m.wp))) OwnedCommBlock gone(m.lp);
    }
    return codes;
  };

  Press(int16_t(KEY_ALT | 't'));
  ASSERT_TRUE(settings->ListOpen());
  // The shot goes first: once the request after it is answered, the pump
  // has dealt with both.
  uint8_t shot[8];
  putleint(shot, GM_REMOTE_SHOT, 4);
  putleint(shot + 4, 7, 4);
  other.SendTo(1, shot, sizeof shot);
  other.SendCodeTo(1, GM_ACK_REQUEST, GM_SHOT_FINISHED);
  std::vector<LoopbackTransport::Sent> answers;
  std::vector<uint32_t> seen;
  for (int i = 0; i < 400 && answers.empty() && seen.empty(); ++i) {
    answers = here.TakeSent();
    seen = posted();
    os::sleepms(5);
  }
  EXPECT_TRUE(seen.empty()) << "the shot and the request reached the round under the list";
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].destination, 2u);
  EXPECT_EQ(answers[0].Word(0), GM_ACK);
  EXPECT_EQ(answers[0].Word(4), GM_STATE_BUSY);
  EXPECT_TRUE(posted().empty());

  // A press beside the list closes it: the shot comes.
  EXPECT_TRUE(gInRoundRoot->MouseDown(100, 100, 0));
  ASSERT_FALSE(settings->ListOpen());
  for (int i = 0; i < 400 && seen.empty(); ++i) {
    seen = posted();
    os::sleepms(5);
  }
  EXPECT_EQ(seen, std::vector<uint32_t>{GM_REMOTE_SHOT});
  here.Close();
  posted();
}

TEST_F(InRoundOnMarven, TheShotMenuStoresTheTypeAndPlansTheShotForIt) {
  ShowInRoundScreen();
  ASSERT_NE(gTargetArc, nullptr);
  gMainCamera.focus = player_.ballLiePoint;
  Camera::SetViewport(&gMainCamera, Rect{0, 0, kWidth, kHeight - 36}, 0, 1);
  gViewCamera = &gMainCamera;
  player_.PlanShot();
  gTargetArc->Refresh(1, 0);
  TearOffMenu* shot = ShotMenu();
  ASSERT_NE(shot, nullptr);
  // The rows in list order, "Punch" before "Chip", from the in-round texts.
  const char* texts[] = {"Auto", "Straight", "Draw", "Fade", "Pitch", "Punch", "Chip", "Putt"};
  const int32_t types[] = {0, 1, 2, 3, 4, 6, 5, 7};
  for (int i = 0; i < 8; ++i) {
    ASSERT_NE(shot->list->FindByRow(i), nullptr);
    EXPECT_STREQ(shot->list->FindByRow(i)->text, texts[i]);
    EXPECT_EQ(shot->list->FindByRow(i)->value, types[i]);
  }
  // Opening reads the shot type in force, whatever was picked last.
  player_.shotType = SHOT_TYPE_FADE;
  Press(int16_t(KEY_ALT | 's'));
  ASSERT_TRUE(shot->ListOpen());
  EXPECT_EQ(shot->list->selected->value, int32_t(SHOT_TYPE_FADE));
  shot->ShowList(0, 1);

  const struct {
    int row;
    uint32_t type;
    uint32_t club;  // 99: any
    uint32_t fixed;
    const char* label;
  } cases[] = {
      {6, SHOT_TYPE_CHIP, 10, 1, "Chip"},   {5, SHOT_TYPE_PUNCH, 5, 1, "Punch"}, {4, SHOT_TYPE_PITCH, 13, 1, "Pitch"},
      {7, SHOT_TYPE_PUTT, 16, 99, "Putt"},  {2, SHOT_TYPE_DRAW, 99, 0, "Swing"}, {0, SHOT_TYPE_AUTO, 99, 0, "Swing"},
      {3, SHOT_TYPE_FADE, 99, 0, "Swing"},  {1, SHOT_TYPE_STRAIGHT, 99, 99, "Swing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    player_.club = CLUB_DRIVER;
    Press(int16_t(KEY_ALT | 's'));
    ASSERT_TRUE(shot->ListOpen());
    EXPECT_TRUE(PickRow(shot, c.row));
    EXPECT_FALSE(shot->ListOpen());
    EXPECT_EQ(game_.dialogOpen, 0);
    EXPECT_EQ(player_.shotType, c.type);
    if (c.club != 99) {
      EXPECT_EQ(player_.club, c.club);
    }
    if (c.fixed != 99) {
      EXPECT_EQ(player_.clubByHand, c.fixed);
    }
    if (c.type != SHOT_TYPE_PUTT) {
      EXPECT_STREQ(gPowerMeter->shotLabel, c.label);
    }
    if (c.type == SHOT_TYPE_DRAW) {
      EXPECT_FLOAT_EQ(gPowerMeter->sideSpin, 37.5f);
    }
    if (c.type == SHOT_TYPE_FADE) {
      EXPECT_FLOAT_EQ(gPowerMeter->sideSpin, -37.5f);
    }
  }
  // Without the pitching wedge the clubs' choice decides.
  player_.bag = kAllClubsBag & ~(1u << kPitchClub);
  Press(int16_t(KEY_ALT | 's'));
  EXPECT_TRUE(PickRow(shot, 4));
  EXPECT_EQ(player_.shotType, uint32_t(SHOT_TYPE_PITCH));
  EXPECT_NE(player_.club, kPitchClub);
  EXPECT_TRUE(player_.bag >> player_.club & 1u);
  // Enter picks the selected row.
  Press(int16_t(KEY_ALT | 's'));
  gInRoundRoot->KeyDown(KEY_UP);
  gInRoundRoot->KeyDown(KEY_ENTER);
  EXPECT_EQ(player_.shotType, uint32_t(SHOT_TYPE_FADE));
  EXPECT_FALSE(shot->ListOpen());
  EXPECT_TRUE(boxes_.empty());
}

// ------------------------------------------------------------------- wind

TEST(WindIndicatorSectors, TheGustTurnsTheArrowOnlyForward) {
  const struct {
    int32_t wind, heading, gust, sector;
  } cases[] = {{0, 0, 0, 0},        {0, 0, 4095, 0},       {4096, 0, 0, 1},        {4096, 0, 4095, 1},
               {0, 1, 0, 15},       {0, 1, 1, 0},          {0, 1, 4095, 0},        {65535, 0, 0, 15},
               {-32768, 32768, 0, 0}, {8192, 65535, 4095, 3}};
  for (const auto& c : cases) EXPECT_EQ(WindSectorOf(c.wind, c.heading, c.gust), c.sector) << c.wind << " " << c.heading << " " << c.gust;
  const struct {
    int wind;
    int32_t random;
    uint32_t ms;
  } gusts[] = {{1, 0, 66}, {1, 1665, 1731}, {1, 1666, 66}, {2, 0, 50}, {2, 665, 715}, {2, 666, 50}, {2, 0x7FFFFFFF, 50 + 0x7FFFFFFF % 666}};
  for (const auto& g : gusts) EXPECT_EQ(WindGustInterval(g.wind, g.random), g.ms) << g.wind << " " << g.random;
}

TEST_F(InRound, TheWindShowsItsArrowAndSpeedGustsOnTheClockAndErasesClean) {
  ShowInRoundScreen();
  WindIndicator* w = gWindIndicator;
  ASSERT_NE(w, nullptr);
  for (const Brush& b : w->arrows) {
    EXPECT_EQ(b.width, 58);
    EXPECT_EQ(b.height, 27);
  }
  ASSERT_NE(w->background.lockedShape, nullptr);
  EXPECT_LE(w->background.width, 96);
  Window* z = Drawn().zbuffer;
  ASSERT_NE(z, nullptr);
  auto depth = [z](int x, int y) { return *reinterpret_cast<uint16_t*>(z->base + z->rowtable[y] + z->coltable[x]); };
  for (int y = 400; y < 520; ++y)
    for (int x = 680; x < 800; ++x) *reinterpret_cast<uint16_t*>(z->base + z->rowtable[y] + z->coltable[x]) = 0xFFFE;
  auto clean = [&](const Rect& r) {
    int dirty = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) dirty += Pixel(Drawn(), x, y) != kView || !(depth(x, y) & 0x8000);
    return dirty == 0;
  };
  const Rect area{704, 425, 704 + w->background.width, 425 + w->background.height};
  w->Show(1, 0);
  gInputBlocked = 0;
  // Calm: nothing, and no gusts.
  player_.wind = 0;
  w->Draw(1);
  EXPECT_TRUE(clean(area));
  w->nextGust = os::ticks();
  w->Idle();
  EXPECT_TRUE(clean(area));
  // A breeze: the plate, the arrow and the speed, the view's marks cleared.
  for (uint8_t wind : {uint8_t(1), uint8_t(2)}) {
    player_.wind = wind;
    w->Draw(0);
    EXPECT_EQ(w->rect, area);
    EXPECT_STREQ(w->text, wind == 1 ? "10 mph " : "20 mph ");
    EXPECT_EQ(w->markersCleared, 1);
    EXPECT_FALSE(depth(area.left + 10, area.top + 10) & 0x8000);
    int white = 0;
    for (int y = area.bottom - 16; y < area.bottom; ++y)
      for (int x = area.left; x < area.right; ++x) white += Pixel(Drawn(), x, y) == 0xFFFF;
    EXPECT_GT(white, 20) << "the speed";
    // Gusts on a shifted clock: none before their time, then at their
    // interval, which stays in the wind's range.
    const uint32_t lo = wind == 1 ? 66 : 50, hi = wind == 1 ? 1731 : 715;
    for (int i = 0; i < 50; ++i) {
      const uint32_t before = os::ticks();
      w->nextGust = before + 5000;
      w->Idle();
      EXPECT_EQ(w->nextGust, before + 5000);
      const uint32_t interval = w->gustInterval;
      os::settickoffset(5000);
      const uint32_t t0 = os::ticks();
      w->Idle();
      const uint32_t t1 = os::ticks();
      os::settickoffset(0);
      // The next gust is the interval after the clock as the gust found it.
      EXPECT_GE(int32_t(w->nextGust - interval - t0), 0);
      EXPECT_LE(int32_t(w->nextGust - interval - t1), 0);
      EXPECT_GE(w->gustInterval, lo);
      EXPECT_LE(w->gustInterval, hi);
      EXPECT_EQ(w->lastSector, w->sector);
    }
    // Every sector's arrow goes with an erase, sector 0's too.
    w->sector = 0;
    w->Draw(0);
    w->Erase(0);
    EXPECT_TRUE(clean(area)) << int(wind);
    EXPECT_EQ(w->markersCleared, 0);
  }
  // The club list covers it while open.
  player_.wind = 1;
  w->Draw(0);
  ClubsTearOff()->ShowList(1, 1);
  EXPECT_FALSE(w->Visible());
  ClubsTearOff()->ShowList(0, 1);
  EXPECT_TRUE(w->Visible());
}

// -------------------------------------------------------------------- mic

namespace {

// A transport with a player list of its own.
class ListedPlayers : public LoopbackTransport {
 public:
  explicit ListedPlayers(std::vector<uint32_t> ids) : ids_(std::move(ids)) {}
  void BuildPlayerList(int includeSelf) override { built_ = includeSelf + 1; }
  int32_t GetPlayerCount() override { return built_ ? int32_t(ids_.size()) : 0; }
  const PlayerInfo* GetPlayerInfo(int32_t i) override {
    if (i < 0 || i >= int32_t(ids_.size())) return nullptr;
    info_.id = ids_[size_t(i)];
    return &info_;
  }
  int built_ = 0;

 private:
  std::vector<uint32_t> ids_;
  PlayerInfo info_{};
};

bool LeftButtonHeld() { return (os::getasynckeystate(os::VK_LBUTTON) & 0x8000) != 0; }

}  // namespace

TEST_F(InRound, ThePushToTalkRecordsWhileHeldAndEndsOnReleaseOrTheRecordersEnd) {
  // The recorder captures from the spoken test phrase, not from a sound
  // device: this is about the button.
  setenv("FAIRMOOR_CAPTURE_WAV", (std::string(fmtest::SourceDir()) + "/tests/fixtures/voice/phrase_11025.wav").c_str(), 1);
  struct Unset {
    ~Unset() { unsetenv("FAIRMOOR_CAPTURE_WAV"); }
  } unset;
  VoiceProcessor voice;
  gVoiceProcessor = &voice;
  game_.networkGame = 1;
  for (int i = 0; i < 2; ++i) game_.roster->GetPlayer(i)->flags = GOLFER_ACTIVE;
  ShowInRoundScreen();
  MicButton* mic = gMicButton;
  ASSERT_NE(mic, nullptr);
  EXPECT_EQ(mic->frameCount, 11);
  // Where it draws, before its first draw.
  EXPECT_EQ(mic->rect, (Rect{40, 460, 40 + mic->frameBrushes[0].width, 460 + mic->frameBrushes[0].height}));
  mic->ShowEnable(1, 0);
  const int32_t x = mic->rect.left + 10, y = mic->rect.top + 10;
  // The right button and Shift are taken and start nothing.
  for (uint8_t b : {MOUSE_RIGHT, MOUSE_SHIFT}) {
    EXPECT_TRUE(mic->MouseDown(x, y, b));
    EXPECT_EQ(mic->frame.load(), 0);
  }
  EXPECT_FALSE(mic->MouseDown(5, 5, 0));
  // The view's marks: cleared under the picture by a draw, set again by an
  // erase, and a second restore changes nothing.
  Window* z = Drawn().zbuffer;
  ASSERT_NE(z, nullptr);
  auto depth = [z](int px, int py) -> uint16_t& {
    return *reinterpret_cast<uint16_t*>(z->base + z->rowtable[py] + z->coltable[px]);
  };
  for (int py = 440; py < 520; ++py)
    for (int px = 20; px < 100; ++px) depth(px, py) = 0xFFFE;
  mic->Draw(0);
  EXPECT_FALSE(depth(40 + 22, 460 + 22) & 0x8000);
  EXPECT_TRUE(depth(40, 460) & 0x8000) << "the clear corner";
  mic->Erase(0);
  EXPECT_TRUE(depth(40 + 22, 460 + 22) & 0x8000);
  mic->RestoreBackground();
  for (int py = 440; py < 520; ++py)
    for (int px = 20; px < 100; ++px) ASSERT_EQ(depth(px, py), 0xFFFE);

  // No transport: a click shows the recording frame, then the highlight;
  // nothing is recorded.
  gComm = nullptr;
  EXPECT_TRUE(mic->MouseDown(x, y, 0));
  EXPECT_EQ(mic->frame.load(), kMicFrameHighlighted);
  EXPECT_FALSE(voice.IsRecording());

  auto push = [&](const std::function<void()>& meanwhile) {
    Button(true, x, y);
    for (int i = 0; i < 200 && !LeftButtonHeld(); ++i) os::sleepms(5);
    ASSERT_TRUE(LeftButtonHeld());
    std::thread other(meanwhile);
    EXPECT_TRUE(mic->MouseDown(x, y, 0));
    other.join();
    if (LeftButtonHeld()) Button(false, x, y);
    for (int i = 0; i < 200 && LeftButtonHeld(); ++i) os::sleepms(5);
    Pump(*gInRoundRoot);
  };
  // Only this machine in the list: frame 2 until the release, nothing sent.
  ListedPlayers alone({});
  gComm = &alone;
  push([&] {
    os::sleepms(100);
    EXPECT_EQ(mic->frame.load(), kMicFrameRecording);
    EXPECT_FALSE(voice.IsRecording());
    Button(false, x, y);
  });
  EXPECT_EQ(alone.built_, 1) << "the others, without this machine";
  EXPECT_EQ(mic->frame.load(), kMicFrameHighlighted);

  // Progress calls from another thread step the frames 2 to 10, and past
  // 10 the push ends while the button is still held.
  gVoiceProcessor = nullptr;
  std::vector<int32_t> seen;
  push([&] {
    for (int i = 0; i < 9; ++i) {
      os::sleepms(20);
      seen.push_back(mic->frame.load());
      MicButton::OnRecordProgress(0);
    }
  });
  EXPECT_EQ(seen, (std::vector<int32_t>{2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(mic->frame.load(), kMicFrameHighlighted);

  // With other players the recorder runs; its done call ends the push.
  gVoiceProcessor = &voice;
  ListedPlayers others({7, 9});
  gComm = &others;
  push([&] {
    for (int i = 0; i < 200 && mic->frame.load() < 4; ++i) os::sleepms(5);
    EXPECT_GE(mic->frame.load(), 4) << "the recorder's first calls";
    MicButton::OnRecordProgress(1);
  });
  EXPECT_EQ(mic->frame.load(), kMicFrameHighlighted);
  for (int i = 0; i < 200 && voice.IsRecording(); ++i) os::sleepms(5);
  EXPECT_FALSE(voice.IsRecording()) << "stopped with the push";

  // Gone with the screen: the global first, so a late call finds nothing.
  DestroyInRoundScreen();
  EXPECT_EQ(gMicButton.load(), nullptr);
  MicButton::OnRecordProgress(1);
  gComm = nullptr;
  gVoiceProcessor = nullptr;
}

// The Settings list greys what cannot be had when it opens: the putting
// analyzer off the green and fringe, the camera's rows on another
// machine's turn, rotating the view and the setup for a computer golfer,
// saving in a network game or a practice round, the overview of a hole
// without one, and "Next hole" outside practice.
TEST_F(InRound, TheSettingsRowsAreGreyedByTheLieTheTurnTheGolferAndTheGame) {
  ShowInRoundScreen();
  TearOffMenu* settings = SettingsMenu();
  ASSERT_NE(settings, nullptr);
  // The practice round's list: all ten rows, End game on top.
  const char* const texts[] = {"End game",         "Save game",   "Overview",    "Scorecard", "Display",
                               "Putting analyzer", "Rotate view", "Change view", "Setup",     "Next hole"};
  for (int32_t row = kSettingsEndGame; row <= kSettingsNextHole; ++row) {
    ScrollListItem* item = settings->list->FindByData(row);
    ASSERT_NE(item, nullptr) << row;
    EXPECT_STREQ(item->text, texts[row]);
    EXPECT_EQ(item->row, row);
  }
  const auto enabled = [&](int32_t data) {
    ScrollListItem* item = settings->list->FindByData(data);
    return item && !(item->flags & ITEM_DISABLED);
  };
  char overviewPath[kOverviewPathSize];
  const bool hasOverview = FindHoleOverviewPicture(overviewPath) == 1;
  struct Case {
    const char* what;
    uint8_t lie;
    bool network, otherMachine, human;
    uint16_t type;
    uint16_t hole;
    // End game, Save, Overview, Scorecard, Display, analyzer, Rotate, Change, Setup, Next hole.
    bool rows[10];
  } cases[] = {
      {"own turn on the fringe, practice", LIE_FRINGE, false, false, true, GAME_TYPE_PRACTICE, 8,
       {1, 0, hasOverview, 1, 1, 1, 1, 1, 1, 1}},
      {"own turn on the fairway, stroke", LIE_FAIRWAY, false, false, true, GAME_TYPE_STROKE, 8,
       {1, 1, hasOverview, 1, 1, 0, 1, 1, 1, 0}},
      {"a computer golfer on the tee", LIE_TEE, false, false, false, GAME_TYPE_STROKE, 8,
       {1, 1, hasOverview, 1, 1, 0, 0, 1, 0, 0}},
      {"network, own turn on the green", LIE_GREEN, true, false, true, GAME_TYPE_STROKE, 8,
       {1, 0, hasOverview, 1, 1, 1, 1, 1, 1, 0}},
      {"network, another's turn on the green", LIE_GREEN, true, true, true, GAME_TYPE_STROKE, 8,
       {1, 0, 0, 1, 1, 1, 0, 0, 0, 0}},
      {"network, another's turn on the fairway", LIE_FAIRWAY, true, true, true, GAME_TYPE_SKINS, 8,
       {1, 0, 0, 1, 1, 0, 0, 0, 0, 0}},
      {"a hole past the course's overviews", LIE_FAIRWAY, false, false, true, GAME_TYPE_STROKE, 30,
       {1, 1, 0, 1, 1, 0, 1, 1, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    player_.ball.SetLie(c.lie);
    game_.networkGame = c.network ? 1 : 0;
    game_.localPlayer = 0;
    game_.header.currentPlayer = c.otherMachine ? 1 : 0;
    game_.gameType = c.type;
    game_.header.currentHole = c.hole;
    player_.flags = GOLFER_ACTIVE | (c.human ? GOLFER_HUMAN : GOLFER_COMPUTER);
    OnSettingsMenuOpen(settings);
    for (int32_t row = kSettingsEndGame; row <= kSettingsNextHole; ++row)
      EXPECT_EQ(enabled(row), c.rows[row]) << texts[row];
    OnSettingsMenuClose(settings);
  }
  game_.networkGame = 0;
  game_.gameType = GAME_TYPE_PRACTICE;
  game_.header.currentHole = 8;
  player_.flags = GOLFER_ACTIVE | GOLFER_HUMAN;
}

// "Next hole" posts one skip per pick and only in a practice round; outside
// practice the round does not skip on the message either.
TEST_F(InRound, NextHoleSkipsOnceAndOnlyInPractice) {
  ShowInRoundScreen();
  TearOffMenu* settings = SettingsMenu();
  ASSERT_NE(settings, nullptr);
  ScrollListItem* next = settings->list->FindByData(kSettingsNextHole);
  ASSERT_NE(next, nullptr);
  settings->ShowList(1, 0);
  OnSettingsMenuPick(next);
  EXPECT_EQ(GolfMessages(), std::vector<uint32_t>{GM_SKIP_HOLE});
  // A stroke round's list has no such row, and a pick of it posts nothing.
  game_.gameType = GAME_TYPE_STROKE;
  settings->ShowList(1, 0);
  OnSettingsMenuPick(next);
  EXPECT_TRUE(GolfMessages().empty());
  DestroyInRoundScreen();
  ShowInRoundScreen();
  settings = static_cast<TearOffMenu*>(ToolbarButtonTable[TOOLBAR_SETTINGS].button);
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->list->FindByData(kSettingsNextHole), nullptr);
  EXPECT_NE(settings->list->FindByData(kSettingsSetup), nullptr);
  const uint16_t hole = game_.header.currentHole;
  game_.roundRunning = 1;
  game_.GolfMessage(GM_SKIP_HOLE, 0);
  game_.roundRunning = 0;
  EXPECT_EQ(game_.header.currentHole, hole) << "a stroke round does not skip";
  game_.gameType = GAME_TYPE_PRACTICE;
}

// A shorter club label over a longer one: the bar under the Clubs tear-off
// shows the new label and nothing of the old one, its shadow and descenders
// included.
TEST_F(InRound, AShorterClubLabelLeavesNothingOfTheLongerOne) {
  ShowInRoundScreen();
  const Rect screen{0, 0, kWidth, kHeight};
  for (OffscreenBuffer* b : {&Drawn(), &gOffscreens[gEraseOffscreen]}) {
    Rect r;
    Brush::DrawClipped(GetUiShapeBank(0), b, 0, kHeight - GetUiShapeBank(0)->height, &r, &screen);
  }
  gInRoundRoot->ShowAll(1);
  gInRoundRoot->EnableAll(1);
  gToolbarStrip->UpdateTurnButtons(1);
  auto* clubs = static_cast<TearOffMenu*>(ToolbarButtonTable[TOOLBAR_CLUBS].button);
  ASSERT_NE(clubs, nullptr);
  // The bar's strip as the label alone would leave it, from a fresh draw.
  const auto labelled = [&](uint32_t club) {
    player_.club = uint8_t(club);
    RefreshClubPanel();
    std::vector<uint16_t> strip;
    for (int y = kHeight - 30; y < kHeight; ++y)
      for (int x = 560; x < kWidth; ++x) strip.push_back(Pixel(Drawn(), x, y));
    return strip;
  };
  const std::vector<uint16_t> alone = labelled(CLUB_SAND_WEDGE);
  std::string shortLabel = clubs->text ? clubs->text : "";
  labelled(CLUB_PITCHING_WEDGE);
  labelled(CLUB_DRIVER);
  const std::vector<uint16_t> over = labelled(CLUB_SAND_WEDGE);
  EXPECT_EQ(std::string(clubs->text ? clubs->text : ""), shortLabel);
  int stray = 0;
  for (size_t i = 0; i < alone.size(); ++i) stray += alone[i] != over[i];
  EXPECT_EQ(stray, 0) << "pixels of the longer labels left beside \"" << shortLabel << "\"";

  // A new turn as the round runs it: the turn's plan formats the label
  // buffer for a longer club without laying the button out again, the bar
  // is drawn with it, and the arc's refresh comes back to the short one.
  const std::vector<uint16_t> iron = labelled(CLUB_9_IRON);
  const std::string ironLabel = clubs->text ? clubs->text : "";
  player_.club = CLUB_DRIVER;
  ClubPanel::ShowCurrentClub();
  ASSERT_STRNE(clubs->text, ironLabel.c_str());
  Toolbar::Redraw(0);
  const std::vector<uint16_t> turn = labelled(CLUB_9_IRON);
  stray = 0;
  for (size_t i = 0; i < iron.size(); ++i) stray += iron[i] != turn[i];
  EXPECT_EQ(stray, 0) << "pixels of a label drawn from the rewritten buffer left beside \"" << ironLabel << "\"";
}

#include "main/app_main.h"
#include "main/startup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/audio/audio_testing.h"
#include "app/ui/screen.h"
#include "app/util/app_flags.h"
#include "app/util/app_globals.h"
#include "app/util/cursor.h"
#include "app/util/error_box.h"
#include "app/util/file_spec.h"
#include "app/util/input_poll.h"
#include "app/util/memory.h"
#include "app/util/offscreen.h"
#include "lib/gfx/display.h"
#include "lib/gfx/testshapes.h"
#include "lib/gfx/window.h"
#include "lib/gfx/zone.h"
#include "lib/sys/memman.h"
#include "net/comm.h"
#include "os/msgbox.h"
#include "round/game/game.h"
#include "round/game/match_modes.h"
#include "round/player/player.h"
#include "round/player/roster.h"
#include "roundui/screen_root.h"

using gfxtest::pixelof;

namespace {

constexpr int W = 40, H = 30;

struct Input {
  char kind;  // 'd' key down, 'u' key up, 'p' press, 'r' release, 'w' wheel (code: notches)
  int code, x, y;
  bool operator==(const Input&) const = default;
};

class RecordingScreen : public Screen {
 public:
  bool KeyDown(int16_t key) override {
    got.push_back({'d', key, 0, 0});
    return true;
  }
  bool KeyUp(int16_t key) override {
    got.push_back({'u', key, 0, 0});
    return true;
  }
  bool MouseDown(int32_t x, int32_t y, uint8_t buttons) override {
    got.push_back({'p', buttons, x, y});
    return true;
  }
  bool MouseUp(int32_t x, int32_t y, uint8_t buttons) override {
    got.push_back({'r', buttons, x, y});
    return true;
  }
  bool MouseWheel(int32_t x, int32_t y, int32_t notches) override {
    got.push_back({'w', notches, x, y});
    return true;
  }
  bool Idle() override {
    ++idles;
    return true;
  }
  std::vector<Input> got;
  int idles = 0;
};

class RecordingGame : public Game {
 public:
  void GolfMessage(uint32_t state, intptr_t data) override { got.push_back({state, data}); }
  int IsNetworkGame() override { return network; }
  std::vector<std::pair<uint32_t, intptr_t>> got;
  int network = 0;
};

// The queue window with its real procedure over a small memory display.
class Spine : public gfxtest::GfxTest {
 protected:
  void SetUp() override {
    if (arenabase()) restorememman();
    InitMemorySystem();
    GfxTest::SetUp();
    // The game audio that a reactivation restarts runs on a stand-in library.
    SetSoundLibrary(&soundLibrary_);
    char tmpl[] = "/tmp/fm-spine-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    setenv("FAIRMOOR_HOME", dir_.c_str(), 1);
    // The shutdown saves the preferences into the installation.
    savedInstall_ = gInstallDir;
    ASSERT_EQ(FileSpec::SetProgramFolder(&gInstallDir), ERR_NONE);
    gScreenWidth = W;
    gScreenHeight = H;
    display_ = createwindow(W, H, 16, 0);
    gdisplaywindow = display_;
    const Rect screen{0, 0, W, H};
    ASSERT_TRUE(CreateDisplay(&screen, 16));
    zonereset();
    SetAppActive(true);
    gMainWindow = os::createwindow("spine test", MainWindowProc, 0, 0, 0, 0, 10, 10);
    ASSERT_NE(gMainWindow, 0u);
    gMainWindowDestroyed = 0;
    gExitCleanupDone = 0;
    gQuitRequested = 0;
    gInputBlocked = 0;
    // The window procedure remembers the last press, to drop the second
    // press of a double click whose first one changed the screen: an earlier
    // test's press near a test's first double click (on this test's new
    // screen) would drop it. A press far off, on no screen, ends that series.
    gCurrentScreen = nullptr;
    Send(os::WM_LBUTTONDOWN, os::MK_LBUTTON, os::makelparam(-30000, -30000));
    Send(os::WM_LBUTTONUP, 0, os::makelparam(-30000, -30000));
    gCurrentScreen = &screen_;
    gGame = &game_;
    gTickNow = 5000;
    gLastInputTime = 0;
    gMouseX = gMouseY = -1;
    gMouseButtonDown = 0;
    // The display window "exists and has the focus".
    windisplay.window.store(gMainWindow);
    displayactive.store(1);
  }
  void TearDown() override {
    gInstallDir = savedInstall_;
    audiotest::ResetAudio();
    SetSoundLibrary(nullptr);
    windisplay.window.store(0);
    gCurrentScreen = nullptr;
    gGame = nullptr;
    if (os::iswindow(gMainWindow)) {
      os::Msg m;
      while (os::peekmessage(&m, gMainWindow, 0, 0, os::PM_REMOVE)) {
      }
      os::destroywindow(gMainWindow);
    }
    gMainWindow = 0;
    os::Msg m;
    while (os::peekmessage(&m, 0, 0, 0, os::PM_REMOVE)) {
    }
    SetAppActive(true);
    ReleaseGameCursor();
    DisposeDisplay();
    gdisplaywindow = nullptr;
    releasewindow();
    disposewindow(display_);
    gScreenWidth = 800;
    gScreenHeight = 600;
    gQuitRequested = 0;
    unsetenv("FAIRMOOR_HOME");
    std::filesystem::remove_all(dir_);
    GfxTest::TearDown();
  }
  os::lresult Send(uint32_t message, os::wparam wp, os::lparam lp = 0) {
    return MainWindowProc(gMainWindow, message, wp, lp);
  }
  RecordingScreen screen_;
  RecordingGame game_;
  audiotest::FakeLibrary soundLibrary_;
  Window* display_ = nullptr;
  std::string dir_;
  FileSpec savedInstall_{};
};

TEST_F(Spine, KeysBecomeInputCodes) {
  Send(os::WM_KEYDOWN, 'A');
  EXPECT_TRUE(screen_.got.empty());  // its character comes as WM_CHAR
  EXPECT_EQ(gKeyDown, 1);
  EXPECT_EQ(gLastInputTime, 5000u);
  Send(os::WM_CHAR, 'a');
  Send(os::WM_KEYUP, 'A');
  EXPECT_EQ(gKeyDown, 0);
  Send(os::WM_KEYDOWN, os::VK_LEFT);
  Send(os::WM_KEYUP, os::VK_LEFT);
  Send(os::WM_KEYDOWN, os::VK_F1);
  Send(os::WM_KEYDOWN, os::VK_RETURN);  // not a special key: its character will come
  Send(os::WM_SYSKEYDOWN, 'S');
  Send(os::WM_SYSKEYUP, 'S');
  Send(os::WM_SYSKEYDOWN, '7');
  EXPECT_EQ(Send(os::WM_SYSKEYDOWN, os::VK_F4), 0);  // swallowed
  Send(os::WM_SYSKEYUP, os::VK_F4);
  Send(os::WM_SYSKEYDOWN, os::VK_TAB);
  Send(os::WM_SYSKEYDOWN, os::VK_ESCAPE);
  const std::vector<Input> want = {
      // A release reaches the screen with the code of its press.
      {'d', 0x61, 0, 0},   {'u', 0x61, 0, 0},   {'d', 0x125, 0, 0},  {'u', 0x125, 0, 0},
      {'d', 0x170, 0, 0},  {'d', 0x2053, 0, 0}, {'u', 0x2053, 0, 0}, {'d', 0x2037, 0, 0},
  };
  EXPECT_EQ(screen_.got, want);
}

TEST_F(Spine, BlockedInputReachesNoScreen) {
  gInputBlocked = 1;
  Send(os::WM_CHAR, 'x');
  Send(os::WM_LBUTTONDOWN, 0, os::makelparam(1, 1));
  EXPECT_TRUE(screen_.got.empty());
}

TEST_F(Spine, MouseFlagsAndOppositeButtons) {
  Send(os::WM_LBUTTONDBLCLK, os::MK_LBUTTON | os::MK_SHIFT, os::makelparam(10, 20));
  EXPECT_EQ(gLastButtonTime, 5000u);
  Send(os::WM_RBUTTONDOWN, os::MK_RBUTTON | os::MK_CONTROL, os::makelparam(-3, 4));
  Send(os::WM_LBUTTONDOWN, os::MK_LBUTTON, os::makelparam(7, 8));
  EXPECT_EQ(gMouseX, 7);
  EXPECT_EQ(gMouseButtonDown, 1);
  // A left release while the right button is held is dropped whole.
  Send(os::WM_LBUTTONUP, os::MK_RBUTTON, os::makelparam(30, 31));
  EXPECT_EQ(gMouseX, 7);
  EXPECT_EQ(gMouseY, 8);
  EXPECT_EQ(gMouseButtonDown, 1);
  // So is a right press while the left is held.
  Send(os::WM_RBUTTONDOWN, os::MK_LBUTTON | os::MK_RBUTTON, os::makelparam(30, 31));
  Send(os::WM_LBUTTONUP, 0, os::makelparam(9, 9));
  EXPECT_EQ(gMouseButtonDown, 0);
  Send(os::WM_RBUTTONUP, 0, os::makelparam(2, 2));
  const std::vector<Input> want = {
      {'p', 0x0C, 10, 20}, {'p', 0x03, -3, 4}, {'p', 0x00, 7, 8}, {'r', 0, 9, 9}, {'r', 0, 2, 2},
  };
  EXPECT_EQ(screen_.got, want);
}

// Whole notches reach the screen at the pointer; a wheel of finer steps
// gives a notch once its steps add up to one; blocked input reaches nothing.
TEST_F(Spine, TheWheelGivesWholeNotchesAtThePointer) {
  const auto turn = [](int delta) { return os::wparam(uint16_t(int16_t(delta))) << 16; };
  Send(os::WM_MOUSEWHEEL, turn(os::WHEEL_DELTA), os::makelparam(5, 6));
  EXPECT_EQ(gMouseX, 5);
  EXPECT_EQ(gLastInputTime, 5000u);
  Send(os::WM_MOUSEWHEEL, turn(-2 * os::WHEEL_DELTA), os::makelparam(7, 8));
  Send(os::WM_MOUSEWHEEL, turn(os::WHEEL_DELTA / 2), os::makelparam(7, 8));
  Send(os::WM_MOUSEWHEEL, turn(os::WHEEL_DELTA / 2), os::makelparam(9, 8));
  for (int i = 0; i < 3; ++i) Send(os::WM_MOUSEWHEEL, turn(-os::WHEEL_DELTA / 3), os::makelparam(1, 2));
  gInputBlocked = 1;
  Send(os::WM_MOUSEWHEEL, turn(os::WHEEL_DELTA), os::makelparam(1, 2));
  const std::vector<Input> want = {{'w', 1, 5, 6}, {'w', -2, 7, 8}, {'w', 1, 9, 8}, {'w', -1, 1, 2}};
  EXPECT_EQ(screen_.got, want);
}

TEST_F(Spine, MovesUpdateThePositionWithoutADispatch) {
  gTickNow = 6000;
  Send(os::WM_MOUSEMOVE, os::MK_LBUTTON, os::makelparam(12, 13));
  EXPECT_EQ(gMouseX, 12);
  EXPECT_EQ(gMouseY, 13);
  EXPECT_EQ(gMouseButtonDown, 1);
  EXPECT_EQ(gLastInputTime, 6000u);
  Send(os::WM_MOUSEMOVE, 0, os::makelparam(1, 1));
  EXPECT_EQ(gMouseButtonDown, 0);
  EXPECT_TRUE(screen_.got.empty());
}

TEST_F(Spine, GameMessagesDeviceChangesAndTheRest) {
  Send(WM_GOLF_MESSAGE, 12, 34);
  Send(os::WM_TIMER, 3);
  EXPECT_EQ(game_.got, (std::vector<std::pair<uint32_t, intptr_t>>{{12, 34}, {os::WM_TIMER, 3}}));
  Send(os::WM_DEVICECHANGE, 0x8004);
  EXPECT_EQ(gDiscPresent, 0);
  Send(os::WM_DEVICECHANGE, 0x0007);
  EXPECT_EQ(gDiscPresent, 0);
  Send(os::WM_DEVICECHANGE, 0x8000);
  EXPECT_EQ(gDiscPresent, 1);
  EXPECT_EQ(Send(WM_APP_PRIVATE, 0), 1);
  EXPECT_EQ(Send(0x0014, 0), 1);
  EXPECT_EQ(Send(os::WM_SYSCOMMAND, os::SC_KEYMENU | 0x3), 0);
  EXPECT_EQ(gMainWindowDestroyed, 0);
  Send(os::WM_CLOSE, 0);
  EXPECT_EQ(gMainWindowDestroyed, 1);
  EXPECT_FALSE(os::iswindow(gMainWindow));
}

TEST_F(Spine, DeactivationAndTheRestoreOncePerActivation) {
  game_.network = 1;
  Send(os::WM_ACTIVATE, os::WA_INACTIVE);
  EXPECT_FALSE(IsAppActive());
  EXPECT_TRUE(RestorePending());
  EXPECT_EQ(game_.dialogOpen, 1);
  // A paint while the library reports the display inactive only notes the time.
  displayactive.store(0);
  Send(os::WM_ACTIVATE, os::WA_ACTIVE);
  EXPECT_TRUE(IsAppActive());
  gTickNow = 7000;
  Send(os::WM_PAINT, 0);
  EXPECT_EQ(gLastInputTime, 7000u);
  EXPECT_TRUE(RestorePending());
  EXPECT_EQ(game_.dialogOpen, 1);
  // Back in front: the next paint restores.
  displayactive.store(1);
  Send(os::WM_PAINT, 0);
  EXPECT_FALSE(RestorePending());
  EXPECT_EQ(game_.dialogOpen, 0);
  // Later paints leave queued input alone.
  os::postmessage(gMainWindow, os::WM_CHAR, 'q', 0);
  Send(os::WM_PAINT, 0);
  os::Msg m;
  ASSERT_TRUE(os::peekmessage(&m, gMainWindow, os::WM_CHAR, os::WM_CHAR, os::PM_REMOVE));
  EXPECT_EQ(m.wp, 'q');
}

TEST_F(Spine, ANonFatalErrorBoxDeactivatesTheGameOnceThroughTheQueueWindow) {
  VoiceProcessor voice;
  gVoiceProcessor = &voice;
  game_.network = 1;
  os::setmessageboxcapture([](const char*, const char*, unsigned) { return os::IDOK; });
  // The box puts the display window down and back up: not this queue window.
  windisplay.window.store(0);
  ErrorBox(ERR_MEMORY_FULL, 0);
  EXPECT_FALSE(IsAppActive());
  EXPECT_TRUE(RestorePending()) << "the display is restored on the next activation";
  EXPECT_NE(voice.RecordingBlocked(), 0);
  EXPECT_EQ(game_.dialogOpen, 1);
  // A second box while inactive does not deactivate again.
  voice.BlockRecording(0);
  ErrorBoxText("No courses found, please insert CD!", 0);
  EXPECT_EQ(voice.RecordingBlocked(), 0);
  os::setmessageboxcapture({});
  windisplay.window.store(gMainWindow);
  Send(os::WM_ACTIVATE, os::WA_ACTIVE);
  Send(os::WM_PAINT, 0);
  EXPECT_FALSE(RestorePending());
  gVoiceProcessor = nullptr;
}

TEST_F(Spine, TheModalLoopsAskForIdleStepsAndRaiseTheGamesFlag) {
  EXPECT_EQ(Send(WM_IDLE_STEP, 0), 0);
  EXPECT_EQ(screen_.idles, 1);
  // Only the main loop's own step ends the program on an exit request: a
  // modal loop's step would free the dialog under it.
  gQuitRequested = 1;
  EXPECT_EQ(Send(WM_IDLE_STEP, 0), 0);
  EXPECT_EQ(screen_.idles, 2);
  EXPECT_EQ(gExitCleanupDone, 0);
  gQuitRequested = 0;
  // A dialog's loop raises the flag, for the comm thread too; one over it
  // puts back what it found.
  EXPECT_EQ(Send(WM_MODAL_LOOP, 1), 0);
  EXPECT_EQ(game_.modalDialogUp, 1u);
  EXPECT_EQ(gCommModalDialog.load(), 1);
  const os::lresult outer = Send(WM_MODAL_LOOP, 1);
  EXPECT_EQ(outer, 1);
  Send(WM_MODAL_LOOP, 0, outer);
  EXPECT_EQ(game_.modalDialogUp, 1u);
  Send(WM_MODAL_LOOP, 0, 0);
  EXPECT_EQ(game_.modalDialogUp, 0u);
  EXPECT_EQ(gCommModalDialog.load(), 0);
  // Without a game nothing is raised.
  gGame = nullptr;
  EXPECT_EQ(Send(WM_MODAL_LOOP, 1), 0);
  EXPECT_EQ(gCommModalDialog.load(), 0);
}

TEST_F(Spine, RestoreShowsTheWholeDrawnBuffer) {
  Send(os::WM_ACTIVATE, os::WA_INACTIVE);
  FillBufferRect(&gOffscreens[gDrawnOffscreen], 0, 0, W, H, 0x4321);
  Send(os::WM_ACTIVATE, os::WA_ACTIVE);
  os::postmessage(gMainWindow, os::WM_CHAR, 'z', 0);  // typed while away: flushed
  Send(os::WM_PAINT, 0);
  EXPECT_EQ(pixelof(display_, 0, 0), 0x4321u);
  EXPECT_EQ(pixelof(display_, W - 1, H - 1), 0x4321u);
  os::Msg m;
  EXPECT_FALSE(os::peekmessage(&m, gMainWindow, os::WM_CHAR, os::WM_CHAR, os::PM_REMOVE));
}

TEST_F(Spine, IdleStepDrawsNothingWhileInactive) {
  FillBufferRect(&gOffscreens[gDrawnOffscreen], 0, 0, W, H, 0x1111);
  const Rect r{0, 0, 5, 5};
  InvalidateScreenRect(&r);
  DeactivateApplication();
  EXPECT_EQ(IdleStep(), 1);
  EXPECT_EQ(screen_.idles, 0);
  EXPECT_EQ(pixelof(display_, 1, 1), 0u);
  SetAppActive(true);
  EXPECT_EQ(IdleStep(), 0);
  EXPECT_EQ(screen_.idles, 1);
  EXPECT_EQ(pixelof(display_, 1, 1), 0x1111u);
}

TEST_F(Spine, AnExitFromAModalLoopCleansUpOnce) {
  // The shutdown deletes the game objects: these are its own.
  struct OwnScreen : RecordingScreen {
    int* idlesSeen;
    explicit OwnScreen(int* seen) : idlesSeen(seen) {}
    ~OwnScreen() override { *idlesSeen = idles; }
  };
  int idles = -1;
  gCurrentScreen = new OwnScreen(&idles);
  gGame = new RecordingGame;
  gShutDownDone = 0;
  gCommQueue = new MessageQueue;
  gQuitRequested = 1;
  EXPECT_EQ(IdleStep(), 0);
  EXPECT_EQ(gExitCleanupDone, 1);
  EXPECT_EQ(gMainWindowDestroyed, 1);
  EXPECT_EQ(gCommQueue, nullptr);
  EXPECT_EQ(gShutDownDone, 1);
  EXPECT_EQ(gCurrentScreen, nullptr);
  EXPECT_EQ(gGame, nullptr);
  EXPECT_EQ(idles, 0);
  gMainWindowDestroyed = 0;
  EXPECT_EQ(IdleStep(), 0);  // nothing again
  ExitCleanup();
  EXPECT_EQ(gMainWindowDestroyed, 0);
}

TEST_F(Spine, LoopEndsOnQuitWithItsCode) {
  os::postmessage(gMainWindow, os::WM_CHAR, 'k', 0);
  // A thread message reaches the queue window's procedure.
  os::postthreadmessage(os::makequeue(), WM_GOLF_MESSAGE, 5, 9);
  os::postquitmessage(7);
  EXPECT_EQ(RunMainLoop(), 7);
  EXPECT_EQ(screen_.got, (std::vector<Input>{{'d', 'k', 0, 0}}));
  EXPECT_EQ(game_.got, (std::vector<std::pair<uint32_t, intptr_t>>{{5, 9}}));
}

TEST_F(Spine, LoopEndsOnCloseAndOnTheExitFlag) {
  // The last message's wParam is no exit status: only WM_QUIT gives one.
  os::postmessage(gMainWindow, os::WM_CLOSE, os::VK_RETURN, 0);
  EXPECT_EQ(RunMainLoop(), 0);
  EXPECT_EQ(gMainWindowDestroyed, 1);
  gMainWindowDestroyed = 0;
  gQuitRequested = 1;
  os::postthreadmessage(os::makequeue(), WM_GOLF_MESSAGE, 1, 1);
  RunMainLoop();
  EXPECT_TRUE(game_.got.empty());  // the flag is tested before anything is taken
}

TEST(Forwarding, AltF4IsSwallowedButStillPosted) {
  gMainWindow = os::createwindow("forward test", nullptr, 0, 0, 0, 0, 0, 0);
  ASSERT_NE(gMainWindow, 0u);
  struct Case {
    uint32_t message;
    os::wparam wp;
    int handled;
  } cases[] = {
      {os::WM_SYSKEYDOWN, os::VK_F4, 1}, {os::WM_SYSKEYUP, os::VK_F4, 1}, {os::WM_KEYDOWN, os::VK_F4, 0},
      {os::WM_SYSKEYDOWN, 'S', 0},       {os::WM_PAINT, 0, 0},            {os::WM_CLOSE, 0, 1},
  };
  for (const Case& c : cases) {
    os::lresult result = 0;
    EXPECT_EQ(ForwardWindowMessage(nullptr, 0, c.message, c.wp, 0, &result), c.handled) << c.message;
    EXPECT_EQ(result, 0);
    os::Msg m;
    ASSERT_TRUE(os::peekmessage(&m, gMainWindow, c.message, c.message, os::PM_REMOVE)) << c.message;
    EXPECT_EQ(m.wp, c.wp);
  }
  os::destroywindow(gMainWindow);
  gMainWindow = 0;
}

TEST(Forwarding, TheGamesMessageList) {
  ASSERT_EQ(kForwardedMessageCount, 22);
  EXPECT_EQ(kForwardedMessages[0], os::WM_ACTIVATE);
  EXPECT_EQ(kForwardedMessages[17], WM_GOLF_MESSAGE);
  EXPECT_EQ(kForwardedMessages[19], WM_COMM_DATA);
  EXPECT_EQ(kForwardedMessages[20], WM_APP_PRIVATE);
  EXPECT_EQ(kForwardedMessages[21], os::WM_CLOSE);
}

// The test control's answer about a network tournament, asked at every
// frame on every machine, leaves the field as the host drew it: the same
// professionals' draws, and the same hash each time.
TEST(TestControl, AskingForTheStateLeavesATournamentsFieldAsItIs) {
  TournamentGame game;
  game.SetNetworkGame(1);
  Player* p = game.roster->GetPlayer(0);
  ASSERT_NE(p, nullptr);
  p->flags = GOLFER_ACTIVE | GOLFER_HUMAN;
  for (int32_t r = 0; r < kTourPatternRounds; ++r)
    for (int32_t k = 0; k < kTourFieldPros; ++k) game.patternChoices[r][k] = uint16_t((r * 7 + k) % 3);
  uint16_t drawn[kTourPatternRounds][kTourFieldPros];
  std::memcpy(drawn, game.patternChoices, sizeof drawn);
  gGame = &game;
  const auto hashOf = [](const std::string& s) {
    const size_t at = s.find(" hash=");
    return at == std::string::npos ? std::string() : s.substr(at + 6, 16);
  };
  const std::string first = hashOf(TestControlState()), second = hashOf(TestControlState());
  gGame = nullptr;
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first, second);
  EXPECT_EQ(std::memcmp(drawn, game.patternChoices, sizeof drawn), 0) << "the field was drawn again";
}

}  // namespace

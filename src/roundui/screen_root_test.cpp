// The routing of input to the screen on top, past the chat window of a
// network round, and the active screen's tick, against recording screens.
#include "roundui/screen_root.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/audio/game_audio.h"
#include "app/ui/screen.h"
#include "app/util/app_flags.h"
#include "app/util/app_globals.h"
#include "app/util/timeout.h"
#include "front/main_menu.h"
#include "os/window.h"
#include "os/time.h"
#include "round/game/game.h"
#include "round/player/player.h"
#include "roundui/chat_window.h"

namespace {

// What reached whom, in order: "screen down 'a'", "chat up 0x125" ...
std::vector<std::string> gLog;
void Note(const char* who, const char* what, int value) {
  char line[64];
  std::snprintf(line, sizeof line, "%s %s %#x", who, what, value);
  gLog.push_back(line);
}

// A root that notes what reaches it.
class RecordingScreen : public InRoundScreen {
 public:
  bool KeyDown(int16_t key) override {
    Note("screen", "key", key);
    return true;
  }
  bool KeyUp(int16_t key) override {
    Note("screen", "up", key);
    return true;
  }
  bool MouseDown(int32_t x, int32_t, uint8_t) override {
    Note("screen", "press", x);
    return true;
  }
  bool MouseUp(int32_t x, int32_t, uint8_t) override {
    Note("screen", "release", x);
    return true;
  }
  bool Idle() override {
    Note("screen", "idle", 0);
    return true;
  }
};

class RecordingChat : public ChatWindow {
 public:
  bool takes = true;
  bool KeyDown(int16_t key) override {
    Note("chat", "key", key);
    return true;
  }
  bool KeyUp(int16_t key) override {
    Note("chat", "up", key);
    return true;
  }
  bool MouseDown(int32_t x, int32_t, uint8_t) override {
    Note("chat", "press", x);
    return takes;
  }
  void Refresh() override { Note("chat", "refresh", 0); }
};

class RoundGame : public Game {
 public:
  // The round's own teardown is not this test's: only its flag.
  void EndRound() override {
    Note("game", "end", 0);
    roundRunning = 0;
  }
};

class Dispatch : public ::testing::Test {
 protected:
  void SetUp() override {
    gLog.clear();
    gGame = &game_;
    game_.roundRunning = 1;
    gInRoundRoot = &root_;
    gReplayRoot = &replay_;
    gCurrentScreen = &root_;
    // The chat's input line has a click sound: these tests play none.
    audioFailed_ = gAudioInitFailed;
    gAudioInitFailed = true;
    chat_ = std::make_unique<RecordingChat>();
    gChatWindow = chat_.get();
    gChatInputOpen = 1;
    gInputBlocked = 0;
    gDemoMode = 0;
    gQuitRequested = 0;
  }
  void TearDown() override {
    SetTimeout(nullptr, 0);
    os::settickoffset(0);
    gGame = nullptr;
    gInRoundRoot = nullptr;
    gReplayRoot = nullptr;
    gCurrentScreen = nullptr;
    gChatWindow = nullptr;
    chat_.reset();
    gAudioInitFailed = audioFailed_;
    gChatInputOpen = 0;
    gInputBlocked = 0;
    gDemoMode = 0;
    gQuitRequested = 0;
  }

 public:
  RoundGame game_;
  RecordingScreen root_, replay_, dialog_;
  std::unique_ptr<RecordingChat> chat_;
  bool audioFailed_ = false;
};

using Log = std::vector<std::string>;

TEST_F(Dispatch, TheOpenChatTakesKeysAloneAndSeesPressesFirst) {
  for (Screen* root : {static_cast<Screen*>(&root_), static_cast<Screen*>(&replay_)}) {
    gLog.clear();
    gCurrentScreen = root;
    DispatchKeyDown('a');
    DispatchKeyUp(0x41);
    DispatchMouseDown(5, 6, 0);
    DispatchMouseUp(7, 6, 0);
    EXPECT_EQ(gLog, (Log{"chat key 0x61", "chat up 0x61", "chat press 0x5", "screen press 0x5", "screen release 0x7"}));
  }
  // A press the chat does not take makes it lay out its lines again first.
  gLog.clear();
  chat_->takes = false;
  DispatchMouseDown(9, 6, 0);
  EXPECT_EQ(gLog, (Log{"chat press 0x9", "chat refresh 0", "screen press 0x9"}));
}

TEST_F(Dispatch, TheChatIsPassedByWhenItIsClosedOrNotOverTheRoundsScreens) {
  struct Case {
    const char* name;
    void (*set)(Dispatch*);
  } cases[] = {
      {"a dialog on top", [](Dispatch* t) { gCurrentScreen = &t->dialog_; }},
      {"input line closed", [](Dispatch*) { gChatInputOpen = 0; }},
      {"no chat window", [](Dispatch*) { gChatWindow = nullptr; }},
      {"no round", [](Dispatch* t) { t->game_.roundRunning = 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    c.set(this);
    DispatchKeyDown('q');
    DispatchKeyUp('Q');
    DispatchMouseDown(1, 1, 0);
    EXPECT_EQ(gLog, (Log{"screen key 0x71", "screen up 0x71", "screen press 0x1"}));
  }
}

TEST_F(Dispatch, BlockedInputIsDroppedUnlessADemonstrationPlays) {
  gChatInputOpen = 0;
  gInputBlocked = 1;
  DispatchKeyDown('a');
  DispatchKeyUp('A');
  DispatchMouseDown(1, 1, 0);
  DispatchMouseUp(1, 1, 0);
  EXPECT_TRUE(gLog.empty());
  EXPECT_EQ(gInputBlocked, 1);
}

TEST_F(Dispatch, InADemonstrationAPressEndsTheRoundAndAReleaseDoesNot) {
  gChatInputOpen = 0;
  struct Case {
    const char* name;
    void (*press)();
    Log log;
  } cases[] = {
      {"release", [] { DispatchKeyUp('A'); }, {"screen up 0x61"}},
      {"mouse release", [] { DispatchMouseUp(3, 3, 0); }, {"screen release 0x3"}},
      {"key", [] { DispatchKeyDown('a'); }, {"game end 0"}},
      {"mouse", [] { DispatchMouseDown(3, 3, 0); }, {"game end 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gLog.clear();
    gDemoMode = 1;
    gInputBlocked = 1;  // a demonstration's round blocks the input
    gQuitRequested = 0;
    gExitAfterRound = 1;  // the way out leaves the program, not into the default round
    game_.roundRunning = 1;
    SetTimeout([] { Note("timeout", "fired", 0); }, 60);
    c.press();
    EXPECT_EQ(gLog, c.log);
    EXPECT_EQ(gInputBlocked, 0);
    const bool ended = c.log[0] == "game end 0";
    EXPECT_EQ(game_.roundRunning, ended ? 0 : 1);
    EXPECT_EQ(gQuitRequested, ended ? 1 : 0) << "the way out of the round";
    if (ended) {
      // The demonstration's time-out went with it.
      os::settickoffset(61000);
      PollTimeout();
      os::settickoffset(0);
      EXPECT_EQ(gLog, c.log);
    }
    gExitAfterRound = 0;
  }
  // With the chat's line open a key goes to the chat instead.
  gLog.clear();
  gDemoMode = 1;
  game_.roundRunning = 1;
  gChatInputOpen = 1;
  DispatchKeyDown('a');
  EXPECT_EQ(gLog, (Log{"chat key 0x61"}));
}

// The presses a person made while the demonstration's shot played (it takes
// none until it is over) end it with the first: none of them reaches the
// menu that follows, where a second Esc asked whether to quit.
TEST_F(Dispatch, ThePressesQueuedDuringADemonstrationGoWithIt) {
  gChatInputOpen = 0;
  gDemoMode = 1;
  gExitAfterRound = 1;
  for (uint32_t c : {uint32_t(27), uint32_t(' '), uint32_t(13)}) os::postmessage(gMainWindow, os::WM_CHAR, c, 0);
  os::postmessage(gMainWindow, os::WM_LBUTTONDOWN, 0, 0);
  os::Msg first{};
  ASSERT_TRUE(os::peekmessage(&first, gMainWindow, os::WM_CHAR, os::WM_CHAR, os::PM_REMOVE));
  DispatchKeyDown(int16_t(first.wp));
  EXPECT_EQ(gLog, (Log{"game end 0"}));
  os::Msg m{};
  EXPECT_FALSE(os::peekmessage(&m, gMainWindow, os::WM_KEYFIRST, os::WM_KEYLAST, os::PM_REMOVE)) << m.wp;
  EXPECT_FALSE(os::peekmessage(&m, gMainWindow, os::WM_MOUSEFIRST, os::WM_MOUSELAST, os::PM_REMOVE));
  gExitAfterRound = 0;
}

TEST_F(Dispatch, ReleasesArriveWithTheCodesOfTheirPresses) {
  struct Case {
    int16_t vk, code;
  } cases[] = {
      {0x41, 'a'},     {0x5A, 'z'},     {0x25, 0x125},   {0x21, 0x121},  {0x28, 0x128}, {0x2E, 0x12E},
      {0x70, 0x170},   {'5', '5'},      {0x2051, 0x2051}, {0x20, 0x20},  {0x71, 0x71},  {0x0D, 0x0D},
  };
  gChatInputOpen = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(ConvertKeyUp(c.vk), c.code) << std::hex << c.vk;
    gLog.clear();
    DispatchKeyUp(c.vk);
    ASSERT_EQ(gLog.size(), 1u);
    char want[64];
    std::snprintf(want, sizeof want, "screen up %#x", c.code);
    EXPECT_EQ(gLog[0], want);
  }
}

int gFired = 0;

TEST_F(Dispatch, TheGlobalTimeOutFiresOnlyInARound) {
  gFired = 0;
  SetTimeout([] { ++gFired; }, 2);
  os::settickoffset(3000);  // the time-out is due
  game_.roundRunning = 0;
  TickActiveScreen();
  EXPECT_EQ(gFired, 0);
  EXPECT_EQ(gLog, (Log{"screen idle 0"})) << "the screen gets its tick all the same";
  game_.roundRunning = 1;
  TickActiveScreen();
  EXPECT_EQ(gFired, 1);
  // Without a screen nothing runs.
  SetTimeout([] { ++gFired; }, 0);
  gCurrentScreen = nullptr;
  TickActiveScreen();
  EXPECT_EQ(gFired, 1);
}

}  // namespace

// A double click whose first press put up another screen: the second press
// (and the third of a triple click) went to what the new screen has at that
// place, so that a double click on the golfers' Cancel asked to quit.
TEST_F(Dispatch, TheRestOfADoubleClickStaysOffTheScreenItsFirstPressPutUp) {
  gChatInputOpen = 0;
  RecordingScreen next;
  struct Press {
    uint32_t at;     // ms on the clock
    int32_t x;
    uint8_t flags;
    bool replace;    // the press's action puts up the next screen
  };
  struct Case {
    const char* name;
    std::vector<Press> presses;
    Log log;
  } cases[] = {
      {"double click that leaves the screen",
       {{1000, 40, 0, true}, {1100, 40, MOUSE_DOUBLE_CLICK, false}},
       {"screen press 0x28", "screen release 0x28"}},
      {"triple click that leaves the screen",
       {{1000, 40, 0, true}, {1100, 41, MOUSE_DOUBLE_CLICK, false}, {1250, 42, 0, false}},
       {"screen press 0x28", "screen release 0x28"}},
      {"double click on one screen",
       {{1000, 40, 0, false}, {1100, 40, MOUSE_DOUBLE_CLICK, false}},
       {"screen press 0x28", "screen release 0x28", "screen press 0x28", "screen release 0x28"}},
      {"a later press on the new screen",
       {{1000, 40, 0, true}, {1100, 40, MOUSE_DOUBLE_CLICK, false}, {1700, 40, 0, false}},
       {"screen press 0x28", "screen release 0x28", "next press 0x28", "next release 0x28"}},
      {"a press elsewhere soon after",
       {{1000, 40, 0, true}, {1100, 40, MOUSE_DOUBLE_CLICK, false}, {1200, 140, 0, false}},
       {"screen press 0x28", "screen release 0x28", "next press 0x8c", "next release 0x8c"}},
      {"a double click far from its first press",
       {{1000, 40, 0, true}, {1100, 90, MOUSE_DOUBLE_CLICK, false}},
       {"screen press 0x28", "screen release 0x28", "next press 0x5a", "next release 0x5a"}},
      {"a double click begun on the new screen",
       {{1000, 40, 0, true}, {1700, 40, 0, false}, {1800, 40, MOUSE_DOUBLE_CLICK, false}},
       {"screen press 0x28", "screen release 0x28", "next press 0x28", "next release 0x28", "next press 0x28",
        "next release 0x28"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gLog.clear();
    gCurrentScreen = &root_;
    for (const Press& p : c.presses) {
      os::settickoffset(p.at);
      const size_t before = gLog.size();
      DispatchMouseDown(p.x, 1, p.flags);
      DispatchMouseUp(p.x, 1, 0);
      // What the next screen took is noted as the next's.
      for (size_t i = before; i < gLog.size(); ++i)
        if (gCurrentScreen == &next) gLog[i].replace(0, 6, "next");
      if (p.replace) gCurrentScreen = &next;
    }
    EXPECT_EQ(gLog, c.log);
  }
}

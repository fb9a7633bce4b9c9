// The game's boxes under their modal loop, answered by keys posted to the
// queue as the window thread would post them, with the data set's dialog
// archive and fonts.
#include "front/message_box.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/audio/audio_testing.h"
#include "app/audio/game_audio.h"
#include "app/util/app_globals.h"
#include "app/res/vfile.h"
#include "app/ui/generic_control.h"
#include "front/front_testing.h"
#include "app/util/app_flags.h"
#include "app/util/file_spec.h"
#include "course/anim/anim_list.h"
#include "front/dialog_image_button.h"
#include "os/message.h"
#include "os/msgbox.h"
#include "os/time.h"
#include "round/game/game.h"
#include "roundui/screen_root.h"

namespace {

using fronttest::kH;
using fronttest::kW;

constexpr uint16_t kBack = 0x8410;

class Boxes : public fronttest::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    Fill(Drawn(), {0, 0, kW, kH}, kBack);
    Fill(EraseBuffer(), {0, 0, kW, kH}, kBack);
    gCurrentScreen = &below_;
    gGame = &game_;
    gInputBlocked = 0;
    SetAnimationsSuspended(0);
  }
  void TearDown() override {
    os::settickoffset(0);
    gGame = nullptr;
    gCurrentScreen = nullptr;
    gInputBlocked = 0;
    DialogTest::TearDown();
  }
  static void Post(const std::vector<int>& keys) {
    for (int c : keys) os::postmessage(gMainWindow, os::WM_CHAR, os::wparam(c), 0);
  }
  // A dialog built as the routines build it, for a look at it unrun.
  template <typename D, typename... A>
  static D* Make(A... args) {
    const bool pushed = PushBigFile(&gUiDir, kDialogArchiveName) == ERR_NONE;
    EXPECT_TRUE(pushed);
    D* d = new D(args...);
    if (pushed) PopBigFile();
    return d;
  }
  static int WhiteOutside(const Rect& inside, const Rect& area) {
    int n = 0;
    for (int y = area.top; y < area.bottom; ++y)
      for (int x = area.left; x < area.right; ++x)
        if (!(x >= inside.left && x < inside.right && y >= inside.top && y < inside.bottom))
          n += Pixel(Drawn(), x, y) == 0xFFFF;
    return n;
  }
  static int White(const Rect& r) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += Pixel(Drawn(), x, y) == 0xFFFF;
    return n;
  }

  Screen below_;
  Game game_;
};

TEST_F(Boxes, TheKeysAnswerByTheButtonsTheBoxHas) {
  struct Case {
    int buttons;
    std::vector<int> keys;
    int32_t answer;
  } cases[] = {
      {1, {13}, 1},        // Enter with OK alone
      {1, {'o'}, 1},       // its hot key
      {2, {27}, 0},        // Esc
      {2, {'c'}, 0},       // Cancel's hot key
      {2, {13}, 1},        // Enter fires the focused OK
      {3, {'n'}, 2},       // No
      {3, {'x', 'o'}, 1},  // a key of no button changes nothing
      {0, {13}, 1},        // a box without buttons ends on Enter
      {7, {27}, 0},        // and on Esc
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.buttons << " buttons, first key " << c.keys[0]);
    Post(c.keys);
    EXPECT_EQ(ShowMessageBox("Are you sure you want to end the game?", c.buttons), c.answer);
    EXPECT_EQ(gCurrentScreen, &below_) << "the owner is current again";
    os::Msg m;
    EXPECT_FALSE(os::peekmessage(&m, 0, os::WM_CHAR, os::WM_CHAR, os::PM_NOREMOVE)) << "every key was used";
  }
}

TEST_F(Boxes, TheDefaultButtonStartsHighlightedAndOneTheBoxLacksHighlightsNothing) {
  struct Case {
    int buttons, defaultId;
    int lit;  // id of the highlighted button, -1 for none
  } cases[] = {{1, 1, 1}, {2, 0, 0}, {2, 2, -1}, {3, 2, 2}, {3, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.buttons << " buttons, default " << c.defaultId);
    auto* d = Make<MessageDialog>("Save game before quitting?", c.buttons, c.defaultId);
    int lit = -1;
    for (DialogImageButton* b : {d->okButton, d->noButton, d->cancelButton})
      if (b && b->Highlighted()) {
        EXPECT_EQ(lit, -1) << "one at most";
        lit = b->id;
        EXPECT_EQ(d->focus, b);
      }
    EXPECT_EQ(lit, c.lit);
    if (c.lit == -1) {
      EXPECT_EQ(d->focus, nullptr);
    }
    delete d;
  }
}

TEST_F(Boxes, AHotKeyHighlightsItsButton) {
  auto* d = Make<MessageDialog>("Save game before quitting?", 3, 1);
  ASSERT_NE(d->noButton, nullptr);
  d->Present(0);
  EXPECT_FALSE(d->noButton->Highlighted());
  EXPECT_TRUE(d->KeyDown('n'));
  EXPECT_TRUE(d->noButton->Highlighted());
  delete d;
}

TEST_F(Boxes, ATimeOutAnswersTheDefaultWhateverKeysCameMeanwhile) {
  // The clock jumps five seconds ahead while the box waits.
  std::atomic<bool> stop{false};
  std::thread clock([&] {
    os::sleepms(60);
    Post({'x', 'y'});
    os::sleepms(60);
    if (!stop) os::settickoffset(5001);
  });
  const uint32_t start = os::ticks();
  EXPECT_EQ(ShowMessageBox("The ball is outta here!", 2, 1, nullptr, 5000), 1);
  stop = true;
  clock.join();
  EXPECT_GE(os::ticks() - start, 5000u);
  os::settickoffset(0);
  // A default of Cancel answers 0 the same way.
  std::thread again([] {
    os::sleepms(30);
    os::settickoffset(5001);
  });
  EXPECT_EQ(ShowMessageBox("Waiting for the other players", 2, 0, "Network", 5000), 0);
  again.join();
}

TEST_F(Boxes, TheInputBlockAndTheAnimationsComeBackAsTheyWere) {
  for (int32_t blocked : {0, 1}) {
    gInputBlocked = blocked;
    SetAnimationsSuspended(blocked);
    Post({13});
    // The player answers even while the game blocks input.
    EXPECT_EQ(ShowMessageBox("The ball is outta here!", 1), 1);
    EXPECT_EQ(gInputBlocked, blocked);
    EXPECT_EQ(GetAnimationsSuspended(), blocked);
  }
}

TEST_F(Boxes, ABoxOverAnotherDialogLeavesTheGamesFlagsUpUntilTheOuterCloses) {
  // What an outer box and its modal loop have raised.
  game_.dialogOpen = 1;
  game_.modalDialogUp = 1;
  Post({13});
  EXPECT_EQ(ShowMessageBox("Connection lost", 1), 1);
  EXPECT_EQ(game_.dialogOpen, 1);
  EXPECT_EQ(game_.modalDialogUp, 1u);
  // Alone, both are down after it.
  game_.dialogOpen = 0;
  game_.modalDialogUp = 0;
  Post({27});
  EXPECT_EQ(ShowMessageBox("Connection lost", 2), 0);
  EXPECT_EQ(game_.dialogOpen, 0);
  EXPECT_EQ(game_.modalDialogUp, 0u);
}

// The ways out of a box that the player did not answer: a closed window
// ends it as Esc does, and so does the thread's quit, which stays in the
// queue for the main loop. An exit request alone leaves the box to its
// player: the exit's clean-up (which frees the game and the screen on top)
// waits for the main loop.
TEST_F(Boxes, AClosedWindowOrAQuitEndsTheBoxAndAnExitRequestWaitsForIt) {
  gMainWindowDestroyed = 1;
  EXPECT_EQ(ShowMessageBox("Save game before quitting?", 3), 0);
  gMainWindowDestroyed = 0;
  EXPECT_EQ(gCurrentScreen, &below_);

  os::postquitmessage(3);
  EXPECT_EQ(ShowMessageBox("Save game before quitting?", 3), 0);
  os::Msg m;
  ASSERT_TRUE(os::peekmessage(&m, 0, 0, 0, os::PM_REMOVE));
  EXPECT_EQ(m.message, uint32_t(os::WM_QUIT));
  EXPECT_EQ(m.wp, os::wparam(3));

  gQuitRequested = 1;
  std::thread player([] {
    os::sleepms(100);
    Post({13});
  });
  EXPECT_EQ(ShowMessageBox("Connection lost", 1), 1);
  player.join();
  gQuitRequested = 0;
  EXPECT_EQ(gExitCleanupDone, 0);
  EXPECT_EQ(gGame, &game_);
  EXPECT_EQ(gCurrentScreen, &below_);
}

TEST_F(Boxes, TheBoxPutsBackThePixelsUnderIt) {
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) SetPixel(Drawn(), x, y, uint16_t(x * 7 + y * 13));
  const std::vector<uint16_t> before = Pixels(Drawn());
  Post({13});
  ShowMessageBox("The ball is outta here!", 1);
  EXPECT_EQ(Pixels(Drawn()), before);
}

TEST_F(Boxes, ThePanelShadesWhatShowsAndTheEraseBufferGetsItsOwnPixelsBack) {
  // Over a round the golfer is drawn into the Drawn buffer only.
  const Rect golfer{440, 280, 480, 340};
  Fill(Drawn(), golfer, 0x07E0);
  const std::vector<uint16_t> erase = Pixels(EraseBuffer());
  const uint32_t before = os::presentcount();
  std::vector<uint16_t> shown;
  int w = 0, h = 0;
  std::thread player([&] {
    for (int i = 0; i < 5000 && os::presentcount() == before; ++i) os::sleepms(1);
    os::lastframe(&shown, &w, &h);
    Post({13});
  });
  EXPECT_EQ(ShowMessageBox("Nice shot.", 1), 1);
  player.join();
  ASSERT_EQ(w, kW);
  ASSERT_EQ(h, kH);
  int green = 0;
  for (int y = golfer.top; y < golfer.bottom; ++y)
    for (int x = golfer.left; x < golfer.right; ++x) {
      const uint16_t p = shown[size_t(y) * kW + x];
      const int r = p >> 11, g = (p >> 5 & 63) / 2, b = p & 31;
      green += g > 2 * r && g > 2 * b;
    }
  EXPECT_GT(green, 40 * 60 * 3 / 4) << "the golfer shows through the panel";
  EXPECT_EQ(Pixels(EraseBuffer()), erase);
}

// The help is lines of text over whatever screen asked for it: each line on
// a row of its own (an indent kept), on a panel that hides that screen.
TEST_F(Boxes, HelpLinesStandApartOnAPanelThatHidesTheScreenBelow) {
  // The screen below: bright green blocks where the help's lines will go.
  const Rect blocks[] = {{120, 80, 680, 110}, {120, 200, 680, 260}, {300, 400, 500, 500}};
  for (const Rect& r : blocks) Fill(Drawn(), r, 0x07E0);
  const uint32_t before = os::presentcount();
  std::vector<uint16_t> shown;
  int w = 0, h = 0;
  const Rect textArea{125, 80, 675, 490};
  auto whiteIn = [&](const std::vector<uint16_t>& px, const Rect& r) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += px[size_t(y) * kW + x] == 0xFFFF;
    return n;
  };
  std::thread player([&] {
    // The box as shown, once its lines are on the display.
    for (int i = 0; i < 5000; ++i, os::sleepms(1)) {
      if (os::presentcount() == before || !os::lastframe(&shown, &w, &h) || w != kW || h != kH) continue;
      if (whiteIn(shown, textArea) > 200) break;
    }
    Post({13});
  });
  // Lines without descenders, so that each shows as a band of its own;
  // together wider than the panel, though each fits on its row.
  EXPECT_EQ(ShowHelpText("To create a new match:\n"
                         "   1. Click Ok at the bottom of the screen to create the new match.\n"
                         "\n"
                         "Note: double-click on the row to create the match at once, as well.",
                         nullptr),
            1);
  player.join();
  ASSERT_EQ(w, kW);
  ASSERT_EQ(h, kH);
  ASSERT_GT(whiteIn(shown, textArea), 200);
  // Rows with white, grouped into the bands of the lines.
  struct Band {
    int top, bottom, left;
  };
  std::vector<Band> bands;
  for (int y = textArea.top; y < textArea.bottom; ++y) {
    int left = -1;
    for (int x = textArea.left; x < textArea.right && left < 0; ++x)
      if (shown[size_t(y) * kW + x] == 0xFFFF) left = x;
    if (left < 0) continue;
    if (!bands.empty() && bands.back().bottom == y) {
      bands.back().bottom = y + 1;
      bands.back().left = std::min(bands.back().left, left);
    } else {
      bands.push_back({y, y + 1, left});
    }
  }
  std::string seen;
  for (const Band& b : bands) seen += " " + std::to_string(b.top) + ".." + std::to_string(b.bottom) + "@" + std::to_string(b.left);
  ASSERT_EQ(bands.size(), 3u) << "three lines, each on its own row:" << seen;
  const int line = bands[1].top - bands[0].top;
  EXPECT_GT(line, bands[0].bottom - bands[0].top) << "the lines do not run into each other";
  EXPECT_EQ(bands[2].top - bands[1].top, 2 * line) << "the empty line keeps its row";
  EXPECT_GT(bands[1].left, bands[0].left + 5) << "the indent stays";
  EXPECT_NEAR(bands[2].left, bands[0].left, 2);
  // Nothing of the screen below shows through the panel.
  int green = 0;
  for (int y = 60; y < 540; ++y)
    for (int x = 110; x < 690; ++x) {
      const uint16_t p = shown[size_t(y) * kW + x];
      const int r = p >> 11, g = (p >> 5 & 63) / 2, b = p & 31;
      green += g > 2 * r + 2 && g > 2 * b + 2;
    }
  EXPECT_EQ(green, 0);
  // The Erase buffer has its own pixels back.
  EXPECT_EQ(Pixel(EraseBuffer(), 400, 300), kBack);
}

TEST_F(Boxes, LongTextIsWrappedAndCutToThePanel) {
  std::string text;
  for (int i = 0; i < 120; ++i) text += "Wrapping words ";
  {
    auto* d = Make<MessageDialog>(text.c_str(), 0, 1);
    d->Present(0);
    const Rect panel{d->x, d->y, d->x + d->width, d->y + d->height};
    const Rect inside{d->x + 25, d->y + 30, d->x + d->width - 25, d->y + d->height - 30};
    EXPECT_GT(White(inside), 500) << "the text is drawn";
    EXPECT_EQ(WhiteOutside(inside, Rect{0, 0, kW, kH}), 0) << "and nowhere else";
    (void)panel;
    delete d;
  }
  {
    auto* d = Make<HelpTextDialog>(text.c_str());
    d->Present(0);
    const Rect inside{d->x + 25, d->y + 30, d->x + d->width - 25, d->y + d->height - 60};
    EXPECT_GT(White(inside), 500);
    // The OK button's label is the only other white.
    const Rect* ok = d->okButton->GetRectPtr();
    ASSERT_FALSE(*ok == kEmptyRect);
    const int outside = WhiteOutside(inside, Rect{0, 0, kW, kH});
    EXPECT_EQ(outside, White(*ok));
    delete d;
  }
}

TEST_F(Boxes, ThePromptEditsACopyAndWritesATerminatedTextOnOk) {
  char buffer[16] = "No Comment";
  {
    auto* d = Make<TextPromptDialog>("Comment:", buffer, 15u, nullptr);
    ASSERT_NE(d->field, nullptr);
    EXPECT_STREQ(d->field->buffer, "No Comment");
    EXPECT_EQ(d->focus, d->field);
    delete d;
  }
  // Cancel (Esc) keeps the buffer.
  Post({'a', 'b', 27});
  EXPECT_EQ(PromptForText("Comment:", buffer, sizeof buffer, nullptr), 0);
  EXPECT_STREQ(buffer, "No Comment");
  // Five characters, then zero bytes to the end.
  std::vector<int> keys(10, 8);  // Backspace over "No Comment"
  for (int c : {int('H'), int('o'), int('l'), int('e'), int('9'), 13}) keys.push_back(c);
  Post(keys);
  EXPECT_EQ(PromptForText("Comment:", buffer, sizeof buffer, "a tip"), 1);
  EXPECT_EQ(std::string(buffer, 5), "Hole9");
  for (size_t i = 5; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], 0) << i;
  // Letters of the buttons' names are typed, not pressed.
  Post({'o', 'c', 13});
  EXPECT_EQ(PromptForText("Comment:", buffer, sizeof buffer, nullptr), 1);
  EXPECT_STREQ(buffer, "Hole9oc");
  // Twenty characters into sixteen bytes keep fifteen and the end.
  std::memset(buffer, 0, sizeof buffer);
  keys.assign(20, 'z');
  keys.push_back(13);
  Post(keys);
  EXPECT_EQ(PromptForText("Comment:", buffer, sizeof buffer, nullptr), 1);
  EXPECT_EQ(std::strlen(buffer), 15u);
  EXPECT_EQ(std::string(buffer), std::string(15, 'z'));
}

// A comment is text, not a file name: the prompt's field takes the
// characters that name-giving fields refuse.
TEST_F(Boxes, ThePromptTakesEveryPrintableCharacter) {
  char buffer[32] = "";
  const std::string typed = "\"2*3\" 1/2: <9>? a\\b|c";
  std::vector<int> keys(typed.begin(), typed.end());
  keys.push_back(13);
  Post(keys);
  EXPECT_EQ(PromptForText("Comment:", buffer, sizeof buffer, nullptr), 1);
  EXPECT_EQ(std::string(buffer), typed);
}

TEST_F(Boxes, HelpEndsOnEnterOrOkAndEscAnswersZero) {
  for (auto [key, answer] : {std::pair{13, 1}, std::pair{int('o'), 1}, std::pair{27, 0}}) {
    Post({key});
    EXPECT_EQ(ShowHelpText("Choose a game from the list.", "Help"), answer) << key;
  }
}

TEST_F(Boxes, WithoutAGameTheSystemsBoxAsks) {
  gGame = nullptr;
  std::vector<std::string> seen;
  os::setmessageboxcapture([&](const char* text, const char*, unsigned style) {
    seen.push_back(text);
    return (style & os::MB_TYPEMASK) == os::MB_OKCANCEL ? os::IDCANCEL : os::IDOK;
  });
  EXPECT_EQ(ShowMessageBox("Files missing", 1), 1);
  EXPECT_EQ(ShowMessageBox("Insert the disc", 2), 0);
  os::setmessageboxcapture({});
  EXPECT_EQ(seen, (std::vector<std::string>{"Files missing", "Insert the disc"}));
}

}  // namespace

namespace {

TEST_F(Boxes, EnterFromTheKeyboardAnswersThroughTheWindowThread) {
  // As a player presses it: the window thread turns the key into the
  // messages the box's loop reads.
  Key(true, '\r');
  Key(false, '\r');
  EXPECT_EQ(ShowMessageBox("The ball is outta here!", 1), 1);
  Key(true, 'n');
  Key(false, 'n');
  EXPECT_EQ(ShowMessageBox("Save game before quitting?", 3), 2);
}

}  // namespace

namespace {

TEST_F(Boxes, AClickOnAButtonsPictureAnswersWithItsId) {
  for (auto [x, id] : {std::pair{200 + 121, 1}, std::pair{200 + 267, 0}}) {
    auto* d = Make<MessageDialog>("Save game before quitting?", 2, 1);
    d->Present(0);
    // The pointer comes to the button first, as it does to click it.
    d->TrackHover(x, 150 + 260, 0);
    d->MouseDown(x, 150 + 260, 0);
    d->MouseUp(x, 150 + 260, 0);
    // The button's action comes once its click sound is over.
    for (int pass = 0; pass < 2000 && !d->done; ++pass) {
      d->Idle();
      os::Msg m;
      while (os::peekmessage(&m, 0, WM_DEFERRED_CLICK, WM_DEFERRED_CLICK, os::PM_REMOVE))
        DispatchDeferredClick(m.wp, m.lp);
      os::sleepms(1);
    }
    EXPECT_TRUE(d->done) << x;
    EXPECT_EQ(d->result, id) << x;
    delete d;
  }
}

}  // namespace

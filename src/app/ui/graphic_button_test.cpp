/*
 * The button's tracking loop blocks the thread that delivers the input, so these tests use two:
 * the test's thread sits in Deliver while a Player thread moves, releases or asks to quit. The
 * player keeps in step through gQueries, which rises with each completed draw of the button and so
 * tells that a look has been shown. A second control behind the button collects the input it lets
 * through. The counters are atomic because both threads use them, and SetUp resets them for each
 * test.
 */
#include "app/ui/graphic_button.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "app/ui/live_screen_testing.h"
#include "app/ui/widget_testing.h"

namespace {

constexpr uint16_t kFace = 0x001F;

// What the primary thread did, read by the player thread.
std::atomic<int> gQueries{0};
std::atomic<int> gFires{0};
// Fires that ran while the key was still down; a button that waits for the release leaves this at
// 0.
std::atomic<int> gFiresWithKeyHeld{0};
std::atomic<int> gBehind{0};

// Behind the button: counts the presses and releases the screen offers it.
class Witness : public GolfButton {
 public:
  Witness() : GolfButton(CONTROL_ENABLED | CONTROL_VISIBLE, 9, CONTROL_KIND_BUTTON, 0, nullptr) {}
  // Returning false declines the input, so the screen goes on to the next control and the count
  // does not change the outcome.
  bool MouseDown(int32_t, int32_t, uint8_t) override {
    ++downs;
    return false;
  }
  bool MouseUp(int32_t, int32_t, uint8_t) override {
    ++ups;
    return false;
  }
  int downs = 0, ups = 0;
};

int32_t CountQuery(GolfButton*, int32_t) {
  ++gQueries;
  return 0;
}
void CountFire(GolfButton*) {
  ++gFires;
  if (os::getasynckeystate('Q')) ++gFiresWithKeyHeld;
}

class GraphicButtons : public uitest::LiveScreenTest {
 protected:
  void SetUp() override {
    LiveScreenTest::SetUp();
    // The images come before the button, which is built on image 0: its 40 by 20 pixels at (100,
    // 100) give the rectangle {100, 100, 140, 120}.
    images = std::make_unique<uitest::TestImages>(
        std::vector<std::vector<uint8_t>>{uitest::ImageBank(40, 20, [](int, int) { return kFace; })});
    gQueries = 0;
    gFires = 0;
    gFiresWithKeyHeld = 0;
    gBehind = 0;
    const Point p{100, 100};
    button = new GraphicButton(CONTROL_ENABLED | CONTROL_VISIBLE, 0, 'q', &p);
    button->SetClickHandler(CountFire);
    button->queryCallback = CountQuery;
    ASSERT_EQ(screen.AddControl(button), ERR_NONE);
    // Behind it and beside it: a control that counts every press and release.
    behind = new GolfButton(CONTROL_ENABLED | CONTROL_VISIBLE, 9, CONTROL_KIND_BUTTON, 'q', nullptr);
    behind->SetRect({0, 0, kWidth, kHeight});
    behind->SetClickHandler([](GolfButton*) { ++gBehind; });
    ASSERT_EQ(screen.AddControl(behind), ERR_NONE);
  }
  // Put in front of the other control behind the button.
  Witness* AddWitness() {
    auto* w = new Witness;
    // Controls are offered input in the order they were added, so the one behind is taken out and
    // added again to end up after the witness.
    screen.RemoveControl(behind);
    EXPECT_EQ(screen.AddControl(w), ERR_NONE);
    EXPECT_EQ(screen.AddControl(behind), ERR_NONE);
    return w;
  }
  void TearDown() override {
    images.reset();
    LiveScreenTest::TearDown();
  }
  // A press at (110, 110): the test's thread is inside the button's loop
  // until the player lets go.
  void PressOn() {
    // Two messages, the move and the press, which is why the tests then call Deliver with 2.
    Move(110, 110);
    Button(true, 110, 110);
  }
  static bool Queries(int n) {
    return WaitFor([n] { return gQueries >= n; });
  }

  std::unique_ptr<uitest::TestImages> images;
  Screen screen;
  GraphicButton* button = nullptr;
  GolfButton* behind = nullptr;
};

TEST_F(GraphicButtons, APressDraggedOffAndReleasedOutsideDoesNotFireAndTheReleaseGoesNowhere) {
  EXPECT_EQ(button->rect, (Rect{100, 100, 140, 120}));
  Witness* witness = AddWitness();
  PressOn();
  {
    // The player has to be running before Deliver is called, since Deliver does not return until
    // the button's loop ends.
    Player player([] {
      ASSERT_TRUE(Queries(1)) << "the pressed look";
      Move(300, 300);
      // Each wait proves that the loop has acted on the last move. Without it the drag and the
      // release could fall into one pass, and the look in between would not be drawn.
      ASSERT_TRUE(Queries(2)) << "the normal look, off the button";
      Button(false, 300, 300);
    });
    Deliver(screen, 2);
  }
  Pump(screen);
  EXPECT_EQ(gFires, 0);
  EXPECT_EQ(gQueries, 3) << "pressed, normal when dragged off, normal at the end";
  EXPECT_EQ(witness->ups, 0) << "the release was the button's";
  EXPECT_EQ(witness->downs, 1) << "the press, not taken, goes on to the next control";
  EXPECT_EQ(FramePixel(110, 110), kFace);
}

TEST_F(GraphicButtons, APressDraggedOffAndBackOnFiresOnce) {
  PressOn();
  {
    Player player([] {
      ASSERT_TRUE(Queries(1));
      Move(300, 300);
      ASSERT_TRUE(Queries(2));
      Move(120, 115);
      ASSERT_TRUE(Queries(3)) << "pressed again";
      Button(false, 120, 115);
    });
    Deliver(screen, 2);
  }
  Pump(screen);
  EXPECT_EQ(gFires, 1);
  // Pressed, normal when dragged off, pressed when back on, and normal at the release.
  EXPECT_EQ(gQueries, 4);
  EXPECT_EQ(gBehind, 0) << "the press was taken and the release consumed";
  EXPECT_EQ(button->GetClickPoint().x, 20) << "the release point";
}

TEST_F(GraphicButtons, ADisabledButtonSwallowsThePressAndAHiddenOneLetsItThrough) {
  button->Enable(0, 0);
  Move(110, 110);
  Button(true, 110, 110);
  Button(false, 110, 110);
  Deliver(screen, 3);
  EXPECT_EQ(gFires, 0);
  EXPECT_EQ(gBehind, 1) << "the release, which the disabled button does not take";
  // Called directly, the disabled button takes a press inside its rectangle but not one outside
  // it.
  EXPECT_TRUE(button->MouseDown(110, 110, 0));
  EXPECT_FALSE(button->MouseDown(300, 300, 0));
  button->Show(0, 0);
  EXPECT_FALSE(button->MouseDown(110, 110, 0));
  gBehind = 0;
  // The pointer is still at (110, 110), so no move is needed and two messages are enough. The
  // hidden button takes neither, and the control behind fires for both.
  Button(true, 110, 110);
  Button(false, 110, 110);
  Deliver(screen, 2);
  EXPECT_EQ(gBehind, 2);
  EXPECT_EQ(gFires, 0);
}

TEST_F(GraphicButtons, AHeldHotKeyFiresOnceAfterItsRelease) {
  {
    Player player([] {
      Key(true, 'q');
      ASSERT_TRUE(Queries(1)) << "the pressed look";
      // The repeats are made while the loop is polling, so their characters pile up in the queue;
      // any left there would start the button again after the release.
      for (int i = 0; i < 4; ++i) Key(true, 'q', true);
      os::sleepms(20);  // the repeats arrive while the key is held
      Key(false, 'q');
    });
    // Two messages, the key-down and its typed character; handling them enters the loop, which
    // takes the rest of the key's input itself.
    Deliver(screen, 2);
  }
  // Whatever the window thread still had is handed on too.
  os::sleepms(20);
  Pump(screen);
  EXPECT_EQ(gFires, 1);
  EXPECT_EQ(gFiresWithKeyHeld, 0);
  EXPECT_EQ(gQueries, 2) << "the pressed look, the normal one";
  // Enter on the focus button fires at once, without the pressed look.
  screen.SetFocus(button);
  Key(true, '\r');
  Key(false, '\r');
  Deliver(screen, 3);
  // Enter goes through Activate, which calls Fire without KeyDown's loop, so the fire count rises
  // and the draw count does not.
  EXPECT_EQ(gFires, 2);
  EXPECT_EQ(gQueries, 2);
}

TEST_F(GraphicButtons, ADisabledButtonIsCopiedToTheDisplayTwice) {
  struct Case {
    bool enabled;
    uint32_t copies;
  };
  for (const Case c : {Case{true, 1}, Case{false, 2}}) {
    button->Enable(c.enabled ? 1 : 0, 0);
    // Reset after Enable, so that only the draws made by the Draw call below are counted.
    gQueries = 0;
    const uint32_t before = os::presentcount();
    button->Draw(1);
    EXPECT_EQ(os::presentcount() - before, c.copies) << c.enabled;
    EXPECT_EQ(gQueries, int(c.copies)) << c.enabled;
    EXPECT_EQ(FramePixel(110, 110), kFace) << "the pressed look leaves the pixels";
  }
}

TEST_F(GraphicButtons, APressEndsWhenTheProgramIsAskedToQuit) {
  struct Case {
    const char* how;
    std::function<void()> ask;
  } cases[] = {
      {"the display window is closed",
       [] {
         SDL_Event e{};
         e.type = SDL_WINDOWEVENT;
         e.window.event = SDL_WINDOWEVENT_CLOSE;
         Push(e);
       }},
      {"the exit is requested", [] { gQuitRequested = 1; }},
  };
  for (const Case& c : cases) {
    gQueries = 0;
    PressOn();
    {
      // The player does not release the button, so the quit request is the only way out of the
      // loop.
      Player player([&c] {
        ASSERT_TRUE(Queries(1));
        c.ask();
      });
      Deliver(screen, 2);
    }
    EXPECT_EQ(gFires, 0) << c.how;
    EXPECT_EQ(gQueries, 2) << c.how << ": the normal look again";
    // Let go, and clear the request for the next case.
    Button(false, 110, 110);
    WaitFor([] { return !os::getasynckeystate(os::VK_LBUTTON); });
    // The pause lets late messages arrive before the queue is emptied; one left over would be
    // counted among the two that the next case delivers.
    os::sleepms(20);
    os::Msg m;
    while (os::peekmessage(&m, gMainWindow, 0, 0, os::PM_REMOVE)) {
    }
    gQuitRequested = 0;
  }
}

}  // namespace

/*
 * These tests drive real buttons on a live screen and check when they fire, what they hit and what
 * Erase leaves in the buffers. Add puts a button on the fixture's screen with Record as its
 * callback; Click and Type then make the input and have Deliver dispatch it. Record logs the
 * button and whether the dispatch was still running, which is how a fire on the input's own stack
 * is told from a deferred one. SetUp clears that log, as it is global and would otherwise carry
 * over between tests.
 */
#include "app/ui/golf_button.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/ui/generic_control.h"
#include "app/ui/live_screen_testing.h"

namespace {

struct Fired {
  std::vector<GolfButton*> buttons;
  int insideDispatch = 0;  // fires that ran while the screen was dispatching
};
Fired gFired;
// True only around the Deliver calls, so a fire counted in insideDispatch ran before Deliver
// returned.
bool gDispatching = false;

void Record(GolfButton* b) {
  gFired.buttons.push_back(b);
  if (gDispatching) ++gFired.insideDispatch;
}

class GolfButtons : public uitest::LiveScreenTest {
 protected:
  void SetUp() override {
    LiveScreenTest::SetUp();
    gFired = Fired{};
  }
  GolfButton* Add(const Rect& r, int16_t hotKey, uint32_t flags = CONTROL_ENABLED | CONTROL_VISIBLE) {
    auto* b = new GolfButton(flags, 7, CONTROL_KIND_BUTTON, hotKey, nullptr);
    b->SetRect(r);
    b->SetClickHandler(Record);
    EXPECT_EQ(screen.AddControl(b), ERR_NONE);
    return b;
  }
  // A click at (x, y) as the player makes it.
  void Click(int x, int y) {
    Move(x, y);
    Button(true, x, y);
    Button(false, x, y);
    gDispatching = true;
    // Three messages: the move, the press and the release.
    Deliver(screen, 3);
    gDispatching = false;
  }
  void Type(char c) {
    Key(true, c);
    Key(false, c);
    gDispatching = true;
    // Two key calls make three messages, since the key-down also brings a typed character.
    Deliver(screen, 3);
    gDispatching = false;
  }
  Screen screen;
};

TEST_F(GolfButtons, PressAndReleaseEachFireOnTheInputsOwnStackWithoutADeferredClick) {
  GolfButton* b = Add({100, 100, 140, 120}, 0);
  Click(110, 105);
  ASSERT_EQ(gFired.buttons.size(), 2u) << "once for the press, once for the release";
  EXPECT_EQ(gFired.buttons[0], b);
  EXPECT_EQ(gFired.insideDispatch, 2);
  EXPECT_EQ(b->GetClickPoint().x, 10);
  EXPECT_EQ(b->GetClickPoint().y, 5);
  os::Msg m;
  // PM_NOREMOVE only looks at the queue; finding nothing proves that neither fire posted a
  // deferred click.
  EXPECT_FALSE(os::peekmessage(&m, gMainWindow, WM_DEFERRED_CLICK, WM_DEFERRED_CLICK, os::PM_NOREMOVE));
  // Without a callback a hit is still taken.
  b->SetClickHandler(nullptr);
  EXPECT_TRUE(b->MouseDown(110, 105, 0));
  EXPECT_TRUE(b->MouseUp(110, 105, 0));
  EXPECT_EQ(b->Query(5), 0);
  b->queryCallback = [](GolfButton*, int32_t arg) { return arg * 2; };
  EXPECT_EQ(b->Query(21), 42);
  // Enter on the focus control activates it.
  b->SetClickHandler(Record);
  screen.SetFocus(b);
  Type('\r');
  // Two fires from the click and one from Enter; the direct calls made without a handler added
  // none.
  EXPECT_EQ(gFired.buttons.size(), 3u);
}

TEST_F(GolfButtons, HiddenControlsAreNeverHitAndDisabledOnesAreNotEvenTried) {
  // Each button lacks one flag: the first is enabled but not visible, the second visible but not
  // enabled.
  GolfButton* hidden = Add({100, 100, 140, 120}, 'h', CONTROL_ENABLED);
  GolfButton* disabled = Add({100, 100, 140, 120}, 'd', CONTROL_VISIBLE);
  EXPECT_FALSE(hidden->HitTest(110, 110, 0)) << "inside, but hidden";
  // A hit inside the rectangle never records a negative offset, so -5 surviving shows that HitTest
  // was not reached.
  disabled->clickOffsetX = -5;
  disabled->matchedHotKey = 9;
  EXPECT_FALSE(disabled->MouseDown(110, 110, 0));
  EXPECT_FALSE(disabled->MouseUp(110, 110, 0));
  EXPECT_FALSE(disabled->KeyDown('d'));
  EXPECT_EQ(disabled->clickOffsetX, -5) << "not hit-tested";
  EXPECT_EQ(disabled->matchedHotKey, 0) << "the press cleared the match and nothing matched since";
  EXPECT_TRUE(disabled->HitTest(110, 110, 0)) << "a visible control is hit all the same";
  // A click and both hot keys pass them by, to the control behind.
  GolfButton* behind = Add({100, 100, 140, 120}, 'h');
  Click(110, 110);
  Type('h');
  Type('d');
  // The click gives two fires, press and release, and 'h' gives the third. 'd' belongs to the
  // disabled button alone, so it fires nothing.
  EXPECT_EQ(gFired.buttons, (std::vector<GolfButton*>{behind, behind, behind}));
}

TEST_F(GolfButtons, TheRightAndBottomEdgesAreOutside) {
  GolfButton* b = Add({100, 100, 140, 120}, 0);
  struct Case {
    int x, y;
    bool hit;
  } cases[] = {{100, 100, true}, {139, 119, true}, {140, 110, false}, {110, 120, false}, {99, 110, false},
               {110, 99, false}};
  for (const Case& c : cases) EXPECT_EQ(b->HitTest(c.x, c.y, 0), c.hit) << c.x << "," << c.y;
  // Each click is outside by one edge only: x 140 is the right edge with y still inside, y 120 the
  // bottom edge with x still inside.
  Click(140, 119);
  Click(139, 120);
  EXPECT_TRUE(gFired.buttons.empty());
}

TEST_F(GolfButtons, HotKeysMatchLettersInEitherCaseAndCountFromOne) {
  // One letter is stored in lower case and one in upper case, so the match is tried in both
  // directions.
  GolfButton* b = Add({0, 0, 10, 10}, 'c');
  b->hotKeys[1] = 0x1B;
  b->hotKeys[2] = 'X';
  struct Case {
    int16_t key;
    bool match;
    int16_t index;
  } cases[] = {{'c', true, 1}, {'C', true, 1}, {0x1B, true, 2}, {'x', true, 3}, {'X', true, 3},
               {0x3B, false, 0}, {'c' + 0x100, false, 0}, {'d', false, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(b->MatchKey(c.key), c.match) << c.key;
    EXPECT_EQ(b->matchedHotKey, c.index) << c.key;
  }
  EXPECT_TRUE(b->MatchKey('x'));
  b->MouseDown(500, 500, 0);
  EXPECT_EQ(b->matchedHotKey, 0) << "a press clears the match";
  // The list ends at the first 0: a first hot key of 0 matches nothing.
  b->hotKeys[0] = 0;
  EXPECT_FALSE(b->MatchKey(0x1B));
  EXPECT_FALSE(b->MatchKey('x'));
  // Typed through the window thread, in upper case.
  b->hotKeys[0] = 'c';
  Type('C');
  EXPECT_EQ(gFired.buttons.size(), 1u);
  EXPECT_EQ(gFired.insideDispatch, 1);
}

TEST_F(GolfButtons, ACallbackMayDeleteTheScreenThatHoldsTheButton) {
  // Static because the callback is a plain function pointer: its lambda cannot capture a local
  // variable.
  static Screen* doomed = nullptr;
  doomed = new Screen;
  auto* b = new GolfButton(CONTROL_ENABLED | CONTROL_VISIBLE, 1, CONTROL_KIND_BUTTON, 'q', nullptr);
  b->SetRect({10, 10, 20, 20});
  b->SetClickHandler([](GolfButton*) {
    delete doomed;
    doomed = nullptr;
  });
  ASSERT_EQ(doomed->AddControl(b), ERR_NONE);
  // The key runs through the screen into the button, whose callback deletes that screen, and the
  // calls must still return true without touching either object again.
  EXPECT_TRUE(doomed->KeyDown('q'));
  EXPECT_EQ(doomed, nullptr);
}

TEST_F(GolfButtons, EraseReachesTheDisplayAtTheNextFlushOrAtOnce) {
  const Rect r{100, 100, 140, 120};
  GolfButton* b = Add(r, 0);
  // A different colour in each buffer shows which one a pixel on the display came from.
  Fill(Drawn(), {0, 0, kWidth, kHeight}, 0x1111);
  Fill(EraseBuffer(), {0, 0, kWidth, kHeight}, 0x2222);
  Show();
  ASSERT_EQ(FramePixel(120, 110), 0x1111);

  b->Erase(0);
  EXPECT_EQ(Pixel(Drawn(), 100, 100), 0x2222);
  EXPECT_EQ(Pixel(Drawn(), 139, 119), 0x2222);
  EXPECT_EQ(Pixel(Drawn(), 140, 110), 0x1111) << "the right edge is not the control's";
  EXPECT_EQ(FramePixel(120, 110), 0x1111) << "not on the display yet";
  EXPECT_TRUE(IsScreenDirty());
  FlushScreen();
  EXPECT_EQ(FramePixel(120, 110), 0x2222);
  EXPECT_EQ(FramePixel(100, 100), 0x2222);

  // A third colour, in the control's rectangle alone, tells this immediate copy from the one the
  // flush made.
  Fill(EraseBuffer(), r, 0x3333);
  b->Erase(1);
  EXPECT_FALSE(IsScreenDirty());
  const std::vector<uint16_t> frame = Frame();
  EXPECT_EQ(frame[size_t(110) * kWidth + 120], 0x3333) << "at once";
  EXPECT_EQ(frame[size_t(119) * kWidth + 139], 0x3333);
  EXPECT_EQ(frame[size_t(110) * kWidth + 140], 0x1111);
}

}  // namespace

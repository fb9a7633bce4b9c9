/*
 * Exercises the screen base class and the control base rules through fake controls that write each
 * call they get into one shared log. A test arranges controls on a screen, sends it a press, key,
 * idle pass or draw, and compares the log and the focus with what it expects, so the order of
 * calls is checked as well as their results. The fixture empties the log and the deletion count
 * before each test and holds a screen that owns whatever is added to it. Hover tests place the
 * pointer first and then run an idle pass, since that pass is what looks at the pointer.
 */
#include "app/ui/screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ui/control.h"
#include "app/ui/ui_testing.h"
#include "os/input.h"
#include "os/message.h"
#include "os/vmem.h"

namespace {

using uitest::UiTest;

// Shared by all probes, so entries of different controls stand in the order the screen called
// them. Tests clear it midway to drop the entries of their own setup.
std::vector<std::string> gLog;
int gDeleted = 0;

// A plain control that hits its rectangle and logs what the screen asks of it.
class Probe : public Control {
 public:
  // Enabled and visible by default, so a probe counts as active until a test changes its flags.
  Probe(const char* name, Rect r, uint16_t id = 0, uint16_t kind = CONTROL_KIND_BUTTON,
        uint32_t flags = CONTROL_ENABLED | CONTROL_VISIBLE)
      : Control(flags, id, kind, 0, nullptr), name_(name) {
    rect = r;
  }
  // Counts destructions, which is how the ownership tests see who deleted what.
  ~Probe() override { ++gDeleted; }
  // Logs before it looks at the point, so a control that was asked and refused still shows in the
  // log.
  bool MouseDown(int32_t x, int32_t y, uint8_t) override {
    Log("down");
    return takeMouse && PointInRect(&rect, Point{x, y});
  }
  bool MouseUp(int32_t x, int32_t y, uint8_t) override {
    Log("up");
    return takeMouse && PointInRect(&rect, Point{x, y});
  }
  // With takeKey at its default of -1 the probe is asked and logged but takes no key until a test
  // names one.
  bool KeyDown(int16_t key) override {
    Log("key" + std::to_string(key));
    return key == takeKey;
  }
  bool KeyUp(int16_t key) override {
    Log("keyup" + std::to_string(key));
    return key == takeKey;
  }
  // Needs only visibility, not the enabled flag, and logs nothing, so hover checks leave no trace
  // in the expected logs.
  bool HitTest(int32_t x, int32_t y, uint8_t) override { return Visible() && PointInRect(&rect, Point{x, y}); }
  bool Idle() override {
    Log("idle");
    return idleResult;
  }
  void Activate(int16_t key) override { Log("activate" + std::to_string(key)); }
  void Draw(int32_t) override { Log("draw"); }
  // Records the visible bit as it stands during the call, which tells whether the control was
  // erased before or after the bit was cleared.
  void Erase(int32_t) override { Log(Visible() ? "erase-visible" : "erase-hidden"); }
  void HighlightChanged() override { Log("highlight"); }
  uint32_t AcceptsFocus() override { return acceptsFocus; }

  void Log(const std::string& what) { gLog.push_back(name_ + ":" + what); }
  bool takeMouse = true;
  int16_t takeKey = -1;
  bool idleResult = true;
  uint32_t acceptsFocus = 0;

 private:
  std::string name_;
};

// A composite whose leaves are its two children (kept by it).
class Pair : public Control {
 public:
  // Its id 90 and kind 12 are given so that a test can look for the composite itself and not find
  // it.
  Pair(Probe* a, Probe* b) : Control(CONTROL_ENABLED | CONTROL_VISIBLE, 90, 12, 0, nullptr), a_(a), b_(b) {}
  // The screen deletes only the pair, so the pair must delete both leaves. They must not be added
  // to the screen as well, or they would be deleted twice.
  ~Pair() override {
    delete a_;
    delete b_;
  }
  // The walk's position lives in at_: forward it gives a, b, null and backward b, a, null.
  // FirstLeaf or LastLeaf has to come first to set it.
  Control* FirstLeaf() override { return at_ = a_; }
  Control* NextLeaf() override { return at_ == a_ ? (at_ = b_) : nullptr; }
  Control* LastLeaf() override { return at_ = b_; }
  Control* PrevLeaf() override { return at_ == b_ ? (at_ = a_) : nullptr; }

 private:
  Probe* a_;
  Probe* b_;
  Control* at_ = nullptr;
};

class ScreenTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    gLog.clear();
    gDeleted = 0;
  }
  // The screen owns the probe from here on. The returned pointer is for the test to inspect and
  // must not be deleted by it.
  Probe* Add(const char* name, Rect r, uint16_t id = 0, uint16_t kind = CONTROL_KIND_BUTTON) {
    auto* p = new Probe(name, r, id, kind);
    EXPECT_EQ(screen.AddControl(p), ERR_NONE);
    return p;
  }
  // No test opens it first: AddControl also works on a screen that has no list yet. It is
  // destroyed with the fixture, after the test body, so its deletions don't disturb counts checked
  // there.
  Screen screen;
};

// Show, Enable and highlight rules of the base class.

TEST_F(ScreenTest, ShowWithRedrawErasesWhileStillVisibleThenClearsVisibleAndHighlight) {
  // Lives on the stack and so must never be added to a screen, which would delete it.
  Probe p("p", {0, 0, 10, 10});
  p.flags |= CONTROL_HIGHLIGHTED;
  p.Show(0, 1);
  // The highlight bit goes too, but without a "p:highlight" entry: hiding clears it directly and
  // doesn't call HighlightChanged.
  EXPECT_EQ(gLog, (std::vector<std::string>{"p:erase-visible"}));
  EXPECT_FALSE(p.Visible());
  EXPECT_FALSE(p.Highlighted());
  gLog.clear();
  p.Show(1, 1);
  EXPECT_EQ(gLog, (std::vector<std::string>{"p:draw"}));
  EXPECT_TRUE(p.Visible());
}

TEST_F(ScreenTest, ShowWithoutRedrawTouchesOnlyTheVisibleBit) {
  Probe p("p", {0, 0, 10, 10});
  p.flags |= CONTROL_HIGHLIGHTED;
  p.Show(0, 0);
  EXPECT_TRUE(gLog.empty());
  EXPECT_FALSE(p.Visible());
  // Unlike hiding with redraw, a quiet hide leaves the highlight in place.
  EXPECT_TRUE(p.Highlighted());
  p.Show(1, 0);
  EXPECT_TRUE(p.Visible());
  EXPECT_TRUE(gLog.empty());
}

TEST_F(ScreenTest, DisableDropsTheHighlightQuietlyAndDrawsWithoutErasing) {
  Probe p("p", {0, 0, 10, 10});
  p.flags |= CONTROL_HIGHLIGHTED;
  p.Enable(0, 1);
  EXPECT_EQ(p.flags & (CONTROL_ENABLED | CONTROL_HIGHLIGHTED), 0u);
  // One draw and no erase: a disabled control stays on the screen and is only drawn anew. The lost
  // highlight isn't reported either.
  EXPECT_EQ(gLog, (std::vector<std::string>{"p:draw"}));
  gLog.clear();
  p.ShowEnable(1, 0);
  EXPECT_TRUE(p.IsActive());
  EXPECT_TRUE(gLog.empty());
}

TEST_F(ScreenTest, SetHighlightCallsHighlightChangedOnlyOnAChange) {
  Probe p("p", {0, 0, 10, 10});
  p.SetHighlight(1);
  p.SetHighlight(1);
  p.SetHighlight(0);
  p.SetHighlight(0);
  // Four calls but two changes, 0 to 1 and 1 to 0, hence two entries.
  EXPECT_EQ(gLog, (std::vector<std::string>{"p:highlight", "p:highlight"}));
}

TEST_F(ScreenTest, APlainControlIsOneLeafAndGetRectPtrIsItsRect) {
  Probe p("p", {1, 2, 3, 4});
  EXPECT_EQ(p.FirstLeaf(), &p);
  EXPECT_EQ(p.NextLeaf(), nullptr);
  EXPECT_EQ(p.LastLeaf(), &p);
  EXPECT_EQ(p.PrevLeaf(), nullptr);
  EXPECT_EQ(*p.GetRectPtr(), (Rect{1, 2, 3, 4}));
  p.SetNoArrowStop(1);
  p.SetFlag40(1);
  // SetNoArrowStop governs 0x20 and SetFlag40 governs 0x40, together 0x60. Clearing the first must
  // leave 0x40 alone.
  EXPECT_EQ(p.flags & 0x60u, 0x60u);
  p.SetNoArrowStop(0);
  EXPECT_EQ(p.flags & 0x60u, 0x40u);
}

// The list.

TEST_F(ScreenTest, AnUnopenedScreenDoesNothing) {
  EXPECT_FALSE(screen.MouseDown(1, 1, MOUSE_PRESS));
  EXPECT_FALSE(screen.MouseUp(1, 1, 0));
  // Some key other than Tab, because Tab counts as handled by navigation even where no control can
  // take the focus.
  EXPECT_FALSE(screen.KeyDown(KEY_TAB - 1));
  EXPECT_FALSE(screen.KeyUp('a'));
  // True means that no control ended the pass, which holds when there are none.
  EXPECT_TRUE(screen.Idle());
  EXPECT_EQ(screen.FindControl(0, 0), nullptr);
  screen.Draw(0);
  screen.MoveFocus(KEY_TAB);
  EXPECT_EQ(screen.focus, nullptr);
}

TEST_F(ScreenTest, DeletingTheScreenDeletesItsControlsButNotRemovedOnes) {
  Probe* removed;
  {
    Screen s;
    for (int i = 0; i < 30; ++i) ASSERT_EQ(s.AddControl(new Probe("c", {0, 0, 1, 1})), ERR_NONE);  // grows past 20
    removed = new Probe("r", {0, 0, 1, 1});
    ASSERT_EQ(s.AddControl(removed), ERR_NONE);
    s.SetFocus(removed);
    EXPECT_EQ(s.RemoveControl(removed), removed);
    // Removal must drop the focus as well, or the screen would keep a pointer to a control it no
    // longer owns.
    EXPECT_EQ(s.focus, nullptr);
    EXPECT_EQ(s.RemoveControl(removed), nullptr);
    EXPECT_EQ(s.ControlCount(), 30u);
  }
  // Read after the inner scope has destroyed the screen: 31 were added, one was taken out, 30 were
  // deleted.
  EXPECT_EQ(gDeleted, 30);
  delete removed;
}

TEST_F(ScreenTest, AListThatCannotBeMadeOrGrownLeavesTheControlWithTheCaller) {
  // On the heap, so that the test chooses when the screen and its controls go and can count
  // afterwards.
  auto* s = new Screen;
  os::setvmemlimit(4096);
  EXPECT_EQ(s->Open(1000000), ERR_MEMORY_FULL);
  os::setvmemlimit(0);
  // The failed Open leaves no handle behind, so the first add below can still make a list.
  EXPECT_EQ(s->controls, 0);
  for (int i = 0; i < 20; ++i) ASSERT_EQ(s->AddControl(new Probe("c", {0, 0, 1, 1})), ERR_NONE);
  // Enough appends to need more than the limit allows.
  Probe* refused = nullptr;
  os::setvmemlimit(4096);
  ErrorCode err = ERR_NONE;
  // The bound ends the loop even if the limit is never hit; the checks after it would then fail.
  for (int i = 0; i < 2000 && err == ERR_NONE; ++i) {
    auto* p = new Probe("x", {0, 0, 1, 1});
    err = s->AddControl(p);
    if (err) refused = p;
  }
  os::setvmemlimit(0);
  EXPECT_EQ(err, ERR_MEMORY_FULL);
  ASSERT_NE(refused, nullptr);
  // If a refused control were left in the list, the screen would delete it and the delete at the
  // end of the test would be a second one.
  EXPECT_EQ(s->RemoveControl(refused), nullptr);  // not in the list
  // Taken before the screen goes. It includes the appends that succeeded under the limit as well
  // as the first 20.
  const uint32_t kept = s->ControlCount();
  delete s;
  EXPECT_EQ(gDeleted, static_cast<int>(kept));
  delete refused;
}

TEST_F(ScreenTest, FindControlReachesTheLeavesOfAComposite) {
  Add("a", {0, 0, 10, 10}, 1, 3);
  // Both leaves have id 7 and differ only in kind, so a lookup has to match the two together.
  auto* x = new Probe("x", {20, 0, 30, 10}, 7, 3);
  auto* y = new Probe("y", {40, 0, 50, 10}, 7, 4);
  ASSERT_EQ(screen.AddControl(new Pair(x, y)), ERR_NONE);
  EXPECT_EQ(screen.FindControl(7, 4), y);
  EXPECT_EQ(screen.FindControl(7, 3), x);
  EXPECT_EQ(screen.FindControl(90, 12), nullptr);  // the composite itself is no leaf
  // Uses the same id and kind pair, so only y is drawn, not its sibling or the whole composite.
  screen.DrawControl(7, 4, 0);
  EXPECT_EQ(gLog, (std::vector<std::string>{"y:draw"}));
}

TEST_F(ScreenTest, DrawAndEraseGoThroughTopLevelEntriesInOrderOrReversed) {
  Add("a", {0, 0, 1, 1});
  Add("b", {0, 0, 1, 1});
  screen.Draw(0);
  // Switched between the two calls, so the log shows one pass forward and one backward.
  screen.reverseOrder = 1;
  screen.Erase(0);
  EXPECT_EQ(gLog, (std::vector<std::string>{"a:draw", "b:draw", "b:erase-visible", "a:erase-visible"}));
}

// Mouse dispatch.

TEST_F(ScreenTest, APressOnOverlappingControlsGoesToTheFirstAdded) {
  // The two overlap from 10 to 20 on both axes, so a press at 15,15 lies in both and order alone
  // decides.
  Add("first", {0, 0, 20, 20});
  Add("second", {10, 10, 30, 30});
  // The pointer was seen there, so the press brings no hover of its own.
  SetSeenMousePosition(Point{15, 15});
  EXPECT_TRUE(screen.MouseDown(15, 15, MOUSE_PRESS));
  EXPECT_EQ(gLog, (std::vector<std::string>{"first:down"}));
  EXPECT_EQ(screen.mouseDownX, 15);
  EXPECT_EQ(screen.mouseDownY, 15);
  gLog.clear();
  EXPECT_TRUE(screen.MouseUp(25, 25, 0));
  // 25,25 is outside first, which is asked and refuses, so the walk goes on to second. The release
  // isn't tied to the control that took the press.
  EXPECT_EQ(gLog, (std::vector<std::string>{"first:up", "second:up"}));
}

// A control whose press handler looks another control up on its screen.
class LookingUp : public Probe {
 public:
  LookingUp(Screen* s, Rect r) : Probe("look", r), screen_(s) {}
  bool MouseDown(int32_t x, int32_t y, uint8_t b) override {
    // Matches nothing, so the lookup runs through the whole list while the press walk is still in
    // the middle of it.
    screen_->FindControl(99, 99);
    // Refuses whatever the base answers, so that the press walk has to continue after the nested
    // lookup.
    return Probe::MouseDown(x, y, b) && false;
  }

 private:
  Screen* screen_;
};

TEST_F(ScreenTest, ALookupFromAHandlerDoesNotDerailThePressWalk) {
  Add("a", {50, 50, 60, 60});
  ASSERT_EQ(screen.AddControl(new LookingUp(&screen, {0, 0, 20, 20})), ERR_NONE);
  Add("b", {0, 0, 20, 20});
  Add("c", {0, 0, 20, 20});
  SetSeenMousePosition(Point{5, 5});
  EXPECT_TRUE(screen.MouseDown(5, 5, MOUSE_PRESS));
  // a is asked and misses, look refuses, b takes it and c is never asked. A walk that shared its
  // position with the lookup would lose its place after look.
  EXPECT_EQ(gLog, (std::vector<std::string>{"a:down", "look:down", "b:down"}));
}

TEST_F(ScreenTest, CaptureRefusesMouseAndNavigationButKeysStillReachTheControls) {
  Probe* a = Add("a", {0, 0, 20, 20});
  a->takeKey = 'x';
  screen.SetFocus(a);
  screen.SetCapture(1);
  EXPECT_EQ(screen.focus, nullptr);  // capture drops the focus
  // The focus can still be set in code during a capture; the rest of the test needs one.
  screen.SetFocus(a);
  EXPECT_FALSE(screen.MouseDown(5, 5, MOUSE_PRESS));
  EXPECT_FALSE(screen.MouseUp(5, 5, 0));
  EXPECT_FALSE(screen.KeyDown(KEY_TAB));
  // The refusals come before any control is asked, not from the controls.
  EXPECT_TRUE(gLog.empty());
  EXPECT_TRUE(screen.KeyDown('x'));
  EXPECT_TRUE(screen.KeyUp('x'));
  gLog.clear();
  // The idle tick serves the focus control only, and no hover happens.
  Add("b", {30, 0, 40, 10});
  // The pointer now rests on b, so an idle pass that tracked hover would move the focus there.
  MovePointer(35, 5);
  EXPECT_TRUE(screen.Idle());
  EXPECT_EQ(gLog, (std::vector<std::string>{"a:idle"}));
  EXPECT_EQ(screen.focus, a);
  // With inputWhileCaptured the press goes through.
  screen.inputWhileCaptured = 1;
  EXPECT_TRUE(screen.MouseDown(5, 5, MOUSE_PRESS));
  screen.inputWhileCaptured = 0;
  screen.ReleaseCapture();
  EXPECT_TRUE(screen.MouseDown(5, 5, MOUSE_PRESS));
}

// Keys.

TEST_F(ScreenTest, EnterActivatesTheFocusOrGoesNowhereWithoutOne) {
  Probe* a = Add("a", {0, 0, 10, 10});
  a->takeKey = KEY_ENTER;
  // The control would take Enter, but isn't asked: with key navigation on, Enter belongs to the
  // focus alone.
  EXPECT_FALSE(screen.KeyDown(KEY_ENTER));
  EXPECT_TRUE(gLog.empty());
  screen.SetFocus(a);
  EXPECT_TRUE(screen.KeyDown(KEY_ENTER));
  // The focus gets Activate with the key, 13, and not KeyDown.
  EXPECT_EQ(gLog, (std::vector<std::string>{"a:activate13"}));
  // Without key navigation Enter is offered to the controls in order.
  gLog.clear();
  screen.keyNav = 0;
  Add("b", {0, 0, 10, 10});
  screen.SetFocus(nullptr);
  EXPECT_TRUE(screen.KeyDown(KEY_ENTER));
  // b isn't asked, because a, the first in order, took the key.
  EXPECT_EQ(gLog, (std::vector<std::string>{"a:key13"}));
}

TEST_F(ScreenTest, EnterOnATextEntryFocusGoesToItsKeyDown) {
  Probe* e = Add("e", {0, 0, 10, 10}, 0, CONTROL_KIND_TEXT_ENTRY);
  screen.SetFocus(e);
  EXPECT_FALSE(screen.KeyDown(KEY_ENTER));
  e->takeKey = KEY_ENTER;
  EXPECT_TRUE(screen.KeyDown(KEY_ENTER));
  // One entry for each press: after the field refuses the first, it isn't offered the key again,
  // and Activate is never called.
  EXPECT_EQ(gLog, (std::vector<std::string>{"e:key13", "e:key13"}));
}

TEST_F(ScreenTest, ACaptureKindFocusGetsEveryKeyButTabFirst) {
  Probe* a = Add("a", {0, 0, 10, 10});
  Probe* g = Add("g", {20, 0, 30, 10}, 0, CONTROL_KIND_CAPTURE);
  g->takeKey = KEY_DOWN;
  // Set by hand because SetFocus doesn't light the control. Without it, leaving g would be no
  // change and would log nothing.
  g->flags |= CONTROL_HIGHLIGHTED;
  screen.SetFocus(g);
  EXPECT_TRUE(screen.KeyDown(KEY_DOWN));  // taken before navigation
  EXPECT_EQ(screen.focus, g);
  EXPECT_EQ(gLog, (std::vector<std::string>{"g:key296"}));
  gLog.clear();
  EXPECT_TRUE(screen.KeyDown(KEY_TAB));  // Tab navigates
  EXPECT_EQ(screen.focus, a);
  // The old focus loses its highlight before the new one gains it. Tab from g, the last control,
  // wraps to a.
  EXPECT_EQ(gLog, (std::vector<std::string>{"g:highlight", "a:highlight"}));
}

bool gHandlerSaw = false;
bool F1Handler(Screen*, Control* focus, int16_t key) {
  // Also checks what the handler was passed, so it reads true only for F1 with a focus control.
  gHandlerSaw = focus != nullptr && key == KEY_F1;
  return true;
}

TEST_F(ScreenTest, F1ReachesTheKeyHandlerOnlyWhenNoControlTookIt) {
  Probe* a = Add("a", {0, 0, 10, 10});
  EXPECT_FALSE(screen.KeyDown(KEY_F1));  // no handler
  screen.SetKeyHandler(F1Handler);
  screen.SetFocus(a);
  gHandlerSaw = false;
  EXPECT_TRUE(screen.KeyDown(KEY_F1));
  EXPECT_TRUE(gHandlerSaw);
  a->takeKey = KEY_F1;
  gHandlerSaw = false;
  EXPECT_TRUE(screen.KeyDown(KEY_F1));
  // The control took the key, so the handler must not have been called, although KeyDown again
  // answered true.
  EXPECT_FALSE(gHandlerSaw);
  // Other keys nobody takes never reach it.
  EXPECT_FALSE(screen.KeyDown('q'));
  EXPECT_FALSE(gHandlerSaw);
}

// The focus walk.

class FocusWalk : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // Four neighbours, each 10 wide: x of 5 lies in a, 15 in b and 35 in d, which the hover tests
    // rely on.
    a = Add("a", {0, 0, 10, 10});
    b = Add("b", {10, 0, 20, 10});
    c = Add("c", {20, 0, 30, 10});
    d = Add("d", {30, 0, 40, 10});
  }
  Probe *a, *b, *c, *d;
};

TEST_F(FocusWalk, TabAndArrowsWalkAndWrap) {
  struct Step {
    int16_t key;
    Probe* expect;
  };
  // Starts without a focus, so the first Tab lands on a. Tab from d wraps forward to a, and Up
  // from a wraps back to d.
  const Step steps[] = {{KEY_TAB, a}, {KEY_TAB, b}, {KEY_DOWN, c}, {KEY_DOWN, d},
                        {KEY_TAB, a}, {KEY_UP, d},  {KEY_UP, c}};
  for (const Step& s : steps) {
    EXPECT_TRUE(screen.KeyDown(s.key));
    EXPECT_EQ(screen.focus, s.expect) << s.key;
  }
  EXPECT_TRUE(c->Highlighted());
  EXPECT_FALSE(a->Highlighted() || b->Highlighted() || d->Highlighted());
}

// Shift+Tab comes as the same Tab character; the held Shift turns the walk
// back, wrapping at both ends, and a released Shift turns it forward again.
TEST_F(FocusWalk, ShiftTabWalksBackwardsAndWrapsAtBothEnds) {
  struct Step {
    bool shift;
    Probe* expect;
  };
  // From no focus, back gives d, then c; forward gives d and wraps to a; back wraps to d; forward
  // wraps to a, then b; back gives a.
  const Step steps[] = {{true, d},  {true, c},  {false, d}, {false, a},
                        {true, d},  {false, a}, {false, b}, {true, a}};
  for (const Step& s : steps) {
    os::setkeyheld(os::VK_SHIFT, s.shift);
    EXPECT_TRUE(screen.KeyDown(KEY_TAB));
    EXPECT_EQ(screen.focus, s.expect) << "shift " << s.shift;
  }
  // The held key is state of the os layer, not of the screen, so the test lets it go itself.
  os::setkeyheld(os::VK_SHIFT, false);
  EXPECT_TRUE(a->Highlighted());
  EXPECT_FALSE(b->Highlighted() || c->Highlighted() || d->Highlighted());
}

TEST_F(FocusWalk, ShiftTabStillStopsOnNoArrowStopControls) {
  b->SetNoArrowStop(1);
  screen.SetFocus(c);
  os::setkeyheld(os::VK_SHIFT, true);
  screen.KeyDown(KEY_TAB);
  EXPECT_EQ(screen.focus, b);
  // Shift does not turn the arrows round.
  screen.KeyDown(KEY_DOWN);
  EXPECT_EQ(screen.focus, c);
  os::setkeyheld(os::VK_SHIFT, false);
}

TEST_F(FocusWalk, UpWithoutFocusTakesTheLastQualifyingLeaf) {
  // The backward walk starts at d and must pass over it to reach c.
  d->Enable(0, 0);
  EXPECT_TRUE(screen.KeyDown(KEY_UP));
  EXPECT_EQ(screen.focus, c);
}

TEST_F(FocusWalk, ArrowsSkipNoArrowStopControlsTabDoesNot) {
  b->SetNoArrowStop(1);
  screen.SetFocus(a);
  screen.KeyDown(KEY_DOWN);
  // Down from a passes b, and Up from c passes it again, while Tab stops there.
  EXPECT_EQ(screen.focus, c);
  screen.KeyDown(KEY_UP);
  EXPECT_EQ(screen.focus, a);
  screen.KeyDown(KEY_TAB);
  EXPECT_EQ(screen.focus, b);
}

TEST_F(FocusWalk, LeftAndRightMoveOnlyWhenSwitchedOn) {
  screen.SetFocus(a);
  gLog.clear();
  EXPECT_FALSE(screen.KeyDown(KEY_RIGHT));  // offered to the controls instead
  EXPECT_EQ(screen.focus, a);
  // Each of the four controls is asked exactly once; the focus control isn't asked a second time.
  EXPECT_EQ(gLog.size(), 4u);
  screen.leftRightNav = 1;
  EXPECT_TRUE(screen.KeyDown(KEY_RIGHT));
  EXPECT_EQ(screen.focus, b);
  EXPECT_TRUE(screen.KeyDown(KEY_LEFT));
  EXPECT_EQ(screen.focus, a);
}

TEST_F(FocusWalk, ASingleQualifyingLeafKeepsTheFocusAndNothingQualifyingChangesNothing) {
  // Both ways of dropping out are used, disabled and hidden, so that a is the one leaf left.
  b->Enable(0, 0);
  c->Show(0, 0);
  d->Enable(0, 0);
  screen.SetFocus(a);
  a->flags |= CONTROL_HIGHLIGHTED;
  gLog.clear();
  EXPECT_TRUE(screen.KeyDown(KEY_TAB));
  EXPECT_EQ(screen.focus, a);
  EXPECT_TRUE(gLog.empty());  // not un-highlighted and highlighted again
  a->Enable(0, 0);
  screen.SetFocus(nullptr);
  // The key still counts as handled though the focus has nowhere to go, so it isn't offered to the
  // controls.
  EXPECT_TRUE(screen.KeyDown(KEY_TAB));
  EXPECT_EQ(screen.focus, nullptr);
}

TEST_F(FocusWalk, TextEntryFieldsAreStopsOnlyWhileTheyAcceptFocus) {
  Probe* e = Add("e", {40, 0, 50, 10}, 0, CONTROL_KIND_TEXT_ENTRY);
  screen.SetFocus(d);
  screen.KeyDown(KEY_TAB);
  // e stands last, after d, and is passed over, so the walk wraps to a.
  EXPECT_EQ(screen.focus, a);
  e->acceptsFocus = 1;
  screen.SetFocus(d);
  screen.KeyDown(KEY_TAB);
  EXPECT_EQ(screen.focus, e);
}

TEST_F(FocusWalk, TheWalkReachesAndOrdersACompositesLeaves) {
  auto* x = new Probe("x", {50, 0, 60, 10});
  auto* y = new Probe("y", {60, 0, 70, 10});
  ASSERT_EQ(screen.AddControl(new Pair(x, y)), ERR_NONE);
  screen.SetFocus(d);
  screen.KeyDown(KEY_TAB);
  EXPECT_EQ(screen.focus, x);
  screen.KeyDown(KEY_TAB);
  EXPECT_EQ(screen.focus, y);
  screen.KeyDown(KEY_TAB);
  EXPECT_EQ(screen.focus, a);
  screen.KeyDown(KEY_UP);
  // Going back, a composite is entered at its last leaf: Up from a wraps to y and then goes to x.
  EXPECT_EQ(screen.focus, y);
  screen.KeyDown(KEY_UP);
  EXPECT_EQ(screen.focus, x);
}

// Hover.

TEST_F(FocusWalk, HoverHighlightsTheControlUnderThePointerAndLeavingDropsIt) {
  MovePointer(15, 5);
  EXPECT_TRUE(screen.Idle());
  EXPECT_EQ(screen.focus, b);
  EXPECT_TRUE(b->Highlighted());
  // A keyboard focus stays until the pointer moves.
  screen.KeyDown(KEY_TAB);
  EXPECT_EQ(screen.focus, c);
  // The pointer still rests on b, but it hasn't moved since the last pass, so it doesn't take the
  // focus back from c.
  screen.Idle();
  EXPECT_EQ(screen.focus, c);
  // Moving off it to empty space removes its highlight.
  MovePointer(100, 100);
  screen.Idle();
  EXPECT_EQ(screen.focus, nullptr);
  // c is dropped although the pointer was never on it: a move to empty space clears whichever
  // control has the focus.
  EXPECT_FALSE(c->Highlighted());
}

TEST_F(FocusWalk, HoverNeverHighlightsATextEntryAndWaitsWhileAButtonIsHeld) {
  Probe* e = Add("e", {40, 0, 50, 10}, 0, CONTROL_KIND_TEXT_ENTRY);
  // Makes the field a stop for Tab, which shows that hover leaves it out by its kind and not
  // because it refuses the focus.
  e->acceptsFocus = 1;
  MovePointer(45, 5);
  screen.Idle();
  EXPECT_EQ(screen.focus, nullptr);
  gMouseButtonDown = 1;
  MovePointer(5, 5);
  screen.Idle();
  EXPECT_EQ(screen.focus, nullptr);
  gMouseButtonDown = 0;
  MovePointer(6, 5);
  screen.Idle();
  EXPECT_EQ(screen.focus, a);
}

// A quick click on a busy machine: the pointer's move is first seen by an
// idle pass that comes while the button is already down. Once it is up, the
// control under the pointer is highlighted without another move, so that
// the next click there is taken.
TEST_F(FocusWalk, APointerThatCameToRestDuringAPressIsTrackedOnceTheButtonIsUp) {
  MovePointer(35, 5);
  screen.Idle();
  ASSERT_EQ(screen.focus, d);
  MovePointer(15, 5);
  // Goes down before any pass has seen the pointer at 15,5. The pass below must leave that move
  // pending, or the one after the release would find no move and the focus would stay on d.
  gMouseButtonDown = 1;
  screen.Idle();
  EXPECT_EQ(screen.focus, d);
  gMouseButtonDown = 0;
  screen.Idle();
  EXPECT_EQ(screen.focus, b);
  EXPECT_TRUE(b->Highlighted());
  EXPECT_FALSE(d->Highlighted());
}

// A button hidden and shown again under a pointer that never moved (an
// answer that comes back where the last was clicked): the next look after
// the position is reset lights it again, so that a click there is taken.
TEST_F(FocusWalk, AControlShownAgainUnderARestingPointerIsLitAgain) {
  MovePointer(15, 5);
  screen.Idle();
  ASSERT_EQ(screen.focus, b);
  b->Show(0, 1);
  EXPECT_FALSE(b->Highlighted());
  b->Show(1, 1);
  // Without this the pointer would count as already seen at 15,5, and the next pass would leave
  // the button unlit.
  ResetScreenMousePosition();
  screen.Idle();
  EXPECT_EQ(screen.focus, b);
  EXPECT_TRUE(b->Highlighted());
}

TEST_F(FocusWalk, AControlEndingTheIdlePassStopsTheRest) {
  b->idleResult = false;
  gLog.clear();
  EXPECT_FALSE(screen.Idle());
  // c and d get no tick in this pass, and the screen reports the early end by returning false.
  EXPECT_EQ(gLog, (std::vector<std::string>{"a:idle", "b:idle"}));
}

TEST_F(FocusWalk, ShowAllRedrawsAndEnableAllDoesNot) {
  gLog.clear();
  screen.ShowAll(0);
  // All four are erased in list order while still visible, the same rule as for a single Show with
  // redraw.
  EXPECT_EQ(gLog, (std::vector<std::string>{"a:erase-visible", "b:erase-visible", "c:erase-visible",
                                            "d:erase-visible"}));
  gLog.clear();
  screen.EnableAll(1);
  EXPECT_TRUE(gLog.empty());
  EXPECT_TRUE(d->Enabled());
}

}  // namespace

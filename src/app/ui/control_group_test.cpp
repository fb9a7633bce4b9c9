/*
 * Checks what a ControlGroup passes on to its children and what it reports to the screen that
 * holds it. Probe children count the calls that reach them, and the Groups fixture puts three of
 * them in one group on a screen. Some tests send clicks and keys through the main loop, others
 * call the group directly. The focus tests look at both levels, the group's inner focus and the
 * owner's.
 */
#include "app/ui/control_group.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ui/main_loop_testing.h"
#include "app/ui/ui_testing.h"

namespace {

// A child that notes what reaches it. A press inside takes the event and,
// as an owner starting a text entry would, makes the child the focus of
// the screen it is in.
class Probe : public Control {
 public:
  Probe(uint32_t f, uint16_t k, const Rect& r, Screen* owner_) : Control(f, 1, k, 0, owner_) { rect = r; }
  bool MouseDown(int32_t x, int32_t y, uint8_t) override {
    ++presses;
    if (!PointInRect(&rect, Point{x, y})) return false;
    // For a child of a group the owner is the group's screen part, so this sets the inner focus;
    // the outer screen learns of it when the group ticks.
    if (owner) owner->SetFocus(this);
    return true;
  }
  bool MouseUp(int32_t, int32_t, uint8_t) override {
    ++releases;
    // Would claim the release if it arrived, so a false from the group cannot have come from here.
    return true;
  }
  bool KeyDown(int16_t) override {
    ++keys;
    return true;
  }
  bool Idle() override {
    ++idles;
    return true;
  }
  void Draw(int32_t) override { ++draws; }
  void Erase(int32_t) override { ++erases; }
  bool HitTest(int32_t x, int32_t y, uint8_t) override { return PointInRect(&rect, Point{x, y}); }
  int presses = 0, releases = 0, keys = 0, idles = 0, draws = 0, erases = 0;
};

constexpr uint32_t kActive = CONTROL_ENABLED | CONTROL_VISIBLE;

// The pointer moves on the window thread, at any moment of an idle pass;
// this control moves it at one such moment: when its own tick comes.
class PointerMover : public Control {
 public:
  explicit PointerMover(Screen* owner_) : Control(kActive, 2, 0, 0, owner_) { rect = kEmptyRect; }
  bool Idle() override {
    if (armed) os::notepointer(to.x, to.y);
    // One move for each arming, so that later passes find the pointer at rest.
    armed = false;
    return true;
  }
  bool armed = false;
  Point to{};
};

class Groups : public uitest::MainLoopTest {
 protected:
  void SetUp() override {
    MainLoopTest::SetUp();
    group = new ControlGroup(kActive, 7, 0, &screen);
    group->SetRect({100, 100, 300, 200});
    // The probes stand side by side from x = 110, 170 and 230, each 40 wide with gaps of 20, so a
    // click at (180, 120) lands in the second.
    for (int i = 0; i < 3; ++i) {
      probes.push_back(new Probe(kActive, 0, {110 + 60 * i, 110, 150 + 60 * i, 150}, group));
      ASSERT_EQ(group->AddControl(probes.back()), ERR_NONE);
    }
    ASSERT_EQ(screen.AddControl(group), ERR_NONE);
    gCurrentScreen = &screen;
  }
  Screen screen;
  ControlGroup* group = nullptr;
  std::vector<Probe*> probes;
};

TEST_F(Groups, ADisabledGroupTakesNoInputAndTicksNoChildYetLetsThePassGoOn) {
  group->Enable(0, 0);
  RunLoop([] {
    Click(120, 120);
    Tap(SDL_SCANCODE_Q, 'q', 'q');
  });
  for (Probe* p : probes) {
    EXPECT_EQ(p->presses, 0);
    EXPECT_EQ(p->keys, 0);
    EXPECT_EQ(p->idles, 0);
  }
  // True although nothing was ticked, because false would end the idle pass for the controls after
  // the group.
  EXPECT_TRUE(group->Idle());
  EXPECT_FALSE(group->MouseDown(120, 120, 0));
  EXPECT_FALSE(group->KeyDown('q'));
}

TEST_F(Groups, AHiddenGroupDrawsNothingButStillErasesItsChildren) {
  // Hidden without redraw, so that Show itself adds no erase to the counts below.
  group->Show(0, 0);
  group->Draw(1);
  group->Erase(1);
  for (Probe* p : probes) {
    EXPECT_EQ(p->draws, 0);
    EXPECT_EQ(p->erases, 1);
  }
  group->Show(1, 0);
  screen.Draw(0);
  for (Probe* p : probes) EXPECT_EQ(p->draws, 1);
}

TEST_F(Groups, AClickOnAChildMakesTheGroupTheOwnersFocusAtTheNextTick) {
  RunLoop([] { Click(180, 120); });
  EXPECT_EQ(probes[1]->presses, 1);
  EXPECT_EQ(group->focus, probes[1]);
  EXPECT_EQ(screen.focus, group);
  // Being the focus of kind 12, the group now gets the keys first.
  RunLoop([] { Tap(SDL_SCANCODE_Q, 'q', 'q'); });
  // The key goes to the first child, which takes it, although the inner focus is on the second.
  EXPECT_EQ(probes[0]->keys, 1);
}

TEST_F(Groups, AMoveInTheMiddleOfAnIdlePassIsTrackedByTheScreenThatHoldsTheGroup) {
  // The move comes after the screen has read the pointer for its pass and
  // before the group inside it ticks; a control outside the group is under
  // the pointer then.
  Screen outer;
  auto* mover = new PointerMover(&outer);
  // The mover is added ahead of the group, so that its tick, and with it the pointer move, comes
  // before the group's.
  ASSERT_EQ(outer.AddControl(mover), ERR_NONE);
  auto* inner = new ControlGroup(kActive, 8, 0, &outer);
  inner->SetRect({100, 100, 300, 200});
  ASSERT_EQ(inner->AddControl(new Probe(kActive, 0, {110, 110, 150, 150}, inner)), ERR_NONE);
  ASSERT_EQ(outer.AddControl(inner), ERR_NONE);
  auto* target = new Probe(kActive, 0, {350, 350, 450, 450}, &outer);
  ASSERT_EQ(outer.AddControl(target), ERR_NONE);
  // (5, 5) lies outside every control, so the first pass must leave the screen without a focus.
  os::notepointer(5, 5);
  outer.Idle();
  ASSERT_EQ(outer.focus, nullptr);
  mover->to = Point{400, 400};
  mover->armed = true;
  // The pointer moves during the first pass; the second finds it already resting on the target.
  outer.Idle();
  outer.Idle();
  EXPECT_EQ(outer.focus, target);
  EXPECT_TRUE(target->Highlighted());
  EXPECT_EQ(inner->focus, nullptr);
}

TEST_F(Groups, NoReleaseIsEverTaken) {
  RunLoop([] { Click(120, 120); });
  // Shows that the click did arrive, so the zero release counts are not for want of input.
  EXPECT_EQ(probes[0]->presses, 1);
  for (Probe* p : probes) EXPECT_EQ(p->releases, 0);
  EXPECT_FALSE(group->MouseUp(120, 120, 0));
}

TEST_F(Groups, MovingTheFocusAmongTheChildren) {
  struct Case {
    const char* name;
    std::vector<std::pair<uint16_t, uint32_t>> children;  // kind, extra flags
    int from;                                             // -1: no focus
    int16_t key;
    bool moved;
    int to;  // -1: none focused
  };
  // The from and to numbers are child indices. In the fourth case the walk starts at 0, passes
  // child 1 for its no-arrow flag and stops at 2; with Tab, in the third case, the same flag does
  // not count and the walk stops at 1.
  const std::vector<Case> cases = {
      {"Down from the last child finds nothing", {{3, 0}, {3, 0}, {3, 0}}, 2, KEY_DOWN, false, -1},
      {"Tab skips a text field", {{3, 0}, {CONTROL_KIND_TEXT_ENTRY, 0}, {3, 0}}, 0, KEY_TAB, true, 2},
      {"Tab stops where arrows do not", {{3, 0}, {3, CONTROL_NO_ARROW_STOP}, {3, 0}}, 0, KEY_TAB, true, 1},
      {"Down skips what arrows skip", {{3, 0}, {3, CONTROL_NO_ARROW_STOP}, {3, 0}}, 0, KEY_DOWN, true, 2},
      {"Up walks back", {{3, 0}, {3, 0}, {3, 0}}, 2, KEY_UP, true, 1},
      {"Up from the first finds nothing", {{3, 0}, {3, 0}}, 0, KEY_UP, false, -1},
      {"Down with no focus takes the first", {{3, 0}, {3, 0}}, -1, KEY_DOWN, true, 0},
      {"Another key drops the focus", {{3, 0}, {3, 0}}, 0, KEY_LEFT, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ControlGroup g(kActive, 1, 0, &screen);
    std::vector<Probe*> kids;
    for (auto [kind, extra] : c.children) {
      kids.push_back(new Probe(kActive | extra, kind, {0, 0, 10, 10}, &g));
      ASSERT_EQ(g.AddControl(kids.back()), ERR_NONE);
    }
    // MoveChildFocus refuses a group that is not highlighted, so without this each case would fail
    // before its walk began.
    g.SetHighlight(1);
    if (c.from >= 0) {
      g.focus = kids[size_t(c.from)];
      kids[size_t(c.from)]->SetHighlight(1);
    }
    EXPECT_EQ(g.MoveChildFocus(c.key), c.moved);
    EXPECT_EQ(g.focus, c.to >= 0 ? kids[size_t(c.to)] : nullptr);
    // Checks each child, so that a highlight left behind on the old focus is caught as well as one
    // missing on the new.
    for (size_t i = 0; i < kids.size(); ++i) EXPECT_EQ(kids[i]->Highlighted(), int(i) == c.to) << i;
  }
  // An active child is there to be found, so the missing highlight of the group is the one reason
  // for the refusal.
  ControlGroup unlit(kActive, 1, 0, &screen);
  ASSERT_EQ(unlit.AddControl(new Probe(kActive, 3, {0, 0, 10, 10}, &unlit)), ERR_NONE);
  EXPECT_FALSE(unlit.MoveChildFocus(KEY_DOWN));  // not highlighted: no walk
}

}  // namespace

/*
 * Checks picture buttons, switches and check boxes by what they paint and when they fire. The
 * fixture gives each state picture its own frame colours, so ShownAt can read back from the drawn
 * buffer which picture a button shows. Clicks go through the screen's mouse handlers, and RunFor
 * then advances the fake clock and runs idle passes until the deferred fires are posted and
 * dispatched. Buttons are drawn before they are clicked, because their rectangle comes from the
 * frame last drawn.
 */
#include "app/ui/image_button.h"

#include <gtest/gtest.h>

#include "app/ui/anim_testing.h"
#include "app/ui/screen.h"
#include "app/ui/ui_testing.h"

namespace {

using uitest::FakeSound;
using uitest::FrameColour;

int gFired = 0;
void CountFire(GenericControl*) { ++gFired; }

// Colours of the state pictures: each bank starts at its own frame colour.
constexpr int kNormal = 1, kHighlight = 10, kPressed = 20, kDisabled = 15, kOn = 28;

class ImageButtons : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    gFired = 0;
    normal_ = uitest::MakeFrameBank(1, 6, 4, kNormal);
    highlight_ = uitest::MakeFrameBank(1, 6, 4, kHighlight);
    // Four frames, so at 10 frames a second the press animation lasts 400 ms. They start at colour
    // 20, which leaves them clear of the disabled picture at 15 and the "on" picture at 28.
    pressed_ = uitest::MakeFrameBank(4, 6, 4, kPressed);
    disabled_ = uitest::MakeFrameBank(1, 6, 4, kDisabled);
    on_ = uitest::MakeFrameBank(1, 6, 4, kOn);
  }
  void TearDown() override {
    for (SpriteBank* b : {&normal_, &highlight_, &pressed_, &disabled_, &on_}) SpriteBank::Free(b);
    UiTest::TearDown();
  }
  // Gives the number of the frame colour at the point, or -1 when the pixel has none of the 32
  // colours, as bare background would.
  int ShownAt(int x, int y) {
    const uint16_t p = Pixel(Drawn(), x, y);
    for (int n = 0; n < 32; ++n)
      if (p == FrameColour(n)) return n;
    return -1;
  }
  // Swaps the button's click sound for a fake one. The old sound is deleted first, since the
  // button's pointer to it is overwritten.
  static FakeSound* UseSound(GenericControl* b, int polls) {
    delete b->clickSound;
    auto* s = new FakeSound(polls);
    b->clickSound = s;
    return s;
  }
  // Presses and releases one pixel inside the button's rectangle, so the button must have been
  // drawn. Both halves must be taken by the screen.
  void Click(Control* b) {
    EXPECT_TRUE(screen.MouseDown(b->rect.left + 1, b->rect.top + 1, MOUSE_PRESS));
    EXPECT_TRUE(screen.MouseUp(b->rect.left + 1, b->rect.top + 1, 0));
  }
  // Idle passes 50 ms apart until a deferred click is posted; the time of
  // each fire since the first pass.
  std::vector<uint32_t> RunFor(uint32_t ms) {
    std::vector<uint32_t> fires;
    const uint32_t start = gTickNow;
    while (gTickNow - start < ms) {
      // The clock moves before the pass, so the earliest time that can be recorded is 50, and
      // RunFor(1500) makes 30 passes.
      gTickNow += 50;
      screen.Idle();
      // One entry goes in for each message dispatched, so two fires in the same pass show up as
      // two equal times.
      for (int n = DispatchPending(); n > 0; --n) fires.push_back(gTickNow - start);
    }
    return fires;
  }
  SpriteBank normal_{}, highlight_{}, pressed_{}, disabled_{}, on_{};
  Screen screen;
};

TEST_F(ImageButtons, MissingStatePicturesFallBackToTheNormalOne) {
  auto* b = new ImageButton(nullptr, 0, 1, CONTROL_KIND_BUTTON, CONTROL_ENABLED | CONTROL_VISIBLE, 0, nullptr);
  b->fireCallback = CountFire;
  b->SetNormalImageBank(&normal_, 20, 20, ANIM_END_LOOP, 10, 0);
  ASSERT_EQ(screen.AddControl(b), ERR_NONE);
  EXPECT_FALSE(b->HitTest(21, 21, 0)) << "not drawn yet";
  b->Draw(0);
  // The rectangle is the frame's 6 by 4 pixels placed at 20, 20.
  EXPECT_EQ(b->rect, (Rect{20, 20, 26, 24}));
  EXPECT_TRUE(b->HitTest(21, 21, 0));
  EXPECT_EQ(ShownAt(21, 21), kNormal);
  b->SetHighlight(1);
  EXPECT_EQ(ShownAt(21, 21), kNormal);
  b->SetHighlight(0);
  b->Enable(0, 1);
  b->Draw(0);
  EXPECT_EQ(ShownAt(21, 21), kNormal);

  // With every picture set, each state shows its own.
  b->Enable(1, 0);
  b->SetHighlightImageBank(&highlight_, 20, 20, ANIM_END_LOOP, 10, 0);
  b->SetDisabledImageBank(&disabled_, 20, 20, ANIM_END_LOOP, 10, 0);
  b->Draw(0);
  EXPECT_EQ(ShownAt(21, 21), kNormal);
  b->SetHighlight(1);
  EXPECT_EQ(ShownAt(21, 21), kHighlight);
  b->SetHighlight(0);
  // The button is still enabled here; losing its callback is enough to make it show the disabled
  // picture.
  b->fireCallback = nullptr;  // no action: not active
  b->Draw(0);
  EXPECT_EQ(ShownAt(21, 21), kDisabled);
  EXPECT_FALSE(b->normalImage->Running()) << "the other pictures are stopped";
}

TEST_F(ImageButtons, LatchingButtonFiresOnceWhenItsPressAnimationHasRun) {
  auto* b = new ImageButton(nullptr, 0, 1, CONTROL_KIND_BUTTON, CONTROL_ENABLED | CONTROL_VISIBLE, STYLE_LATCHING,
                            nullptr);
  b->fireCallback = CountFire;
  b->SetNormalImageBank(&normal_, 20, 20, ANIM_END_LOOP, 10, 0);
  b->SetHighlightImageBank(&highlight_, 20, 20, ANIM_END_LOOP, 10, 0);
  b->SetPressedImageBank(&pressed_, 20, 20, ANIM_END_STOP, 10, 0);  // 400 ms
  ASSERT_EQ(screen.AddControl(b), ERR_NONE);
  UseSound(b, 2);
  b->Draw(0);
  MovePointer(21, 21);
  screen.Idle();
  ASSERT_EQ(screen.focus, b);
  Click(b);
  EXPECT_TRUE(b->Latched());
  EXPECT_EQ(ShownAt(21, 21), kPressed);
  // A second click while latched is refused.
  screen.MouseDown(21, 21, MOUSE_PRESS);
  screen.MouseUp(21, 21, 0);
  const std::vector<uint32_t> fires = RunFor(1500);
  ASSERT_EQ(fires.size(), 1u);
  EXPECT_GE(fires[0], 400u) << "not before the press animation has ended";
  // The animation ends at 400 ms and passes come 50 ms apart, so the bound leaves room for two
  // more passes.
  EXPECT_LE(fires[0], 500u);
  EXPECT_EQ(gFired, 1);
  EXPECT_FALSE(b->Latched());
}

// With no pressed picture there is no animation whose end could release the latch, so this checks
// that the button still unlatches and can be clicked again.
TEST_F(ImageButtons, LatchingButtonWithoutPressedPictureStillUnlatchesAndFiresOnce) {
  auto* b = new ImageButton(nullptr, 0, 1, CONTROL_KIND_BUTTON, CONTROL_ENABLED | CONTROL_VISIBLE, STYLE_LATCHING,
                            nullptr);
  b->fireCallback = CountFire;
  b->SetNormalImageBank(&normal_, 20, 20, ANIM_END_LOOP, 10, 0);
  ASSERT_EQ(screen.AddControl(b), ERR_NONE);
  UseSound(b, 3);
  b->Draw(0);
  MovePointer(21, 21);
  screen.Idle();
  Click(b);
  EXPECT_TRUE(b->Latched());
  EXPECT_EQ(RunFor(1000).size(), 1u);
  EXPECT_EQ(gFired, 1);
  EXPECT_FALSE(b->Latched());
  // And it takes clicks again.
  Click(b);
  EXPECT_EQ(RunFor(1000).size(), 1u);
  EXPECT_EQ(gFired, 2);
}

TEST_F(ImageButtons, SwitchGroupsKeepOneOn) {
  SwitchButton* s[3] = {};
  for (int i = 0; i < 3; ++i) {
    // Each switch is given the one before it, which links the three into a group; the first gets
    // null.
    s[i] = new SwitchButton(nullptr, i ? s[i - 1] : nullptr, 0, uint16_t(i), CONTROL_KIND_BUTTON,
                            CONTROL_ENABLED | CONTROL_VISIBLE, nullptr);
    s[i]->fireCallback = CountFire;
    // The switches stand at x 20, 30 and 40 and are 6 wide, so 21, 31 and 41 each fall inside a
    // different one.
    s[i]->SetNormalImageBank(&normal_, 20 + 10 * i, 20, ANIM_END_LOOP, 10, 0);
    s[i]->SetOnImageBank(&on_, 20 + 10 * i, 20, ANIM_END_LOOP, 10, 0);
    ASSERT_EQ(screen.AddControl(s[i]), ERR_NONE);
    s[i]->Draw(0);
  }
  s[0]->SetOn(1);
  EXPECT_EQ(ShownAt(21, 21), kOn);
  s[1]->Fire();
  EXPECT_FALSE(s[0]->On());
  EXPECT_TRUE(s[1]->On());
  EXPECT_FALSE(s[2]->On());
  EXPECT_EQ(ShownAt(21, 21), kNormal) << "the first is redrawn off";
  EXPECT_EQ(ShownAt(31, 21), kOn);
  EXPECT_EQ(gFired, 1);
  // Setting a switch that is already on must leave it on, though the rest of the group is turned
  // off.
  s[1]->SetOn(1);
  EXPECT_TRUE(s[1]->On());
  EXPECT_EQ(ShownAt(31, 21), kOn);
  // A switch without an action cannot be clicked, but code still sets it.
  s[2]->fireCallback = nullptr;
  EXPECT_FALSE(s[2]->IsActive());
  EXPECT_FALSE(s[2]->MouseDown(41, 21, MOUSE_PRESS));
  // Without a callback Fire must not change the switch, while SetOn below still does.
  s[2]->Fire();
  EXPECT_FALSE(s[2]->On());
  s[2]->SetOn(1);
  EXPECT_TRUE(s[2]->On());
  EXPECT_FALSE(s[1]->On());
  // Hiding the group hides every switch of it.
  s[1]->ShowGroup(0);
  for (auto* sw : s) EXPECT_FALSE(sw->Visible());
  // A switch that goes leaves the group linked.
  s[1]->ShowGroup(1);
  // The switch is taken out of the screen before it is deleted; its neighbours must then point at
  // each other.
  screen.RemoveControl(s[1]);
  delete s[1];
  EXPECT_EQ(s[0]->next, s[2]);
  EXPECT_EQ(s[2]->previous, s[0]);
  // The argument is the redraw flag, not the state: this turns the first switch on without
  // drawing, which must reach the third across the gap.
  s[0]->SetOn(0);
  EXPECT_FALSE(s[2]->On());
}

TEST_F(ImageButtons, CheckBoxTogglesOnEveryClickWithoutAnAction) {
  auto* c = new CheckBox(nullptr, 0, 1, CONTROL_KIND_BUTTON, CONTROL_ENABLED | CONTROL_VISIBLE);
  c->SetNormalImageBank(&normal_, 20, 20, ANIM_END_LOOP, 10, 0);
  c->SetOnImageBank(&on_, 20, 20, ANIM_END_LOOP, 10, 0);
  ASSERT_EQ(screen.AddControl(c), ERR_NONE);
  UseSound(c, 1);
  c->Draw(0);
  MovePointer(21, 21);
  screen.Idle();
  ASSERT_EQ(screen.focus, c);
  for (int i = 0; i < 3; ++i) {
    Click(c);
    EXPECT_EQ(RunFor(300).size(), 1u);
    // The box starts off, so the three clicks leave it on, off and on.
    EXPECT_EQ(c->On(), i % 2 == 0);
    EXPECT_EQ(ShownAt(21, 21), c->On() ? kOn : kNormal);
  }
}

}  // namespace

/*
 * Drives toggles with simulated clicks and keys in the main loop and with direct calls, then
 * checks the chosen index, the callbacks made and the ink in the button's and label's rectangles.
 * Make builds each toggle over a span of kWinds and attaches OnStep, which appends the index to
 * the running test's steps.
 */
#include "app/ui/toggle_button.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "app/ui/main_loop_testing.h"

namespace {

constexpr uint32_t kActive = CONTROL_ENABLED | CONTROL_VISIBLE;
constexpr Rect kButton{300, 300, 420, 324};
// Ends left of the button, so ink in one rectangle is not counted for the other; the clicks at
// (350, 310) land in the button alone.
constexpr Rect kLabel{180, 300, 290, 324};
const char* const kWinds[] = {"Calm", "Breezy", "Strong", "Gale"};

// The click handler is a plain function and cannot capture the fixture, so it finds the list
// through this pointer, set only while a test runs.
std::vector<uint32_t>* gSteps = nullptr;
void OnStep(GolfButton* b) { gSteps->push_back(static_cast<ToggleButton*>(b)->currentChoice); }

class Toggles : public uitest::MainLoopTest {
 protected:
  void SetUp() override {
    MainLoopTest::SetUp();
    gSteps = &steps;
    gCurrentScreen = &screen;
  }
  void TearDown() override {
    gSteps = nullptr;
    MainLoopTest::TearDown();
  }
  ToggleButton* Make(uint16_t first, uint16_t last) {
    StaticTextRecord label{};
    label.rect = kLabel;
    label.fontIndex = 0;
    std::strcpy(label.text, "Wind:");
    const Point at{kButton.left, kButton.top};
    const ToggleTemplate t{&at, first, last, kWinds, &label, 9};
    auto* b = new ToggleButton(kActive, 4, 0, &t, 0, 0, 0, 0, &screen);
    b->SetRect(kButton);
    b->SetClickHandler(OnStep);
    EXPECT_EQ(screen.AddControl(b), ERR_NONE);
    return b;
  }
  Screen screen;
  std::vector<uint32_t> steps;
};

TEST_F(Toggles, EachWayOfSteppingFromTheLastChoiceGivesTheFirst) {
  const struct {
    const char* name;
    std::function<void()> input;
  } cases[] = {
      {"a click", [] { Click(350, 310); }},
      {"Right", [] { TapRight(); }},
      {"Left also steps forward", [] { TapLeft(); }},
      {"Enter", [] { TapEnter(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ToggleButton* b = Make(0, 2);
    b->SetCurrent(2);
    screen.SetFocus(b);
    b->SetHighlight(1);
    steps.clear();
    RunLoop(c.input);
    EXPECT_EQ(b->currentChoice, 0u);
    EXPECT_EQ(steps, std::vector<uint32_t>{0});  // the callback once per step
    // Taken out and deleted so that the next toggle does not share the rectangle with this one.
    delete screen.RemoveControl(b);
  }
  ToggleButton* b = Make(0, 2);
  steps.clear();
  b->Activate(KEY_LEFT);
  EXPECT_EQ(b->currentChoice, 2u);
  b->Activate(KEY_LEFT);
  EXPECT_EQ(b->currentChoice, 1u);
  EXPECT_EQ(steps, (std::vector<uint32_t>{2, 1}));
}

TEST_F(Toggles, AHiddenToggleIgnoresClicksAndAnUnlitOneTheArrows) {
  ToggleButton* b = Make(0, 2);
  b->Show(0, 0);
  RunLoop([] { Click(350, 310); });
  EXPECT_FALSE(b->label->Visible());
  // Visible again, so only the missing highlight can make it refuse the arrows.
  b->Show(1, 0);
  EXPECT_FALSE(b->Highlighted());
  EXPECT_FALSE(b->KeyDown(KEY_LEFT));
  EXPECT_FALSE(b->KeyDown(KEY_RIGHT));
  EXPECT_EQ(b->currentChoice, 0u);
  EXPECT_TRUE(steps.empty());
}

TEST_F(Toggles, TheChoiceAndItsLabelAreDrawn) {
  ToggleButton* b = Make(0, 2);
  // The shown text stays empty until the first step sets it.
  EXPECT_FALSE(Inked(kButton));
  b->Fire();
  EXPECT_TRUE(Inked(kButton));
  EXPECT_TRUE(Inked(kLabel));  // drawn with the button
  b->SetRangeAndLabel(3, 0, 3);
  char text[16];
  b->label->GetText(text, sizeof text);
  EXPECT_STREQ(text, "Gale");
}

TEST_F(Toggles, WithoutChoicesItNeitherStepsNorDraws) {
  ToggleButton* b = Make(0, 2);
  b->SetCurrent(2);
  // A first above last gives an empty list, which also brings the index from 2 back to 0.
  b->SetRange(3, 1);
  EXPECT_EQ(b->ChoiceCount(), 0u);
  EXPECT_EQ(b->currentChoice, 0u);
  screen.SetFocus(b);
  b->SetHighlight(1);
  RunLoop([] {
    Click(350, 310);
    TapRight();
    TapEnter();
  });
  b->Activate(KEY_LEFT);
  b->Draw(1);
  EXPECT_TRUE(steps.empty());
  EXPECT_FALSE(Inked(kButton));
  // A range that leaves the current choice past its end holds it inside.
  b->SetRange(0, 3);
  b->SetCurrent(3);
  // Two choices remain, so index 3 becomes 1, the last; the step after it wraps to 0.
  b->SetRange(1, 2);
  EXPECT_EQ(b->currentChoice, 1u);
  b->Fire();
  EXPECT_EQ(steps, std::vector<uint32_t>{0});
}

}  // namespace

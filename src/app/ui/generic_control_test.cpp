#include "app/ui/generic_control.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "app/ui/ui_testing.h"
#include "app/util/file_spec.h"
#include "app/util/rand_table.h"
#include "tests/support/box_capture.h"
#include "tests/support/paths.h"

namespace {

using uitest::FakeSound;
using uitest::kH;
using uitest::kW;
using uitest::UiTest;

int gFired = 0;
void CountFire(GenericControl*) { ++gFired; }

// A concrete control that paints its rectangle in a colour by state.
class Button : public GenericControl {
 public:
  Button(Rect r, uint32_t style = 0, int16_t hotKey = 0)
      : GenericControl(nullptr, hotKey, 1, CONTROL_KIND_BUTTON, CONTROL_ENABLED | CONTROL_VISIBLE, style, "click1") {
    rect = r;
    fireCallback = CountFire;
  }
  void Draw(int32_t) override {
    ++draws;
    FillBufferRect(&gOffscreens[gDrawnOffscreen], rect.left, rect.top, rect.right, rect.bottom,
                   inside ? 0xF800 : Highlighted() ? 0x07E0 : 0x001F);
  }
  FakeSound* UseSound(int polls) {
    delete clickSound;
    auto* s = new FakeSound(polls);
    clickSound = s;
    return s;
  }
  int draws = 0;
};

class Generic : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    gFired = 0;
  }
  // Adds a button to the screen and puts the pointer on it (hover focus).
  Button* AddHovered(Rect r, uint32_t style = 0) {
    auto* b = new Button(r, style);
    EXPECT_EQ(screen.AddControl(b), ERR_NONE);
    MovePointer(r.left + 1, r.top + 1);
    screen.Idle();
    EXPECT_EQ(screen.focus, b);
    return b;
  }
  void Click(Button* b) {
    EXPECT_TRUE(screen.MouseDown(b->rect.left + 1, b->rect.top + 1, MOUSE_PRESS));
    EXPECT_TRUE(screen.MouseUp(b->rect.left + 1, b->rect.top + 1, 0));
  }
  Screen screen;
};

TEST_F(Generic, AClickFiresOnceAfterItsSoundHasEnded) {
  Button* b = AddHovered({10, 10, 40, 20});
  FakeSound* s = b->UseSound(3);
  Click(b);
  EXPECT_EQ(s->plays, 1);
  EXPECT_EQ(gFired, 0);  // never inside the input handler
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(screen.Idle()) << i;
    EXPECT_EQ(DispatchPending(), 0) << i;
  }
  EXPECT_FALSE(screen.Idle());  // the post ends the idle pass
  EXPECT_EQ(gFired, 0);
  EXPECT_EQ(DispatchPending(), 1);
  EXPECT_EQ(gFired, 1);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(screen.Idle());
  EXPECT_EQ(DispatchPending(), 0);
  EXPECT_EQ(gFired, 1);
}

TEST_F(Generic, ADoubleClickWhileTheSoundPlaysFiresOnce) {
  Button* b = AddHovered({10, 10, 40, 20});
  FakeSound* s = b->UseSound(5);
  Click(b);
  screen.Idle();
  Click(b);
  for (int i = 0; i < 10; ++i) screen.Idle();
  EXPECT_EQ(DispatchPending(), 1);
  EXPECT_EQ(gFired, 1);
  EXPECT_EQ(s->plays, 1);
}

TEST_F(Generic, WithEitherSoundOptionOffTheClickIsSilentAndFiresOnTheNextTick) {
  for (uint32_t options : {PREF_SOUND_EFFECTS, PREF_MENU_SOUNDS}) {
    gFired = 0;
    options_ = options;
    Button b({10, 10, 40, 20});
    FakeSound* s = b.UseSound(5);
    b.SetHighlight(1);
    b.Activate(0);
    EXPECT_EQ(s->plays, 0);
    EXPECT_FALSE(b.Idle());
    EXPECT_EQ(DispatchPending(), 1);
    EXPECT_EQ(gFired, 1);
  }
}

TEST_F(Generic, AControlWithoutASoundThatCanPlayFiresAtOnce) {
  Button* b = AddHovered({10, 10, 40, 20});  // the layer's "click1" cannot sound yet
  Click(b);
  EXPECT_FALSE(screen.Idle());
  EXPECT_EQ(DispatchPending(), 1);
  EXPECT_EQ(gFired, 1);
}

TEST_F(Generic, DraggingOffAndReleasingFiresNothingDraggingBackOnFires) {
  Button* b = AddHovered({10, 10, 40, 20});
  ASSERT_TRUE(screen.MouseDown(11, 11, MOUSE_PRESS));
  gMouseButtonDown = 1;
  screen.Idle();
  EXPECT_EQ(b->inside, 1u);
  EXPECT_EQ(Pixel(Drawn(), 20, 15), 0xF800);  // the pressed look
  MovePointer(100, 100);
  screen.Idle();
  EXPECT_EQ(b->inside, 0u);
  EXPECT_EQ(screen.focus, b);  // no hover change while the button is held
  gMouseButtonDown = 0;
  EXPECT_FALSE(screen.MouseUp(100, 100, 0));
  EXPECT_FALSE(b->Highlighted());
  EXPECT_EQ(Pixel(Drawn(), 20, 15), 0x001F);
  for (int i = 0; i < 3; ++i) screen.Idle();
  EXPECT_EQ(DispatchPending(), 0);
  EXPECT_EQ(gFired, 0);

  // Press, drag off, drag back on, release: it fires. (The pointer moves
  // on with the button up first, as a real one does, so that hover gives
  // the control its highlight back.)
  MovePointer(101, 100);
  screen.Idle();
  EXPECT_EQ(screen.focus, nullptr);
  MovePointer(12, 12);
  screen.Idle();
  ASSERT_EQ(screen.focus, b);
  ASSERT_TRUE(screen.MouseDown(12, 12, MOUSE_PRESS));
  gMouseButtonDown = 1;
  MovePointer(100, 100);
  screen.Idle();
  MovePointer(13, 13);
  screen.Idle();
  EXPECT_EQ(b->inside, 1u);
  gMouseButtonDown = 0;
  EXPECT_TRUE(screen.MouseUp(13, 13, 0));
  screen.Idle();
  EXPECT_EQ(DispatchPending(), 1);
  EXPECT_EQ(gFired, 1);
}

// A pointer that jumps to the button with its press in the same instant: no
// idle pass saw it there before the press. Each series is the pointer's
// history before the click; the click itself is press, a pass with the
// button held, release, and it fires once.
TEST_F(Generic, APressThatComesWithItsMoveFiresWithoutAPassBetween) {
  struct Case {
    const char* name;
    std::function<void(Screen&, Button* other)> before;
  };
  const Case cases[] = {
      {"from empty space", [](Screen& s, Button*) {
         MovePointer(100, 100);
         s.Idle();
       }},
      {"from another button it lit", [](Screen& s, Button* other) {
         MovePointer(other->rect.left + 1, other->rect.top + 1);
         s.Idle();
         ASSERT_EQ(s.focus, other);
       }},
      {"never seen since the screen opened", [](Screen&, Button*) { ResetScreenMousePosition(); }},
      {"warped between two presses", [](Screen& s, Button* other) {
         MovePointer(other->rect.left + 1, other->rect.top + 1);
         s.MouseDown(other->rect.left + 1, other->rect.top + 1, MOUSE_PRESS);
         s.MouseUp(other->rect.left + 1, other->rect.top + 1, 0);
         for (int i = 0; i < 3; ++i) s.Idle();
         DispatchPending();
         gFired = 0;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen screen;
    auto* b = new Button({10, 10, 40, 20});
    auto* other = new Button({50, 10, 80, 20});
    ASSERT_EQ(screen.AddControl(b), ERR_NONE);
    ASSERT_EQ(screen.AddControl(other), ERR_NONE);
    gFired = 0;
    c.before(screen, other);
    MovePointer(20, 15);
    gMouseButtonDown = 1;
    EXPECT_TRUE(screen.MouseDown(20, 15, MOUSE_PRESS));
    screen.Idle();
    gMouseButtonDown = 0;
    EXPECT_TRUE(screen.MouseUp(20, 15, 0));
    EXPECT_EQ(screen.focus, b);
    EXPECT_FALSE(other->Highlighted());
    for (int i = 0; i < 3; ++i) screen.Idle();
    DispatchPending();
    EXPECT_EQ(gFired, 1);
  }
}

// The hover taken at the press is the hover rule itself: a press on empty
// space drops a light the pointer left behind, and a press where the pointer
// was already seen leaves a keyboard focus as it is.
TEST_F(Generic, APressTakesTheHoverRuleAtItsPlaceOnlyWhenThePointerMoved) {
  Button* b = AddHovered({10, 10, 40, 20});
  gMouseButtonDown = 1;
  EXPECT_FALSE(screen.MouseDown(100, 100, MOUSE_PRESS));
  gMouseButtonDown = 0;
  EXPECT_FALSE(screen.MouseUp(100, 100, 0));
  EXPECT_EQ(screen.focus, nullptr);
  EXPECT_FALSE(b->Highlighted());

  auto* other = new Button({50, 10, 80, 20});
  ASSERT_EQ(screen.AddControl(other), ERR_NONE);
  screen.KeyDown(KEY_TAB);
  ASSERT_EQ(screen.focus, b);
  EXPECT_FALSE(screen.MouseDown(100, 100, MOUSE_PRESS));
  EXPECT_EQ(screen.focus, b);
  EXPECT_TRUE(b->Highlighted());
}

TEST_F(Generic, AutoRepeatFiresOnEveryTickWhileHeldOnItAndNotOnRelease) {
  Button* b = AddHovered({10, 10, 40, 20}, STYLE_AUTO_REPEAT);
  FakeSound* s = b->UseSound(1);
  ASSERT_TRUE(screen.MouseDown(11, 11, MOUSE_PRESS));
  EXPECT_EQ(s->plays, 1);  // at once, on the press
  gMouseButtonDown = 1;
  screen.Idle();  // the pointer comes inside
  EXPECT_EQ(gFired, 0);
  for (int i = 0; i < 4; ++i) screen.Idle();
  EXPECT_EQ(gFired, 4);
  MovePointer(100, 100);
  screen.Idle();
  screen.Idle();
  EXPECT_EQ(gFired, 4);
  MovePointer(11, 11);
  screen.Idle();
  screen.Idle();
  EXPECT_EQ(gFired, 5);
  gMouseButtonDown = 0;
  EXPECT_TRUE(screen.MouseUp(11, 11, 0));
  for (int i = 0; i < 3; ++i) screen.Idle();
  EXPECT_EQ(DispatchPending(), 0);
  EXPECT_EQ(gFired, 5);
}

TEST_F(Generic, HotKeysMatchWithoutRegardToCaseAndReleaseStyleActsOnTheRelease) {
  Button b({0, 0, 10, 10}, 0, 'a');
  b.hotKeys[1] = KEY_F1;
  EXPECT_TRUE(b.MatchKey('A'));
  EXPECT_EQ(b.matchedHotKey, 1);
  EXPECT_TRUE(b.MatchKey(KEY_F1));
  EXPECT_EQ(b.matchedHotKey, 2);
  EXPECT_FALSE(b.MatchKey('b'));
  EXPECT_EQ(b.matchedHotKey, 0);

  EXPECT_TRUE(b.KeyDown('a'));
  EXPECT_TRUE(b.style & STYLE_PENDING);
  EXPECT_TRUE(b.KeyUp('a'));  // consumed, nothing more

  Button r({0, 0, 10, 10}, STYLE_KEY_ON_RELEASE, 'q');
  EXPECT_TRUE(r.KeyDown('q'));
  EXPECT_FALSE(r.style & STYLE_PENDING);
  EXPECT_TRUE(r.KeyUp('Q'));
  EXPECT_TRUE(r.style & STYLE_PENDING);

  // Without an action a control is not active and takes no keys.
  Button n({0, 0, 10, 10}, 0, 'z');
  n.fireCallback = nullptr;
  EXPECT_FALSE(n.KeyDown('z'));
  EXPECT_FALSE(n.MouseDown(1, 1, MOUSE_PRESS));
}

TEST_F(Generic, ALatchedOrPendingControlRefusesActivation) {
  Button b({0, 0, 10, 10});
  FakeSound* s = b.UseSound(5);
  b.style |= STYLE_LATCHED;
  b.Activate(0);
  EXPECT_EQ(s->plays, 0);
  EXPECT_FALSE(b.style & STYLE_PENDING);
}

TEST_F(Generic, HitTestKeepsTheOffsetAndTheButtonsUnlessNoneAreGiven) {
  Button b({10, 20, 30, 40});
  EXPECT_TRUE(b.HitTest(15, 27, MOUSE_PRESS | MOUSE_SHIFT));
  EXPECT_EQ(b.clickOffsetX, 5);
  EXPECT_EQ(b.clickOffsetY, 7);
  EXPECT_EQ(b.lastButtons, MOUSE_PRESS | MOUSE_SHIFT);
  EXPECT_TRUE(b.HitTest(10, 20, MOUSE_NO_BUTTONS));
  EXPECT_EQ(b.lastButtons, MOUSE_PRESS | MOUSE_SHIFT);
  EXPECT_FALSE(b.HitTest(30, 25, 0));  // right edge exclusive
  b.Show(0, 0);
  EXPECT_FALSE(b.HitTest(15, 27, 0));
}

TEST_F(Generic, EraseRestoresTheAreaFromTheEraseBuffer) {
  Fill(EraseBuffer(), 0x1234);
  Fill(Drawn(), 0x0000);
  Button b({10, 10, 20, 20});
  b.Erase(0);
  EXPECT_EQ(Pixel(Drawn(), 10, 10), 0x1234);
  EXPECT_EQ(Pixel(Drawn(), 19, 19), 0x1234);
  EXPECT_EQ(Pixel(Drawn(), 20, 20), 0x0000);
  EXPECT_EQ(Pixel(Drawn(), 9, 10), 0x0000);
}

TEST_F(Generic, DeferredClicksWithAnotherCodeOrForADeletedControlDoNothing) {
  auto* b = new Button({0, 0, 10, 10});
  DispatchDeferredClick(0x902, reinterpret_cast<intptr_t>(b));
  EXPECT_EQ(gFired, 0);
  DispatchDeferredClick(DEFERRED_CLICK_FIRE, reinterpret_cast<intptr_t>(b));
  EXPECT_EQ(gFired, 1);
  b->Activate(0);
  EXPECT_FALSE(b->Idle());  // posted
  delete b;                 // the screen closed before the message came
  EXPECT_EQ(DispatchPending(), 1);
  EXPECT_EQ(gFired, 1);
}

TEST_F(Generic, AMissingTooltipFontIsReportedOnEveryConstructionAndTheControlsStillWork) {
  const FfnFont kept = GetTooltipFont();
  const FileSpec fonts = gFontsDir;
  gFontsDir = FileSpec{};  // no folder: "arial9.ffn" cannot be found
  SetTooltipFont(nullptr);
  {
    fmtest::BoxCapture boxes;
    Button a({10, 10, 40, 20});
    Button b({50, 10, 80, 20});
    const auto shown = boxes.boxes();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, ErrorMessage(ERR_FILE_NOT_FOUND));
    SetAppActive(true);  // the box deactivated the application
    // Without the font a control gets no tooltip but still works.
    a.tooltipText = "Tip";
    a.SetHighlight(1);
    gTickNow += kTooltipDelay;
    EXPECT_TRUE(a.Idle());
    EXPECT_EQ(TooltipOwner(), nullptr);
    a.Activate(0);
    EXPECT_FALSE(a.Idle());
    EXPECT_EQ(DispatchPending(), 1);
    EXPECT_EQ(gFired, 1);
  }
  gFontsDir = fonts;
  SetTooltipFont(kept);
}

// The tooltip font read from the fonts folder is a block of the memory
// system: a restart of it takes the font along, and the next control reads
// the font again rather than drawing with a handle that now names another
// block. A built-in face holds no block and stays. (Without the fixture: its
// screen lives in the memory system.)
TEST(TooltipFont, ARestartOfTheMemorySystemReadsTheFontAgain) {
  ASSERT_TRUE(std::filesystem::exists(std::string(fmtest::DataDir()) + "/DATA/FONTS/arial9.ffn"))
      << "the data set is built by the data target";
  const FfnFont kept = GetTooltipFont();
  const FileSpec fonts = gFontsDir;
  audiotest::FakeLibrary sounds;  // the controls' click sounds
  SetSoundLibrary(&sounds);
  if (arenabase()) restorememman();
  InitMemorySystem();
  setenv("FAIRMOOR_HOME", fmtest::DataDir(), 1);
  gFontsDir = FileSpec{};
  ASSERT_EQ(FileSpec::SetProgramFolder(&gFontsDir), ERR_NONE);
  FileSpec::AppendPath(&gFontsDir, "DATA|FONTS");
  SetTooltipFont(nullptr);
  { Button a({0, 0, 10, 10}); }
  const FfnFont before = GetTooltipFont();
  ASSERT_NE(before, nullptr);
  const MemHandle beforeHandle = before->handle;
  ASSERT_NE(beforeHandle, 0);

  restorememman();
  InitMemorySystem();
  EXPECT_EQ(GetTooltipFont(), nullptr) << "gone with its memory (its record freed: the sanitizers see a leak otherwise)";
  const MemHandle other = AllocHandle(64, MEM_ZERO);
  EXPECT_EQ(other, beforeHandle) << "the font's old number names a new block";
  { Button b({0, 0, 10, 10}); }
  FfnFont after = GetTooltipFont();
  ASSERT_NE(after, nullptr);
  EXPECT_NE(after->handle, other);
  FreeFfnFont(&after);
  FreeHandle(other);

  FfnFont builtIn = MakeFfnFont(6, 10);
  SetTooltipFont(builtIn);
  restorememman();
  InitMemorySystem();
  EXPECT_EQ(GetTooltipFont(), builtIn);
  FreeFfnFont(&builtIn);
  ShutdownGameAudio();
  SetSoundLibrary(nullptr);
  restorememman();
  SetTooltipFont(kept);
  gFontsDir = fonts;
  unsetenv("FAIRMOOR_HOME");
}

// Tooltips.

class Tooltips : public Generic {
 protected:
  void SetUp() override {
    Generic::SetUp();
    Fill(Drawn(), 0x4208);
  }
};

TEST_F(Tooltips, ShowAfterTheDelayEndingAtTheScreensRightEdge) {
  Button* b = AddHovered({180, 50, 199, 60});
  b->tooltipText = "Hello";  // 5 x 6 pixels
  MovePointer(190, 55);
  gLastInputTime = gTickNow;
  gTickNow += kTooltipDelay - 1;
  screen.Idle();
  EXPECT_EQ(TooltipOwner(), nullptr);
  gTickNow += 1;
  screen.Idle();
  ASSERT_EQ(TooltipOwner(), b);
  // Anchored at the pointer, 34 wide, shifted left to end at x 200; 12
  // high (font 10 + 2), 5 above the control.
  EXPECT_EQ(TooltipRect(), (Rect{kW - 34, 33, kW, 45}));
  EXPECT_EQ(Pixel(Drawn(), kW - 34, 33), 0x0000);  // outline
  EXPECT_EQ(Pixel(Drawn(), kW - 1, 44), 0x0000);
  EXPECT_EQ(Pixel(Drawn(), kW - 33, 34), 0xFFFF);  // white box
  EXPECT_EQ(Pixel(Drawn(), kW - 31, 36), 0x0000);  // text in black
  EXPECT_EQ(Pixel(Drawn(), kW - 35, 33), 0x4208);
  // Pressing a button takes it away and puts back what was under it.
  gMouseButtonDown = 1;
  screen.Idle();
  EXPECT_EQ(TooltipOwner(), nullptr);
  for (int y = 33; y < 45; ++y)
    for (int x = kW - 34; x < kW; ++x) ASSERT_EQ(Pixel(Drawn(), x, y), 0x4208) << x << "," << y;
}

TEST_F(Tooltips, AnchorAtTheCentreWhenThePointerIsOffAndBelowWhenNoRoomAbove) {
  Button b({20, 4, 60, 14});
  b.tooltipText = "Hi";  // 12 wide
  b.SetHighlight(1);
  MovePointer(100, 100);
  gTickNow += kTooltipDelay;
  b.Idle();
  ASSERT_EQ(TooltipOwner(), &b);
  // top = mouse y + h - 25 = 100 + 12 - 25
  EXPECT_EQ(TooltipRect(), (Rect{40, 87, 56, 99}));
  b.SetHighlight(0);
  b.Idle();
  EXPECT_EQ(TooltipOwner(), nullptr);
}

TEST_F(Tooltips, ABoxPastTheTopAndLeftEdgesIsClippedAndPutBackExactly) {
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) SetPixel(Drawn(), x, y, static_cast<uint16_t>(x * 7 + y * 331));
  Button b({0, 2, 10, 8});
  const std::string text(50, 'w');  // 300 wide, more than the screen
  b.tooltipText = text.c_str();
  b.SetHighlight(1);
  MovePointer(0, 5);
  gTickNow += kTooltipDelay;
  b.Idle();
  ASSERT_EQ(TooltipOwner(), &b);
  // Below the pointer (top = 5 + 12 - 25), shifted left to end at x 200.
  EXPECT_EQ(TooltipRect(), (Rect{kW - 304, -8, kW, 4}));
  EXPECT_EQ(Pixel(Drawn(), 100, 3), 0x0000);  // the outline's bottom row
  b.SetHighlight(0);
  b.Idle();
  EXPECT_EQ(TooltipOwner(), nullptr);
  const Rect own = b.rect;  // the button paints itself on highlight changes
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (!PointInRect(&own, Point{x, y})) {
        ASSERT_EQ(Pixel(Drawn(), x, y), static_cast<uint16_t>(x * 7 + y * 331)) << x << "," << y;
      }
}

TEST_F(Tooltips, AnotherControlsHighlightOrTheOwnersDeletionHidesIt) {
  auto* a = new Button({20, 50, 60, 60});
  a->tooltipText = "Tip";
  Button other({100, 50, 140, 60});
  a->SetHighlight(1);
  gTickNow += kTooltipDelay;
  a->Idle();
  ASSERT_EQ(TooltipOwner(), a);
  other.SetHighlight(1);
  EXPECT_EQ(TooltipOwner(), nullptr);
  other.SetHighlight(0);
  a->Idle();
  ASSERT_EQ(TooltipOwner(), a);
  const Rect box = TooltipRect();
  delete a;
  EXPECT_EQ(TooltipOwner(), nullptr);
  EXPECT_EQ(Pixel(Drawn(), box.left, box.top), 0x4208);
}

TEST_F(Tooltips, NoneWhileLatchedPendingOrWithoutText) {
  Button b({20, 50, 60, 60});
  b.SetHighlight(1);
  gTickNow += kTooltipDelay;
  b.Idle();
  EXPECT_EQ(TooltipOwner(), nullptr);
  b.tooltipText = "Tip";
  b.style |= STYLE_LATCHED;
  b.Idle();
  EXPECT_EQ(TooltipOwner(), nullptr);
  b.style &= ~STYLE_LATCHED;
  b.Idle();
  EXPECT_EQ(TooltipOwner(), &b);
  b.Activate(0);  // activation hides it
  EXPECT_EQ(TooltipOwner(), nullptr);
}

// Shaded panels.

class Panels : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    Fill(Drawn(), 0xFFFF);
  }
  // Every value ShadePixelRandom can give a white pixel in ring base b.
  static std::set<uint16_t> RingValues(int b, int step) {
    std::set<uint16_t> v;
    const uint8_t saved = gRandIndex;
    for (int i = 0; i < 256; ++i) {
      gRandIndex = static_cast<uint8_t>(i);
      v.insert(ShadePixelRandom(0xFFFF, b, step));
    }
    gRandIndex = saved;
    return v;
  }
  // What the outermost ring of a width-6 frame gives a white pixel with the
  // noise byte at index i.
  static uint16_t ShadePixelRandomAt(int i) {
    const uint8_t saved = gRandIndex;
    gRandIndex = static_cast<uint8_t>(i);
    const uint16_t v = ShadePixelRandom(0xFFFF, 234, 21);
    gRandIndex = saved;
    return v;
  }
};

TEST_F(Panels, SixRingsOfStep21FromOutsideInAndAHalfDarkInterior) {
  const Rect r{40, 30, 100, 80};
  const uint8_t index = gRandIndex;
  DrawShadedPanel(&r, 6, &Drawn());
  EXPECT_EQ(gRandIndex, index);
  const int bases[6] = {234, 213, 192, 171, 150, 129};
  for (int k = 0; k < 6; ++k) {
    const auto allowed = RingValues(bases[k], 21);
    const auto lower = k < 5 ? RingValues(bases[k + 1], 21) : std::set<uint16_t>{};
    // Rows, columns and corners of ring k.
    const int pts[][2] = {{34 + k, 24 + k}, {105 - k, 24 + k}, {34 + k, 85 - k}, {105 - k, 85 - k},
                          {70, 24 + k},     {70, 85 - k},      {34 + k, 55},     {105 - k, 55}};
    for (auto& p : pts) EXPECT_TRUE(allowed.count(Pixel(Drawn(), p[0], p[1]))) << k << " " << p[0] << "," << p[1];
  }
  EXPECT_EQ(Pixel(Drawn(), 40, 30), 0x7BEF);
  EXPECT_EQ(Pixel(Drawn(), 99, 79), 0x7BEF);
  EXPECT_TRUE(RingValues(129, 21).count(Pixel(Drawn(), 100, 79)));  // innermost ring, not interior
  EXPECT_EQ(Pixel(Drawn(), 33, 55), 0xFFFF);
  EXPECT_EQ(Pixel(Drawn(), 106, 55), 0xFFFF);
  EXPECT_EQ(Pixel(Drawn(), 70, 23), 0xFFFF);
  EXPECT_EQ(Pixel(Drawn(), 70, 86), 0xFFFF);
}

TEST_F(Panels, TheNoiseStartsAtTheSeedTopRowThenBottomRowAndRepeatsExactly) {
  const Rect r{40, 30, 100, 80};
  DrawShadedPanel(&r, 6, &Drawn());
  EXPECT_EQ(Pixel(Drawn(), 34, 24), ShadePixelRandomAt(0x25));
  EXPECT_EQ(Pixel(Drawn(), 34, 85), ShadePixelRandomAt(0x26));
  EXPECT_EQ(Pixel(Drawn(), 35, 24), ShadePixelRandomAt(0x27));
  std::vector<uint16_t> first;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) first.push_back(Pixel(Drawn(), x, y));
  Fill(Drawn(), 0xFFFF);
  gRandIndex = 99;
  DrawShadedPanel(&r, 6, &Drawn());
  size_t i = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) ASSERT_EQ(Pixel(Drawn(), x, y), first[i++]);
}

TEST_F(Panels, NoFrameDarkensOnlyTheRectangleAndAHugeFrameDoesNotFault) {
  const Rect r{10, 10, 20, 20};
  DrawShadedPanel(&r, 0, &Drawn());
  EXPECT_EQ(Pixel(Drawn(), 10, 10), 0x7BEF);
  EXPECT_EQ(Pixel(Drawn(), 9, 10), 0xFFFF);
  // A frame wider than 127 has a step of 0 and runs off the buffer.
  DrawShadedPanel(&r, 200, &Drawn());
  EXPECT_EQ(Pixel(Drawn(), 10, 10), 0x39E7);
}

TEST_F(Panels, TwiceDarkensTheInteriorTwiceAndGivesTheMovedRectangle) {
  const Rect r{40, 30, 100, 80};
  Rect out{};
  DrawShadedPanelTwice(&r, 4, &out, &Drawn());
  EXPECT_EQ(out, (Rect{44, 34, 104, 84}));
  EXPECT_EQ(Pixel(Drawn(), 48, 38), 0x39E7);
  EXPECT_EQ(Pixel(Drawn(), 99, 79), 0x39E7);
  EXPECT_EQ(gPanelSeed, 0x25);
}

}  // namespace

/*
 * Checks the inert buttons and the scroll arrow on a live screen with simulated input. A table of
 * kinds states how each class should idle, fire and erase, and two tests run the whole table. The
 * arrow tests need two sides at once: Deliver stays inside the arrow's tracking loop while a
 * Player moves the pointer, the clock or the button. What the click handler sees goes into a list
 * shared under a lock, and the fake clock makes the half-second delay quick to reach.
 */
#include "app/ui/inert_button.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "app/ui/live_screen_testing.h"
#include "app/ui/widget_testing.h"

namespace {

int gFired = 0;
void CountFire(GolfButton*) { ++gFired; }

class InertButtons : public uitest::LiveScreenTest {
 protected:
  void SetUp() override {
    LiveScreenTest::SetUp();
    gFired = 0;
  }
};

// Handed to the constructors as the top-left corner, which the buttons are expected to ignore.
const Point kAt{200, 150};

// One row of the table: how to make a button, and what is expected of it.
struct Kind {
  const char* name;
  // Makes a new button at each call, because both tests add it to a screen of their own.
  std::function<GolfButton*()> make;
  bool idle;       // what Idle returns
  bool activates;  // Enter on the focus control fires
  bool erases;
};

std::vector<Kind> Kinds() {
  const uint32_t f = CONTROL_ENABLED | CONTROL_VISIBLE;
  const char* label = "CANCEL";
  return {
      {"InertButton", [=] { return new InertButton(f, 1, 'c', &kAt, 87, 88, 89, 1, nullptr); }, false, true, true},
      {"InertButtonA", [=] { return new InertButtonA(f, 1, 'c', &kAt, 87, 88, 89, 1, nullptr); }, false, true, true},
      {"InertButtonB",
       [=] { return new InertButtonB(f, 1, 'c', &kAt, 87, 88, 89, label, 59, 20, 1, 1, 1, nullptr); }, true, true,
       true},
      {"InertButtonC",
       [=] { return new InertButtonC(f, 1, 'c', &kAt, 87, 88, 89, &label, 59, 20, 1, 1, 1, 0, nullptr); }, true,
       false, true},
      {"InertButtonD",
       [=] { return new InertButtonD(f, 1, 'c', &kAt, 87, 88, 89, &label, 59, 20, 1, 1, 1, 0, nullptr); }, true,
       false, false},
      {"InertButtonE", [=] { return new InertButtonE(f, 1, 'c', &kAt, 87, 88, 89, 1, nullptr); }, false, false, true},
      {"ScrollArrowButton", [=] { return new ScrollArrowButton(f, 1, 'c', &kAt, 77, 78, 79, 1, nullptr); }, false, true,
       true},
  };
}

TEST_F(InertButtons, EveryKindHasAnEmptyRectangleAndTakesNoPressOrHotKey) {
  for (const Kind& k : Kinds()) {
    SCOPED_TRACE(k.name);
    Screen screen;
    GolfButton* b = k.make();
    b->SetClickHandler(CountFire);
    ASSERT_EQ(screen.AddControl(b), ERR_NONE);
    EXPECT_EQ(b->rect, (Rect{0, 0, 0, 0}));
    EXPECT_EQ(b->kind, CONTROL_KIND_BUTTON);
    EXPECT_EQ(b->hotKeys[0], 'c');
    // The pointer stands on the corner of the empty rectangle, which must not count as a hit.
    Move(0, 0);
    Button(true, 0, 0);
    Button(false, 0, 0);
    Key(true, 'c');
    Key(false, 'c');
    Deliver(screen, 6);
    EXPECT_EQ(gFired, 0);
    EXPECT_FALSE(b->MouseDown(200, 150, 0)) << "not even at its point";
    EXPECT_FALSE(b->KeyDown('c'));
    EXPECT_EQ(b->Idle(), k.idle);
    // Enter on the focus control is the only way to fire.
    screen.SetFocus(b);
    Key(true, '\r');
    Key(false, '\r');
    Deliver(screen, 3);
    // The kinds that do not fire are those with an empty Activate and Fire: C, D, which inherits
    // them from C, and E.
    EXPECT_EQ(gFired, k.activates ? 1 : 0);
    gFired = 0;
    b->Fire();
    EXPECT_EQ(gFired, k.activates ? 1 : 0) << "Fire itself";
    gFired = 0;
    // Erase restores its rectangle, once it has one.
    b->SetRect({10, 10, 20, 20});
    // The two buffers get different colours, so the pixel tells whether Erase copied from the
    // erase buffer or left the drawn one alone.
    Fill(Drawn(), {0, 0, 40, 40}, 0x1111);
    Fill(EraseBuffer(), {0, 0, 40, 40}, 0x2222);
    b->Erase(0);
    EXPECT_EQ(Pixel(Drawn(), 15, 15), k.erases ? 0x2222 : 0x1111);
    // Draw draws nothing.
    Fill(Drawn(), {0, 0, 40, 40}, 0x1111);
    b->Draw(0);
    b->SetHighlight(1);
    EXPECT_EQ(Pixel(Drawn(), 15, 15), 0x1111);
  }
}

// The idle pass runs through the controls in the order they were added and stops at the first that
// returns false. The ticker added second counts whether the pass got that far.
TEST_F(InertButtons, AControlAfterOneWhoseIdleEndsThePassGetsNoTick) {
  struct Ticker : Control {
    Ticker() : Control(CONTROL_VISIBLE, 0, 0, 0, nullptr) {}
    bool Idle() override {
      ++ticks;
      return true;
    }
    int ticks = 0;
  };
  for (const Kind& k : Kinds()) {
    SCOPED_TRACE(k.name);
    Screen screen;
    ASSERT_EQ(screen.AddControl(k.make()), ERR_NONE);
    auto* after = new Ticker;
    ASSERT_EQ(screen.AddControl(after), ERR_NONE);
    EXPECT_EQ(screen.Idle(), k.idle);
    EXPECT_EQ(after->ticks, k.idle ? 1 : 0);
  }
}

// The arrow's pictures: normal, lit and pressed, each of its own colour.
constexpr uint16_t kNormal = 0x001F, kLit = 0x07E0, kPressed = 0xF800;

class ScrollArrows : public InertButtons {
 protected:
  void SetUp() override {
    InertButtons::SetUp();
    // The banks' places in this list, 0, 1 and 2, are the picture numbers passed to SetImages.
    images = std::make_unique<uitest::TestImages>(std::vector<std::vector<uint8_t>>{
        uitest::ImageBank(16, 12, [](int, int) { return kNormal; }),
        uitest::ImageBank(16, 12, [](int, int) { return kLit; }),
        uitest::ImageBank(16, 12, [](int, int) { return kPressed; })});
    arrow = new ScrollArrowButton(CONTROL_ENABLED | CONTROL_VISIBLE, 0, 0, &kAt, 0, 0, 0, 1, nullptr);
    // An empty rectangle: just its corner matters, as SetImages takes the size from the normal
    // picture.
    arrow->SetRect({300, 200, 300, 200});
    ASSERT_EQ(screen.AddControl(arrow), ERR_NONE);
    fires.clear();
    base = 0;
    offset = 0;
  }
  void TearDown() override {
    // The pictures go before the base class takes the screen down.
    images.reset();
    InertButtons::TearDown();
  }
  std::unique_ptr<uitest::TestImages> images;
  Screen screen;
  ScrollArrowButton* arrow = nullptr;

  // The fake clock: os::ticks() moves by what the test adds to it.
  static void AddTime(uint32_t ms) { os::settickoffset(offset += ms); }
  // Atomic, since the player and the click handler both move the clock.
  static inline std::atomic<uint32_t> offset{0};
  struct FireSeen {
    uint32_t at;      // fake milliseconds after the press's fire
    uint16_t shown;   // the arrow's pixel on the display
  };
  // Guards fires, which the click handler fills while the player counts its entries.
  static inline std::mutex lock;
  static inline std::vector<FireSeen> fires;
  // The tick count at the first fire, from which the times in fires are measured.
  static inline uint32_t base = 0;
  static size_t FireCount() {
    std::lock_guard<std::mutex> g(lock);
    return fires.size();
  }
};

TEST_F(ScrollArrows, WithoutPicturesAPressFiresOnceAndIsTaken) {
  arrow->SetRect({300, 200, 316, 212});
  arrow->SetClickHandler(CountFire);
  Move(305, 205);
  Button(true, 305, 205);
  Button(false, 305, 205);
  Deliver(screen, 3);
  EXPECT_EQ(gFired, 1);
  // Called directly with no release to come: it must still return at once, as no loop is started
  // without pictures.
  EXPECT_TRUE(arrow->MouseDown(305, 205, 0));
  EXPECT_EQ(gFired, 2);
  // The right edge is outside: the rectangle covers x 300 to 315.
  EXPECT_FALSE(arrow->MouseDown(316, 205, 0));
}

TEST_F(ScrollArrows, HeldOverItFiresAtThePressAndOnEveryPassAfterHalfASecond) {
  arrow->SetImages(0, 1, 2);
  ASSERT_NE(arrow->arrowImage, nullptr);
  // The corner stays at 300, 200 and the 16 by 12 picture sets the size.
  EXPECT_EQ(arrow->rect, (Rect{300, 200, 316, 212}));
  // Every repeat moves the fake clock 100 ms on: a pass lasts 100 ms. At
  // 1.2 s after the press the player lets go.
  arrow->SetClickHandler([](GolfButton*) {
    std::lock_guard<std::mutex> g(lock);
    if (fires.empty()) base = os::ticks();
    const uint32_t at = os::ticks() - base;
    fires.push_back({at, FramePixel(305, 205)});
    // Letting go from inside the handler ends the loop in that same pass, as the button is polled
    // after the fire. The first fire leaves the clock alone, so that the wait before the repeats
    // can be checked.
    if (at >= 1200)
      os::setkeyheld(os::VK_LBUTTON, false);
    else if (fires.size() > 1)
      AddTime(100);
  });
  arrow->Draw(1);
  Move(305, 205);
  Button(true, 305, 205);
  {
    Player player([] {
      ASSERT_TRUE(WaitFor([] { return FireCount() == 1; }));
      os::sleepms(30);  // passes go by, the clock short of the half second
      EXPECT_EQ(FireCount(), 1u);
      // Takes the clock past the half second in one step. Repeats then come at about 630, 730 and
      // so on up to 1230, where the handler lets go: about eight fires with the first.
      AddTime(600);
    });
    Deliver(screen, 2);
  }
  std::vector<FireSeen> seen;
  {
    // Copied under the lock, so that the checks below work on a list of their own.
    std::lock_guard<std::mutex> g(lock);
    seen = fires;
  }
  // Only the fires move the clock, each by 100 ms (and a busy machine's
  // own time): had a pass not fired, the clock would have stood still.
  ASSERT_GE(seen.size(), 4u);
  EXPECT_EQ(seen[0].at, 0u);
  EXPECT_GT(seen[1].at, 500u);
  for (size_t i = 2; i < seen.size(); ++i) EXPECT_GE(seen[i].at - seen[i - 1].at, 100u) << i;
  EXPECT_GE(seen.back().at, 1200u);
  EXPECT_LT(seen[seen.size() - 2].at, 1200u) << "the first pass at 1.2 s was the last";
  EXPECT_EQ(seen[0].shown, kNormal) << "the press fires before the pressed look";
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_EQ(seen[i].shown, kPressed) << i;
  EXPECT_EQ(FramePixel(305, 205), kNormal) << "the normal look after the release";
  EXPECT_FALSE(arrow->Highlighted());
}

TEST_F(ScrollArrows, DraggedOffItStopsFiringUntilThePointerComesBack) {
  arrow->SetImages(0, 1, 2);
  arrow->SetClickHandler([](GolfButton*) {
    std::lock_guard<std::mutex> g(lock);
    if (fires.empty()) base = os::ticks();
    // This handler leaves the clock alone; once the player has added 600 ms each pass over the
    // arrow is due to fire.
    fires.push_back({os::ticks() - base, FramePixel(305, 205)});
  });
  arrow->Draw(1);
  Move(305, 205);
  Button(true, 305, 205);
  {
    Player player([] {
      ASSERT_TRUE(WaitFor([] { return FramePixel(305, 205) == kPressed; })) << "the loop runs, the arrow held";
      Move(400, 400);
      ASSERT_TRUE(WaitFor([] { return FramePixel(305, 205) == kNormal; })) << "the normal look off the arrow";
      AddTime(600);
      os::sleepms(30);
      EXPECT_EQ(FireCount(), 1u) << "off the arrow, past the half second";
      Move(306, 206);
      // Three is the press and two repeats, so firing has gone on and not just happened once on
      // the return.
      ASSERT_TRUE(WaitFor([] { return FireCount() >= 3; })) << "back on it, every pass fires";
      Button(false, 306, 206);
    });
    Deliver(screen, 2);
  }
  os::sleepms(20);
  Pump(screen);
  const size_t n = FireCount();
  EXPECT_GE(n, 3u);
  os::sleepms(20);
  EXPECT_EQ(FireCount(), n) << "nothing fires after the release";
  EXPECT_EQ(FramePixel(305, 205), kNormal);
}

}  // namespace

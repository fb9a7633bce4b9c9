/*
 * Supplies buttons whose handlers do nothing, and a scroll arrow that runs its own tracking loop.
 * The inert classes override the press, key, idle and fire methods with empty bodies or fixed
 * results, and differ in which of them they silence. ScrollArrowButton replaces MouseDown: it
 * fires, then polls the mouse until the release, switching between the pressed and normal looks
 * and firing again once the delay is over. SetImages must have found the three pictures for that
 * loop to run.
 */
#include "app/ui/inert_button.h"

#include "app/res/brush.h"
#include "app/ui/static_graphic.h"
#include "app/util/input_poll.h"
#include "app/util/offscreen.h"
#include "os/time.h"

InertButton::InertButton(uint32_t flags_, uint16_t id_, int16_t hotKey, const Point*, int16_t, int16_t, int16_t,
                         uint32_t, Screen* owner_)
    : GolfButton(flags_, id_, CONTROL_KIND_BUTTON, hotKey, owner_) {}

InertButton::~InertButton() = default;
bool InertButton::MouseDown(int32_t, int32_t, uint8_t) { return false; }
bool InertButton::MouseUp(int32_t, int32_t, uint8_t) { return false; }
bool InertButton::MatchKey(int16_t) { return false; }
bool InertButton::Idle() { return false; }
void InertButton::ShowPressed(int) {}

InertButtonA::~InertButtonA() = default;
void InertButtonA::Slot30() {}

InertButtonE::~InertButtonE() = default;
void InertButtonE::Activate(int16_t) {}
// Empty as well as Activate, so that a direct call to Fire does not reach a click handler either.
void InertButtonE::Fire() {}

InertButtonB::InertButtonB(uint32_t flags_, uint16_t id_, int16_t hotKey, const Point* topLeft, int16_t, int16_t,
                           int16_t, const char*, int16_t, int16_t, int16_t, int16_t, uint32_t, Screen* owner_)
    : InertButton(flags_, id_, hotKey, topLeft, 0, 0, 0, 0, owner_) {}

InertButtonB::~InertButtonB() = default;
bool InertButtonB::Idle() { return true; }
void InertButtonB::SetFlag40(int) {}
void InertButtonB::Slot30() {}

InertButtonC::InertButtonC(uint32_t flags_, uint16_t id_, int16_t hotKey, const Point* topLeft, int16_t, int16_t,
                           int16_t, const char* const*, int16_t, int16_t, int16_t, int16_t, uint32_t, uint32_t,
                           Screen* owner_)
    : InertButtonB(flags_, id_, hotKey, topLeft, 0, 0, 0, nullptr, 0, 0, 0, 0, 0, owner_) {}

InertButtonC::~InertButtonC() = default;
void InertButtonC::Activate(int16_t) {}
void InertButtonC::Fire() {}

InertButtonD::~InertButtonD() = default;
// Leaves the pixels in its rectangle alone, where the other inert buttons restore them.
void InertButtonD::Erase(int32_t) {}

ScrollArrowButton::~ScrollArrowButton() = default;

void ScrollArrowButton::SetImages(int16_t normal, int16_t lit, int16_t pressed) {
  // The three pictures are set together or not at all. The lookups stop at the first one missing,
  // so a single bad number gives one report, and the rectangle then keeps its size.
  arrowImage = litImage = pressedImage = nullptr;
  Brush* n = ResolveImage(normal);
  Brush* l = n ? ResolveImage(lit) : nullptr;
  Brush* p = l ? ResolveImage(pressed) : nullptr;
  if (!p) return;
  arrowImage = n;
  litImage = l;
  pressedImage = p;
  rect.right = rect.left + arrowImage->width;
  rect.bottom = rect.top + arrowImage->height;
}

void ScrollArrowButton::DrawImage(Brush* image, int32_t toScreen) {
  if (!Visible() || !image) return;
  // An arrow with a pattern does not paint its picture; its rectangle is still brought to the
  // screen.
  if (!pattern) Brush::Draw(image, &gOffscreens[gDrawnOffscreen], int16_t(rect.left), int16_t(rect.top));
  if (toScreen)
    CopyRectToDisplay(rect);
  else
    InvalidateScreenRect(&rect);
}

void ScrollArrowButton::Draw(int32_t toScreen) { DrawImage(Highlighted() ? litImage : arrowImage, toScreen); }

void ScrollArrowButton::ShowPressed(int on) {
  if (on)
    DrawImage(pressedImage, 1);
  else
    Draw(1);
}

// The loop runs without the main loop: the fire callback is the only work
// done while the arrow is held (the scroll bar's flushes the screen itself).
// It rests a millisecond a pass and gives up when the program is asked to
// end.
bool ScrollArrowButton::MouseDown(int32_t x, int32_t y, uint8_t buttons) {
  // Taken before the first Fire, so the time its callback uses counts toward the half second.
  const uint32_t repeatAt = os::ticks() + 500;
  if (!IsActive() || !HitTest(x, y, buttons)) return false;
  // Without pictures the press ends with its fire, whose callback may have
  // closed the screen: nothing of the control is read after it.
  const bool tracked = arrowImage != nullptr;
  Fire();
  if (!tracked) return true;
  bool shown = false, over = true;
  int32_t releases = 0;
  for (;;) {
    int16_t mx = 0, my = 0;
    GetMousePosition(&mx, &my);
    // The first pass finds shown false, so an arrow still under the pointer gets its pressed look
    // there, after the first fire.
    over = HitTest(mx, my, buttons);
    if (shown && !over) {
      Erase(0);
      flags &= ~CONTROL_HIGHLIGHTED;
      Draw(1);
      shown = false;
    } else if (!shown && over) {
      Erase(0);
      ShowPressed(1);
      shown = true;
    }
    // The signed difference keeps the test right when the tick counter wraps: with repeatAt at
    // 0x10 and the counter at 0xFFFFFFF0 it is -32, so nothing fires yet.
    if (over && int32_t(os::ticks() - repeatAt) > 0) Fire();
    // Polled after the fire, so the pass that sees the release may still have fired once.
    if (!PollMouseButtons(&releases) || QuitPending()) break;
    os::sleepms(1);
  }
  TakeRelease(QuitPending() ? 1 : releases);
  flags &= ~CONTROL_HIGHLIGHTED;
  Erase(0);
  Draw(1);
  // Tells whether the pointer was on the arrow in the last pass: letting go off the arrow returns
  // false although the press has fired.
  return over;
}

/*
 * Mouse and key input is turned straight into a callback here: each handler checks IsActive, then
 * the hit test or the key match, and calls Fire as its last act. HitTest and MatchKey leave the
 * click offset and the matched index on the control, so both are in place when the callback runs.
 * Drawing is limited to Erase, which restores the Drawn buffer first because the display is copied
 * from it.
 */
#include "app/ui/golf_button.h"

#include "app/util/error_box.h"
#include "app/util/offscreen.h"

ButtonPattern gButtonPattern{};

namespace {

int16_t ToUpper(int16_t key) { return key >= 'a' && key <= 'z' ? int16_t(key - 'a' + 'A') : key; }
int16_t ToLower(int16_t key) { return key >= 'A' && key <= 'Z' ? int16_t(key - 'A' + 'a') : key; }

}  // namespace

int CopyRectToDisplay(const Rect& r) { return CopyBufferRect(&gDisplay, &r, &gOffscreens[gDrawnOffscreen], &r); }

GolfButton::GolfButton(uint32_t flags_, uint16_t id_, uint16_t kind_, int16_t hotKey, Screen* owner_)
    : Control(flags_, id_, kind_, hotKey, owner_) {
  rect = Rect{0, 0, 0, 0};
}

GolfButton::~GolfButton() = default;

// After Fire the input handlers touch the control no more: the callback may
// close the screen that holds it.
bool GolfButton::MouseDown(int32_t x, int32_t y, uint8_t buttons) {
  // Cleared even if the press misses or the control is inactive, so an index left by an earlier
  // key does not outlive a press.
  matchedHotKey = 0;
  if (!IsActive() || !HitTest(x, y, buttons)) return false;
  Fire();
  return true;
}

bool GolfButton::MouseUp(int32_t x, int32_t y, uint8_t buttons) {
  if (!IsActive() || !HitTest(x, y, buttons)) return false;
  Fire();
  return true;
}

bool GolfButton::KeyDown(int16_t key) {
  if (!IsActive() || !MatchKey(key)) return false;
  Fire();
  return true;
}

bool GolfButton::HitTest(int32_t x, int32_t y, uint8_t) {
  if (!Visible()) return false;
  if (!PointInRect(&rect, Point{x, y})) return false;
  // A press at (110, 105) on a rectangle starting at (100, 100) records (10, 5); a miss keeps the
  // previous offset.
  clickOffsetX = x - rect.left;
  clickOffsetY = y - rect.top;
  return true;
}

bool GolfButton::MatchKey(int16_t key) {
  matchedHotKey = 0;
  // A stored hot key may be in either case, so both forms are compared; for a non-letter such as
  // 0x1B they are equal.
  const int16_t upper = ToUpper(key), lower = ToLower(key);
  for (int i = 0; i < kHotKeyCount && hotKeys[i] != 0; ++i)
    if (hotKeys[i] == upper || hotKeys[i] == lower) {
      matchedHotKey = int16_t(i + 1);
      return true;
    }
  return false;
}

void GolfButton::Activate(int16_t) { Fire(); }

void GolfButton::Erase(int32_t toScreen) {
  const Rect r = GetRect();
  int status = CopyBufferRect(&gOffscreens[gDrawnOffscreen], &r, &gOffscreens[gEraseOffscreen], &r);
  if (toScreen)
    status = CopyRectToDisplay(r);
  else
    InvalidateScreenRect(&r);
  if (status) ErrorBox(int16_t(status), 0);
}

int32_t GolfButton::Query(int32_t arg) { return queryCallback ? queryCallback(this, arg) : 0; }

void GolfButton::Fire() {
  if (fireCallback) fireCallback(this);
}

Point GolfButton::GetClickPoint() { return Point{clickOffsetX, clickOffsetY}; }

// The power meter's dial: its place on the screen and its footprint.
#include <cstring>

#include "app/util/offscreen.h"
#include "lib/gfx/shape.h"
#include "lib/gfx/shapebank.h"
#include "lib/gfx/window.h"
#include "lib/sys/byteorder.h"
#include "lib/sys/fixed.h"
#include "round/player/clubs.h"
#include "round/player/player.h"
#include "roundui/power_meter.h"

const uint8_t* PowerMeter::Image(int32_t index) const {
  if (!bank || index < 0 || uint32_t(index) >= shapebankcount(bank)) return nullptr;
  return shapebankentry(bank, uint32_t(index));
}

bool PowerMeter::IsOnDial(int32_t x, int32_t y) const {
  const uint8_t* face = Image(METER_FACE);
  if (!face || !Visible()) return false;
  if (x < rect.left || x >= rect.right || y < rect.top || y >= rect.bottom) return false;
  if (shapebpp(face) != 8) return false;
  const int32_t w = int32_t(getle16(face + 4)), h = int32_t(getle16(face + 6));
  const int32_t px = x - rect.left, py = y - rect.top;
  if (px >= w || py >= h) return false;
  return face[SHAPE_HEADER_BYTES + size_t(py) * size_t(shaperowbytes(face)) + size_t(px)] != 0xFF;
}

bool PowerMeter::IsRiskMeterShown() const {
  const Player* p = gCurPlayer;
  if (!p) return false;
  return (p->flags & (p->club == CLUB_PUTTER ? GOLFER_PUTTING_CADDIE : GOLFER_RISK_METER)) != 0;
}

void PowerMeter::DialRay(int32_t position, float r, int32_t* x, int32_t* y) {
  const int32_t a = (kNeedleUnset - position) & 0xFFFF;
  int32_t s = 0, c = 0;
  fixsincos(a, &s, &c);
  const float sa = float(s) / 65536.0f, ca = float(c) / 65536.0f;
  *x = kDialCentreX + int32_t(r * ca);
  *y = kDialCentreY + int32_t(-r * sa);
}

void PowerMeter::FreeSnapshots() {
  if (baseSnapshot) disposewindow(baseSnapshot);
  if (litSnapshot) disposewindow(litSnapshot);
  baseSnapshot = litSnapshot = nullptr;
}

void PowerMeter::Erase(int32_t toDisplay) {
  if (!inOverlay && rect.right > rect.left)
    CopyBufferRect(&gOffscreens[gDrawnOffscreen], &rect, &gOffscreens[gEraseOffscreen], &rect);
  if (rect.right > rect.left) {
    if (toDisplay) CopyBufferRect(&gDisplay, &rect, &gOffscreens[gDrawnOffscreen], &rect);
    else InvalidateScreenRect(&rect);
  }
  state = METER_IDLE;
}

// The power meter's dial: its place on the screen, the two snapshots it is
// drawn from, the one-degree strips of the needle, the markers, the label,
// the risk meter and the footprint in the view's depth buffer.
//
// Everything is drawn into the Drawn off-screen buffer. The snapshots hold
// the dial area once unlit and once lit, so a needle move copies only the
// strips it crosses.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "app/res/block_loaders.h"
#include "app/res/ffn_font.h"
#include "app/util/file_spec.h"
#include "app/util/offscreen.h"
#include "app/util/pixels.h"
#include "lib/gfx/draw.h"
#include "lib/gfx/shape.h"
#include "lib/gfx/shapebank.h"
#include "lib/gfx/window.h"
#include "lib/sys/byteorder.h"
#include "lib/sys/fixed.h"
#include "lib/sys/shape_types.h"
#include "round/game/game_queries.h"
#include "round/player/clubs.h"
#include "round/player/player.h"
#include "roundui/power_meter.h"
#include "roundui/target_arc.h"

namespace {

constexpr uint32_t kBankMemType = 0x300;
// Steps in degrees between the risk meter's lines, from 316 degrees down;
// the last is not used.
constexpr int32_t kRiskSteps[kRiskLines] = {6, 6, 6, 6, 5, 6, 6, 6, 6, 6, 5, 5, 6, 6, 6, 6, 6, 5};
constexpr int32_t kRiskTop = 0xE0A8;  // 316 degrees
constexpr int32_t kMarkerReach = 728;  // 4 degrees

OffscreenBuffer& Drawn() { return gOffscreens[gDrawnOffscreen]; }

int32_t Width(const uint8_t* shape) { return int32_t(getle16(shape + 4)); }
int32_t Height(const uint8_t* shape) { return int32_t(getle16(shape + 6)); }
int32_t CentreX(const uint8_t* shape) { return int32_t(int16_t(getle16(shape + 8))); }
int32_t CentreY(const uint8_t* shape) { return int32_t(int16_t(getle16(shape + 10))); }

bool Is16(const Window* w) { return w && (w->bpp == 16 || w->bpp == 15); }

uint16_t* Pixel16(const Window* w, int32_t x, int32_t y) {
  return reinterpret_cast<uint16_t*>(w->base + w->rowtable[y] + w->coltable[x]);
}

// A plain (unpacked) record of a known depth, or of a colour table.
bool IsPlain(const uint8_t* shape, bool table) {
  if (!shape || (shape[0] & SHAPE_PACKED)) return false;
  return table ? clutentrybytes(shape[0]) != 0 : shapebpp(shape) != 0 && clutentrybytes(shape[0]) == 0;
}

// The bank as the meter addresses it: two colour tables, then the 8-bit
// faces and risk scales, the hub of any depth, and faces all of one size.
bool UsableBank(const uint8_t* bank) {
  if (shapebankcount(bank) < uint32_t(kMeterImages)) return false;
  if (!IsPlain(shapebankentry(bank, METER_FACE_COLOURS), true) ||
      !IsPlain(shapebankentry(bank, METER_RISK_COLOURS), true))
    return false;
  const uint8_t* face = shapebankentry(bank, METER_FACE);
  for (int32_t i : {METER_FACE, METER_FACE_LIT, METER_RISK, METER_RISK_LIT, METER_SHORT_FACE, METER_SHORT_FACE_LIT}) {
    const uint8_t* s = shapebankentry(bank, uint32_t(i));
    if (!IsPlain(s, false) || shapebpp(s) != 8) return false;
  }
  for (int32_t i : {METER_FACE_LIT, METER_SHORT_FACE, METER_SHORT_FACE_LIT}) {
    const uint8_t* s = shapebankentry(bank, uint32_t(i));
    if (Width(s) != Width(face) || Height(s) != Height(face)) return false;
  }
  return Width(face) > 0 && Height(face) > 0 && IsPlain(shapebankentry(bank, METER_HUB), false);
}

// Draws a bank image with its hot spot at the dial centre, into a window
// whose origin lies at (originX, originY) on the screen.
void DrawCentred(const uint8_t* image, Window* into, int32_t originX, int32_t originY) {
  if (!image || !into || !setwindowq(into)) return;
  drawshapealphahot(image, kDialCentreX - originX, kDialCentreY - originY);
  releasewindow();
}

void Include(Rect* box, int32_t x, int32_t y) {
  if (box->right <= box->left) {
    *box = Rect{x, y, x + 1, y + 1};
    return;
  }
  box->left = std::min(box->left, x);
  box->top = std::min(box->top, y);
  box->right = std::max(box->right, x + 1);
  box->bottom = std::max(box->bottom, y + 1);
}

void Unite(Rect* into, const Rect& r) {
  if (r.right <= r.left) return;
  if (into->right <= into->left) *into = r;
  else UnionRect(into, &r, into);
}

// The pixels of a segment at one coordinate of the band's major axis: the
// range of its minor coordinate there (several pixels where the segment
// runs steeper than the axis). False where it does not reach.
struct Walk {
  int32_t m1, n1, m2, n2;  // major and minor coordinates of both ends, m1 <= m2
  bool At(int32_t m, int32_t* lo, int32_t* hi) const {
    if (m < m1 || m > m2) return false;
    if (m1 == m2) {
      *lo = std::min(n1, n2);
      *hi = std::max(n1, n2);
      return true;
    }
    // The minor coordinate at the middle of the column's reach on both
    // sides, rounded as a line walk rounds it.
    const int64_t dm = m2 - m1, dn = n2 - n1;
    auto minorAt = [&](int64_t twiceM) {  // twice the major coordinate
      const int64_t num = (twiceM - 2 * m1) * dn;
      const int64_t q = num >= 0 ? (num + dm) / (2 * dm) : -((-num + dm) / (2 * dm));
      return int32_t(n1 + q);
    };
    const int32_t a = minorAt(std::max<int64_t>(2 * int64_t(m) - 1, 2 * int64_t(m1)));
    const int32_t b = minorAt(std::min<int64_t>(2 * int64_t(m) + 1, 2 * int64_t(m2)));
    *lo = std::min(a, b);
    *hi = std::max(a, b);
    return true;
  }
};

Walk WalkOf(const RiskSegment& s, bool majorX) {
  int32_t m1 = majorX ? s.x1 : s.y1, n1 = majorX ? s.y1 : s.x1;
  int32_t m2 = majorX ? s.x2 : s.y2, n2 = majorX ? s.y2 : s.x2;
  if (m1 > m2) {
    std::swap(m1, m2);
    std::swap(n1, n2);
  }
  return Walk{m1, n1, m2, n2};
}

}  // namespace

bool PowerMeter::ForTheGolfer() {
  return gCurPlayer && gCurPlayer->IsHuman() && CurrentGameIsLocalTurn();
}

const uint8_t* PowerMeter::Image(int32_t index) const {
  if (!bank || index < 0 || uint32_t(index) >= shapebankcount(bank)) return nullptr;
  return shapebankentry(bank, uint32_t(index));
}

bool PowerMeter::Init() {
  if (!bank) {
    bankHandle = LoadFsh(&gUiDir, "powrmetr.fsh", kBankMemType);
    auto* b = bankHandle ? static_cast<uint8_t*>(LockHandle(bankHandle)) : nullptr;
    bool ok = b && UsableBank(b);
    // The faces draw with the first colour table, the risk scale with the
    // second.
    for (int32_t i : {METER_FACE, METER_FACE_LIT, METER_SHORT_FACE, METER_SHORT_FACE_LIT})
      ok = ok && linkshapeclut(b, uint32_t(i), METER_FACE_COLOURS) == SHAPEBANK_OK;
    for (int32_t i : {METER_RISK, METER_RISK_LIT})
      ok = ok && linkshapeclut(b, uint32_t(i), METER_RISK_COLOURS) == SHAPEBANK_OK;
    if (!ok) {
      if (b) UnlockHandle(bankHandle);
      if (bankHandle) FreeHandle(bankHandle);
      bankHandle = 0;
      return false;
    }
    bank = b;
    bankBytes = GetHandleSize(bankHandle);
  }
  const uint8_t* frame = Image(METER_SHORT_FACE_LIT);
  rect.left = kDialCentreX - CentreX(frame);
  rect.top = kDialCentreY - CentreY(frame);
  rect.right = rect.left + Width(frame);
  rect.bottom = rect.top + Height(frame);
  outerRadius = float(Width(frame) / 2 - 10);
  innerRadius = float(Width(Image(METER_HUB)) / 2);

  guideScale = kFullScale;
  powerGuide = 1.0f;
  sideSpin = backSpin = 0.0f;
  accuracyError = 0.0f;
  mishitPowerScale = mishitLoftScale = 1.0f;
  state = METER_IDLE;

  int32_t position = kRiskTop;
  for (int i = 0; i < kRiskLines; ++i) {
    RiskSegment& s = riskSegments[i];
    DialRay(position, innerRadius - 1.0f, &s.x1, &s.y1);
    DialRay(position, outerRadius + 7.0f, &s.x2, &s.y2);
    position -= kMeterDegree * kRiskSteps[i];
  }
  flags = CONTROL_ENABLED | CONTROL_VISIBLE;
  return DrawAll();
}

bool PowerMeter::DrawAll() {
  const uint8_t* face = Image(METER_FACE);
  Window* drawn = Drawn().window;
  if (!face || !Is16(drawn)) return false;
  const int32_t w = Width(face), h = Height(face);
  if (!baseSnapshot) baseSnapshot = createwindowq(w, h, drawn->bpp, kBankMemType);
  if (!litSnapshot) litSnapshot = createwindowq(w, h, drawn->bpp, kBankMemType);
  if (!baseSnapshot || !litSnapshot) {
    FreeSnapshots();
    return false;
  }
  // The Drawn buffer's pixels under the dial into a snapshot; what lies
  // off the buffer stays black.
  auto grab = [&](Window* into) {
    for (int32_t y = 0; y < h; ++y) {
      std::memset(Pixel16(into, 0, y), 0, size_t(w) * 2);
      const int32_t sy = rect.top + y;
      if (sy < 0 || sy >= drawn->height) continue;
      const int32_t x0 = std::max(0, -rect.left), x1 = std::min(w, drawn->width - rect.left);
      if (x1 > x0) std::memcpy(Pixel16(into, x0, y), Pixel16(drawn, rect.left + x0, sy), size_t(x1 - x0) * 2);
    }
  };
  Erase(0);
  DrawFace(true, true);
  grab(litSnapshot);
  Erase(0);
  DrawFace(false, false);
  grab(baseSnapshot);
  if (IsRiskMeterShown()) DrawCentred(Image(METER_RISK_LIT), baseSnapshot, rect.left, rect.top);
  return true;
}

void PowerMeter::DrawFace(bool lit, bool rearm) {
  if (!ForTheGolfer() || !baseSnapshot || !litSnapshot || !bank) return;
  // A face change while the view's overlay holds the meter asks for the
  // overlay to be composed again; the view does that when it next draws
  // its overlay, which rebuilds the dial through DrawAll.
  if (rearm) PrepareShot();
  DrawCentred(Image(faceImage + (lit ? 1 : 0)), Drawn().window, 0, 0);
  if (lit) DrawCentred(Image(METER_HUB), Drawn().window, 0, 0);
  InvalidateScreenRect(&rect);
}

void PowerMeter::Draw(int32_t toDisplay) {
  if (!ForTheGolfer() || !Visible()) return;
  if (baseSnapshot && litSnapshot && bank && Drawn().window) {
    PutSnapshotOnDial(baseSnapshot);
    DrawDecorations(Highlighted());
  }
  if (toDisplay) CopyBufferRect(&gDisplay, &rect, &Drawn(), &rect);
  else InvalidateScreenRect(&rect);
}

// Only the dial's own pixels: the corners of its square lie over the
// toolbar's Clubs button (its tear-off mark) and over the view, which other
// panels draw and which the dial must not stamp with an old picture.
void PowerMeter::PutSnapshotOnDial(const Window* snapshot) {
  const uint8_t* face = Image(METER_FACE);
  Window* drawn = Drawn().window;
  if (!face || !snapshot || !Is16(drawn) || shapebpp(face) != 8 || (face[0] & SHAPE_PACKED)) return;
  const int32_t w = std::min(Width(face), snapshot->width), h = std::min(Height(face), snapshot->height);
  const uint8_t* mask = face + SHAPE_HEADER_BYTES;
  const size_t maskRow = size_t(shaperowbytes(face));
  for (int32_t y = 0; y < h; ++y) {
    const int32_t sy = rect.top + y;
    if (sy < 0 || sy >= drawn->height) continue;
    for (int32_t x = 0; x < w; ++x) {
      const int32_t sx = rect.left + x;
      if (sx < 0 || sx >= drawn->width || mask[size_t(y) * maskRow + size_t(x)] == 0xFF) continue;
      *Pixel16(drawn, sx, sy) = *Pixel16(snapshot, x, y);
    }
  }
}

void PowerMeter::DrawDecorations(bool lit) {
  if (lit) DrawCentred(Image(METER_HUB), Drawn().window, 0, 0);
  SetFfnFont(gMainFont, &Drawn(), kAlignCentre, 0xFFFF, 0x0000, 1, 1);
  DrawText(kDialCentreX, kDialCentreY, shotLabel);
  if (gCurPlayer && gCurPlayer->powerGuide == 1) DrawMarker(GetGuidedMaximum(), kGuideMarkerColour);
  DrawRiskMeter();
  InvalidateScreenRect(&rect);
}

void PowerMeter::DrawRiskMeter() {
  if (!IsRiskMeterShown()) return;
  DrawCentred(Image(METER_RISK), Drawn().window, 0, 0);
  const int32_t risk = std::clamp(gPredictionResult, int32_t{1}, int32_t{15});
  // Two bands for every two levels: 0 and 1 always, 2 and 3 from level 2 on.
  for (int32_t band = 0; band <= 2 * (risk / 2) + 1 && band + 1 < kRiskLines; ++band)
    CopyBand(riskSegments[band], riskSegments[band + 1], baseSnapshot);
}

bool PowerMeter::IsOnDial(int32_t x, int32_t y) const {
  const uint8_t* face = Image(METER_FACE);
  if (!face || !Visible()) return false;
  if (x < rect.left || x >= rect.right || y < rect.top || y >= rect.bottom) return false;
  if (shapebpp(face) != 8 || (face[0] & SHAPE_PACKED)) return false;
  const int32_t px = x - rect.left, py = y - rect.top;
  if (px >= Width(face) || py >= Height(face)) return false;
  return face[SHAPE_HEADER_BYTES + size_t(py) * size_t(shaperowbytes(face)) + size_t(px)] != 0xFF;
}

bool PowerMeter::IsRiskMeterShown() const {
  const Player* p = gCurPlayer;
  if (!p) return false;
  return (p->flags & (p->club == CLUB_PUTTER ? GOLFER_PUTTING_CADDIE : GOLFER_RISK_METER)) != 0;
}

void PowerMeter::DrawIntoView(Window* depth, uint16_t value) {
  const uint8_t* face = Image(METER_FACE);
  if (!face || !depth || !Visible() || !ForTheGolfer()) return;
  if (depth->bpp != 16 || depth->pitch != depth->width * 2 || shapebpp(face) != 8) return;
  BlitMaskColour16(face + SHAPE_HEADER_BYTES, Width(face), Height(face), rect.left, rect.top, Pixel16(depth, 0, 0),
                   depth->width, depth->height, value);
}

void PowerMeter::DialRay(int32_t position, float r, int32_t* x, int32_t* y) {
  const int32_t a = (kNeedleUnset - position) & 0xFFFF;
  int32_t s = 0, c = 0;
  fixsincos(a, &s, &c);
  const float sa = float(s) / 65536.0f, ca = float(c) / 65536.0f;
  *x = kDialCentreX + int32_t(r * ca);
  *y = kDialCentreY + int32_t(-r * sa);
}

void PowerMeter::PaintNeedleStrip(int32_t position, const Window* source, Rect* out) {
  RiskSegment one{}, two{};
  DialRay(position, innerRadius - 2.0f, &one.x1, &one.y1);
  DialRay(position, outerRadius + 4.0f, &one.x2, &one.y2);
  DialRay(position + kMeterDegree, innerRadius - 2.0f, &two.x1, &two.y1);
  DialRay(position + kMeterDegree, outerRadius + 4.0f, &two.x2, &two.y2);
  if (out) {
    Rect box{0, 0, 0, 0};
    Include(&box, one.x1, one.y1);
    Include(&box, one.x2, one.y2);
    Include(&box, two.x1, two.y1);
    Include(&box, two.x2, two.y2);
    *out = box;
  }
  CopyBand(one, two, source);
}

void PowerMeter::CopyBand(const RiskSegment& one, const RiskSegment& two, const Window* source) {
  Window* drawn = Drawn().window;
  if (!bank || !source || !Is16(source) || !Is16(drawn)) return;
  // Both segments are walked along the first one's major axis; at every
  // coordinate both reach, the span between them (ends included) is copied.
  const bool majorX = std::abs(one.x2 - one.x1) > std::abs(one.y2 - one.y1);
  const Walk a = WalkOf(one, majorX), b = WalkOf(two, majorX);
  const int32_t from = std::max(a.m1, b.m1), to = std::min(a.m2, b.m2);
  for (int32_t m = from; m <= to; ++m) {
    int32_t alo = 0, ahi = 0, blo = 0, bhi = 0;
    if (!a.At(m, &alo, &ahi) || !b.At(m, &blo, &bhi)) continue;
    const int32_t lo = std::min(alo, blo), hi = std::max(ahi, bhi);
    for (int32_t n = lo; n <= hi; ++n) {
      const int32_t x = majorX ? m : n, y = majorX ? n : m;
      const int32_t sx = x - rect.left, sy = y - rect.top;
      if (sx < 0 || sy < 0 || sx >= source->width || sy >= source->height) continue;
      if (x < 0 || y < 0 || x >= drawn->width || y >= drawn->height) continue;
      *Pixel16(drawn, x, y) = *Pixel16(source, sx, sy);
    }
  }
}

void PowerMeter::DrawMarker(int32_t position, uint16_t colour) {
  if (position == kNeedleUnset || !bank) return;
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  DialRay(position, float(int32_t(innerRadius + 1.0f)), &x1, &y1);
  DialRay(position, float(int32_t(outerRadius + 3.0f)), &x2, &y2);
  DrawDialLine(x1 - kDialCentreX, y1 - kDialCentreY, x2 - kDialCentreX, y2 - kDialCentreY, colour, 1);
}

void PowerMeter::DrawDialLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t colour, int32_t thickness) {
  Window* drawn = Drawn().window;
  if (!Is16(drawn) || thickness < 1) return;
  auto plot = [&](int32_t x, int32_t y) {
    for (int32_t j = 0; j < thickness; ++j)
      for (int32_t i = 0; i < thickness; ++i) {
        const int32_t px = kDialCentreX + x + i, py = kDialCentreY + y + j;
        // A damaged bank's radii must not take the line off the buffer.
        if (px >= 0 && py >= 0 && px < drawn->width && py < drawn->height) *Pixel16(drawn, px, py) = colour;
      }
  };
  const int32_t dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
  const int32_t sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  int32_t err = dx + dy;
  for (;;) {
    plot(x1, y1);
    if (x1 == x2 && y1 == y2) break;
    const int32_t e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x1 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y1 += sy;
    }
  }
}

void PowerMeter::RepaintRaised(int32_t old, int32_t now) {
  Rect dirty{0, 0, 0, 0};
  for (int32_t q = now; q >= old; q -= kMeterDegree) {
    Rect box{};
    PaintNeedleStrip(q, litSnapshot, &box);
    Unite(&dirty, box);
  }
  if (now + kMarkerReach > powerMark && powerMark > old - kMarkerReach) DrawMarker(powerMark, kPowerMarkerColour);
  InvalidateScreenRect(&dirty);
}

void PowerMeter::RepaintLowered(int32_t old, int32_t now) {
  Rect dirty{0, 0, 0, 0};
  for (int32_t q = now; q <= old; q += kMeterDegree) {
    Rect box{};
    PaintNeedleStrip(q, baseSnapshot, &box);
    Unite(&dirty, box);
  }
  if (old + kMarkerReach > powerMark && powerMark > old - kMarkerReach) DrawMarker(powerMark, kPowerMarkerColour);
  if (old + kMarkerReach > accuracyMark && accuracyMark > old - kMarkerReach) DrawMarker(accuracyMark, AccuracyColour());
  InvalidateScreenRect(&dirty);
}

void PowerMeter::RepaintTurn() {
  Rect box{0, 0, 0, 0};
  PaintNeedleStrip(needle, baseSnapshot, &box);
  DrawMarker(powerMark, kPowerMarkerColour);
  InvalidateScreenRect(&box);
}

void PowerMeter::FreeSnapshots() {
  if (baseSnapshot) disposewindow(baseSnapshot);
  if (litSnapshot) disposewindow(litSnapshot);
  baseSnapshot = litSnapshot = nullptr;
}

void PowerMeter::HighlightChanged() { Draw(0); }

void PowerMeter::Erase(int32_t toDisplay) {
  if (!inOverlay && rect.right > rect.left)
    CopyBufferRect(&gOffscreens[gDrawnOffscreen], &rect, &gOffscreens[gEraseOffscreen], &rect);
  if (rect.right > rect.left) {
    if (toDisplay) CopyBufferRect(&gDisplay, &rect, &gOffscreens[gDrawnOffscreen], &rect);
    else InvalidateScreenRect(&rect);
  }
  state = METER_IDLE;
}

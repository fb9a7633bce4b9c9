// Drawing and erasing the target arc over the 3-D view: the ribbon's
// segments and its arrowhead, or for putts the target laid on the green's
// height grid with its pin. Every piece is composed in the 8-bit scratch
// image, masked against the Drawn buffer's z-buffer and blended by the
// scratch palette's alpha; erasing copies the clean view back only where
// the z-buffer is not nearer than the piece was.
#include <algorithm>
#include <cstring>

#include "app/res/brush.h"
#include "app/util/app_globals.h"
#include "app/util/offscreen.h"
#include "course/terrain/terrain.h"
#include "course/view/camera.h"
#include "lib/gfx/colour.h"
#include "lib/gfx/draw.h"
#include "lib/gfx/fillpoly.h"
#include "lib/gfx/poly.h"
#include "lib/gfx/shape.h"
#include "lib/gfx/shapebank.h"
#include "lib/gfx/window.h"
#include "lib/sys/byteorder.h"
#include "lib/sys/shape_types.h"
#include "round/physics/launch.h"
#include "round/player/clubs.h"
#include "round/player/player.h"
#include "roundui/target_arc.h"

const int32_t gArcMarkerShape[4][2] = {{0, 0}, {20, 20}, {20, 65}, {40, 0}};
Rect gArcMarkerRect = kEmptyRect;

namespace {

bool IsEmpty(const Rect& r) { return r.left == -1 && r.top == -1 && r.right == -1 && r.bottom == -1; }

void Join(Rect* into, const Rect& r) {
  if (IsEmpty(r)) return;
  if (IsEmpty(*into)) {
    *into = r;
    return;
  }
  into->left = std::min(into->left, r.left);
  into->top = std::min(into->top, r.top);
  into->right = std::max(into->right, r.right);
  into->bottom = std::max(into->bottom, r.bottom);
}

OffscreenBuffer& DrawnBuffer() { return gOffscreens[gDrawnOffscreen]; }
OffscreenBuffer& EraseBuffer() { return gOffscreens[gEraseOffscreen]; }

// The depth rows start after the window's header: read from the base, every
// test would look eight pixels to the left, and an erase beside a nearer
// figure would leave the arc standing along its edge.
const uint16_t* DepthMap(const OffscreenBuffer& b) {
  return b.zbuffer ? reinterpret_cast<const uint16_t*>(GetBitmapBits(b.zbuffer)) : nullptr;
}

// The scratch image's palette block, or null.
uint8_t* ScratchPalette() {
  if (!gArcScratch) return nullptr;
  return const_cast<uint8_t*>(getshapeclut(gArcScratch->base));
}

bool OnScreen(const Rect& box) {
  return box.right > 0 && box.bottom > 0 && box.left < gScreenWidth && box.top < gScreenHeight;
}

// Clears the scratch pixels whose screen pixel (box, inclusive corners,
// whose top-left is the scratch's origin) lies behind nearer ground, and
// the whole box while it overlaps the excluded inset.
void MaskByDepth(const Rect& box, Window* zWindow, uint32_t depthCode) {
  if (!zWindow || !gArcScratch) return;
  // Cut to the screen first so that scratch and screen stay aligned.
  const Rect screen{std::max(box.left, 0), std::max(box.top, 0), std::min(box.right + 1, zWindow->width),
                    std::min(box.bottom + 1, zWindow->height)};
  if (screen.right <= screen.left || screen.bottom <= screen.top) return;
  const Rect mask{screen.left - box.left, screen.top - box.top, screen.right - box.left, screen.bottom - box.top};
  MarkMaskByDepth(gArcScratch, &mask, zWindow, &screen, uint16_t(depthCode > 0xFFFF ? 0xFFFF : depthCode),
                  kArcClear);
}

// Blends the scratch image at the box's top-left into the window, inside
// (left, top + 1, right + 1, bottom + 1): each piece leaves the row it
// shares with the piece above to that one.
void BlendScratch(Window* window, const Rect& box) {
  if (!setwindowq(window)) return;
  setclip(box.left, box.top + 1, box.right + 1, box.bottom + 1);
  drawshapealpha(gArcScratch->base, box.left, box.top);
  resetclip();
  releasewindow();
}

// The scratch image cleared to the transparent index over w x h.
bool ClearScratch(int32_t w, int32_t h) {
  if (!gArcScratch || !setwindowq(gArcScratch)) return false;
  fillrect(0, 0, std::min(w, gArcScratch->width), std::min(h, gArcScratch->height), kArcClear);
  return true;
}

// The smallest box holding the segment's corners, right and bottom inclusive.
Rect SegmentBox(const ArcSegment& s) {
  Rect box{s.corner[0][0], s.corner[0][1], s.corner[0][0], s.corner[0][1]};
  for (const auto& c : s.corner) {
    box.left = std::min(box.left, c[0]);
    box.top = std::min(box.top, c[1]);
    box.right = std::max(box.right, c[0]);
    box.bottom = std::max(box.bottom, c[1]);
  }
  return box;
}

// The arc's rectangle copied to the display at once, or marked for the
// next screen update.
void Present(const Rect& r, int32_t toDisplay) {
  if (IsEmpty(r)) return;
  Rect copy = r;
  if (toDisplay) CopyBufferRect(&gDisplay, &copy, &DrawnBuffer(), &copy);
  else InvalidateScreenRect(&copy);
}

}  // namespace

void SetArcScratchPalette() {
  uint8_t* pal = ScratchPalette();
  if (!pal) return;
  pal[0] = CLUT_16BIT_ALPHA;
  putle16(pal + 4, 256);
  putle16(pal + 6, 1);
  const uint32_t room = shapesize(pal);
  const auto put = [&](uint32_t index, uint32_t entry) {
    if (16 + 4 * (index + 1) <= room) putle32(pal + 16 + 4 * index, entry);
  };
  put(1, kArcPaletteFlight);
  put(2, kArcPaletteHazard);
  put(3, kArcPaletteSpare);
  put(255, 0);
}

void DrawArcMarker(Window* window, int32_t x, int32_t y, float scale, uint8_t colour, Rect* out, Window* zWindow,
                   uint32_t depthCode) {
  FillPoint p[4];
  // The products are taken at more than single precision and truncated,
  // so that 0.35 (0.349999994 as a float) makes 20 into 6 on every machine.
  for (int i = 0; i < 4; ++i) {
    p[i].x = int32_t(double(gArcMarkerShape[i][0]) * double(scale));
    p[i].y = int32_t(double(gArcMarkerShape[i][1]) * double(scale));
  }
  if (ClearScratch(p[3].x + 1, p[2].y + 1)) {
    const FillPoint a[3] = {p[0], p[1], p[2]}, b[3] = {p[1], p[2], p[3]};
    fillpolyalt(colour, 3, a);
    fillpolyalt(colour, 3, b);
    releasewindow();
  }
  Rect r;
  r.left = x - p[2].x;
  r.top = y - p[2].y;
  r.right = r.left + p[3].x;
  r.bottom = r.top + p[2].y;
  if (out) *out = r;
  if (!OnScreen(r) || !gArcScratch) return;
  MaskByDepth(r, zWindow, depthCode);
  BlendScratch(window, r);
}

void TargetArc::Draw(int32_t toDisplay) {
  if (shown != 1 || !Visible() || !gCurPlayer || !gCurPlayer->IsHuman()) return;
  // The brush layer's scratch is shared: taken afresh for every picture.
  gArcScratch = gScaledDrawScratch;
  OffscreenBuffer& drawn = DrawnBuffer();
  if (gCurPlayer->club == CLUB_PUTTER) {
    puttMode = 1;
    uint8_t* pal = ScratchPalette();
    if (pal && targetBrush.loaded && Brush::Lock(&targetBrush) == ERR_NONE) {
      const uint8_t* t = targetBrush.colourTable;
      if (t && t != targetBrush.lockedShape) {
        const uint32_t size = std::min(shapesize(t), shapesize(pal));
        // The scratch keeps its own link to the next block.
        std::memcpy(pal + 4, t + 4, size > 4 ? size - 4 : 0);
        pal[0] = t[0];
      }
    }
    DrawPuttTarget();
    rect = puttRect;
    if (!IsEmpty(rect)) {
      ++rect.right;
      ++rect.bottom;
    }
  } else if (gArcSegments) {
    puttMode = 0;
    Rect running = kEmptyRect;
    SetArcScratchPalette();
    DrawArcMarker(drawn.window, int32_t(gArcEndPoint[0]), int32_t(gArcEndPoint[1]), kArcMarkerScale, gArcEndKind,
                  &gArcMarkerRect, drawn.zbuffer, gArcEndDepth);
    running = gArcMarkerRect;
    const int32_t count = std::clamp(gArcSegmentCount, int32_t{0}, int32_t{kArcSegmentRoom});
    for (int32_t i = count - 1; i >= 0; --i) {
      const ArcSegment& s = gArcSegments[i];
      const Rect box = SegmentBox(s);
      if (OnScreen(box) && ClearScratch(box.right - box.left + 1, box.bottom - box.top + 1)) {
        FillPoint q[4];
        for (int k = 0; k < 4; ++k) q[k] = {s.corner[k][0] - box.left, s.corner[k][1] - box.top};
        fillpolyalt(s.kind, 4, q);
        releasewindow();
        MaskByDepth(box, drawn.zbuffer, s.depth);
        BlendScratch(drawn.window, box);
      }
      Join(&running, box);
    }
    rect = running;
  } else {
    return;
  }
  Present(rect, toDisplay);
}

void TargetArc::Erase(int32_t toDisplay) {
  if (shown != 1) return;
  OffscreenBuffer& drawn = DrawnBuffer();
  OffscreenBuffer& clean = EraseBuffer();
  const uint16_t* z = DepthMap(drawn);
  if (puttMode == 1) {
    ErasePuttTarget();
  } else if (gArcSegments) {
    Rect running = kEmptyRect;
    if (!IsEmpty(gArcMarkerRect)) {
      const Rect& m = gArcMarkerRect;
      CopyPixelsByDepth(&drawn, &clean, m.left, m.top, m.right + 1, m.bottom + 2, z, uint16_t(gArcEndDepth));
      Join(&running, Rect{m.left, m.top, m.right + 1, m.bottom + 2});
    }
    const int32_t count = std::clamp(gArcSegmentCount, int32_t{0}, int32_t{kArcSegmentRoom});
    for (int32_t i = count - 1; i >= 0; --i) {
      const ArcSegment& s = gArcSegments[i];
      const Rect box = SegmentBox(s);
      const Rect r{box.left, box.top, box.right + 1, box.bottom + 1};
      CopyPixelsByDepth(&drawn, &clean, r.left, r.top, r.right, r.bottom, z, uint16_t(s.depth));
      Join(&running, r);
    }
    rect = running;
  } else {
    return;
  }
  Present(rect, toDisplay);
}

void TargetArc::ErasePuttTarget() {
  rect = puttRect;
  if (IsEmpty(rect)) return;
  ++rect.bottom;
  CopyPixelsByDepth(&DrawnBuffer(), &EraseBuffer(), rect.left, rect.top, rect.right, rect.bottom,
                    DepthMap(DrawnBuffer()), uint16_t(nearestNodeDepth));
}

void TargetArc::DrawPuttTarget() {
  const float h = GetTerrainHeight(gAimPoint.x, gAimPoint.y);
  const Vec3 p1{gAimPoint.x, gAimPoint.y, h}, p2{gAimPoint.x, gAimPoint.y, h + 0.5f};
  int32_t s1x = 0, s1y = 0, s2x = 0, s2y = 0;
  Camera::ProjectToScreen(&gMainCamera, p1, &s1x, &s1y);
  Camera::ProjectToScreen(&gMainCamera, p2, &s2x, &s2y);
  DrawTargetTexture(gAimPoint);
  const uint16_t depth = ArcDepthCode(Camera::WorldToCamera(&gMainCamera, p1).z);
  OffscreenBuffer& drawn = DrawnBuffer();
  Rect pin = kEmptyRect;
  const Rect clip = drawn.rect;
  if (pinBrush.loaded && s1y - s2y > 0)
    Brush::DrawScaledOccluded(&pinBrush, &drawn, &pin, pinBrush.width, s1y - s2y, s1x, s1y, drawn.zbuffer, depth,
                              &clip);
  Join(&puttRect, pin);
}

void TargetArc::DrawTargetTexture(const Vec3& a) {
  puttRect = kEmptyRect;
  if (!nodeScreen || !nodeTexel || !nodeDepth || !gArcScratch) return;
  const float U = gGridCentreX - a.x - 0.5f, V = gGridCentreY + a.y - 0.5f;
  const int32_t c0 = int32_t(U), r0 = int32_t(V);
  const int32_t fu = int32_t(float(kPuttTexelsPerYard) * (U - float(c0)));
  const int32_t fv = int32_t(float(kPuttTexelsPerYard) * (V - float(r0)));
  const int32_t nU = (fu + 105) / kPuttTexelsPerYard, nV = (fv + 105) / kPuttTexelsPerYard;
  // Texels past the last cell's (a negative fraction) would need a fifth
  // node: held to the 4 x 4 the node arrays have.
  const int32_t cols = std::clamp(nU + 1, 1, 4), rows = std::clamp(nV + 1, 1, 4);
  const Camera* cam = gViewCamera ? gViewCamera : &gMainCamera;
  nearestNodeDepth = 0xFFFF;
  bool valid[kPuttNodes] = {};
  for (int32_t j = 0; j < rows; ++j)
    for (int32_t i = 0; i < cols; ++i) {
      const int32_t c = c0 + i, r = r0 + j, k = j * 4 + i;
      if (c < 0 || r < 0 || c >= gGridWidth || r >= gGridHeight) continue;
      const float wx = gGridCentreX - float(c), wy = float(r) - gGridCentreY;
      const Vec3 world{wx, wy, GetTerrainHeight(wx, wy)};
      nodeTexel[k][0] = kPuttTexelsPerYard * i + 56 - fu;
      nodeTexel[k][1] = kPuttTexelsPerYard * j + 56 - fv;
      const Vec3 cp = Camera::WorldToCamera(cam, world);
      nodeDepth[k] = ArcDepthCode(cp.z);
      nearestNodeDepth = std::min(nearestNodeDepth, nodeDepth[k]);
      if (cp.z > 0.0f) {
        Camera::CameraToScreen(cam, Camera::Perspective(cam, cp), &nodeScreen[k][0], &nodeScreen[k][1]);
      } else {
        nodeScreen[k][0] = nodeScreen[k][1] = -2000;
      }
      valid[k] = true;
    }
  // The arc keeps its pictures locked from its load on.
  if (!targetBrush.loaded || Brush::Lock(&targetBrush) != ERR_NONE) return;
  const uint8_t* texture = targetBrush.lockedShape;
  OffscreenBuffer& drawn = DrawnBuffer();
  for (int32_t j = 0; j + 1 < rows; ++j)
    for (int32_t i = 0; i + 1 < cols; ++i) {
      const int32_t ks[4] = {j * 4 + i, j * 4 + i + 1, (j + 1) * 4 + i + 1, (j + 1) * 4 + i};
      if (!valid[ks[0]] || !valid[ks[1]] || !valid[ks[2]] || !valid[ks[3]]) continue;
      Rect box{nodeScreen[ks[0]][0], nodeScreen[ks[0]][1], nodeScreen[ks[0]][0], nodeScreen[ks[0]][1]};
      for (int32_t k : ks) {
        box.left = std::min(box.left, nodeScreen[k][0]);
        box.top = std::min(box.top, nodeScreen[k][1]);
        box.right = std::max(box.right, nodeScreen[k][0]);
        box.bottom = std::max(box.bottom, nodeScreen[k][1]);
      }
      // A cell behind the eye, or one larger than the scratch, is left out.
      if (box.left <= -2000 || box.top <= -2000 || !OnScreen(box)) continue;
      if (!ClearScratch(box.right - box.left + 1, box.bottom - box.top + 1)) continue;
      PolyPoint uv[4], xy[4];
      for (int k = 0; k < 4; ++k) {
        uv[k] = {nodeTexel[ks[k]][0] << 16, nodeTexel[ks[k]][1] << 16};
        xy[k] = {nodeScreen[ks[k]][0] - box.left, nodeScreen[ks[k]][1] - box.top};
      }
      drawpoly(texture, 4, uv, xy, -1, 1);
      releasewindow();
      MaskByDepth(box, drawn.zbuffer, nodeDepth[ks[0]]);
      if (setwindowq(drawn.window)) {
        setclip(box.left, box.top, box.right, box.bottom);
        drawshapealpha(gArcScratch->base, box.left, box.top);
        resetclip();
        releasewindow();
      }
      Join(&puttRect, box);
    }
  if (!IsEmpty(puttRect)) InvalidateScreenRect(&puttRect);
}

#include "course/view/blimp_cam.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/res/brush.h"
#include "app/util/bitmap_buffer.h"
#include "app/util/file_spec.h"
#include "app/util/offscreen.h"
#include "app/util/pixels.h"
#include "app/util/rand_table.h"
#include "course/anim/ball_animation.h"
#include "course/load/hole_description.h"
#include "course/load/hole_objects.h"
#include "course/terrain/hole_render.h"
#include "course/terrain/terrain.h"
#include "lib/gfx/draw.h"
#include "lib/gfx/shape.h"
#include "lib/gfx/shapebank.h"
#include "lib/gfx/window.h"
#include "lib/sys/byteorder.h"
#include "lib/sys/shape_types.h"
#include "os/time.h"
#include "round/game/game_queries.h"
#include "round/physics/ball_state.h"
#include "round/player/player.h"

BlimpCam gBlimpCam;

namespace {

const char* const kSpinBankNames[3] = {"drawspin.fsh", "backspin.fsh", "fadespin.fsh"};
constexpr uint16_t kPinColour = 0xFFEA;
constexpr int32_t kPinSize = 10;
constexpr int32_t kWindowCentreX = 672, kWindowCentreY = 102;

// The course and hole the game is on; (-1, -1) outside a game.
void CurrentHole(int16_t* course, int16_t* hole) {
  *course = gGame ? int16_t(CurrentGameHeader()->courseIndex) : -1;
  *hole = gGame ? int16_t(CurrentGameHeader()->currentHole) : -1;
}

// Ties to even, as the processor's rounding does.
int32_t Round(float v) { return int32_t(std::nearbyint(v)); }

// The colour of a random one of the first 256 texels of the class's
// texture through the shade's palette; the draw advances the shared index
// whether or not the class has a texture.
uint16_t GroundColour(uint8_t lieByte) {
  const uint8_t texel = NextRandByte();
  const uint8_t* texture = gLieTextures.classes[lieByte >> 4].texture;
  const uint8_t* palette = gLieTextures.palettes[lieByte & 0x0F];
  if (!texture || !palette) return 0;
  const uint32_t n = uint32_t(getle16(texture + 4)) * getle16(texture + 6);
  if (n == 0) return 0;
  const uint8_t index = texture[SHAPE_HEADER_BYTES + texel % std::min<uint32_t>(n, 256)];
  return getle16(palette + 2 * index);
}

}  // namespace

BlimpCam::BlimpCam() { PaintPinIcon(); }

BlimpCam::~BlimpCam() {
  // Static objects go after the graphics library has let its window space
  // go: the map's bitmap is freed by the shutdown (and by each hole's load),
  // never here.
}

void BlimpCam::PaintPinIcon() {
  std::memset(pinIcon, 0, sizeof pinIcon);
  pinIcon[0] = SHAPE_16BIT;
  putle16(pinIcon + 4, kPinSize);
  putle16(pinIcon + 6, kPinSize);
  uint8_t* px = pinIcon + SHAPE_HEADER_BYTES;
  // A staff in column 0 with a small flag at its top left.
  for (int32_t y = 0; y < kPinSize; ++y)
    for (int32_t x = 0; x < kPinSize; ++x)
      if (x == 0 || (x <= 3 && y <= 2)) putle16(px + 2 * (y * kPinSize + x), kPinColour);
}

ErrorCode BlimpCam::LoadSpinIcons() {
  BlimpCam& b = gBlimpCam;
  if (b.iconsLoaded) return ERR_NONE;
  for (int i = 0; i < 3; ++i) {
    FileSpec ui = gUiDir;
    const ErrorCode e = Sprite::LoadBank(&ui, kSpinBankNames[i], &b.spinBanks[i]);
    if (e != ERR_NONE) {
      for (int k = 0; k < i; ++k) Sprite::FreeBank(&b.spinBanks[k]);
      return e;
    }
  }
  b.iconsLoaded = 1;
  b.iconsOpen = 0;
  return ERR_NONE;
}

void BlimpCam::FreeSpinIcons() {
  BlimpCam& b = gBlimpCam;
  if (b.iconsLoaded) {
    for (int i = 0; i < 3; ++i) {
      Sprite::Close(&b.spinIcons[i]);
      b.spinIcons[i] = Sprite{};
      Sprite::FreeBank(&b.spinBanks[i]);
    }
  }
  b.iconsLoaded = 0;
  b.iconsOpen = 0;
  FreeMap();
}

SpriteBank* BlimpCam::GetSpinBank(int i) {
  if (i < 0 || i >= 3 || !gBlimpCam.iconsLoaded) return nullptr;
  return &gBlimpCam.spinBanks[i];
}

void BlimpCam::FreeMap() {
  BlimpCam& b = gBlimpCam;
  if (b.mapPixels) {
    FreeBitmapBuffer(b.mapBitmap);
    b.mapPixels = nullptr;
    b.mapBitmap = nullptr;
    b.mapWidth = b.mapHeight = 0;
  }
  b.mapCourse = b.mapHole = -1;
}

ErrorCode BlimpCam::PrepareIcons() {
  PaintPinIcon();
  return OpenIcons(gViewCamera);
}

ErrorCode BlimpCam::OpenIcons(Camera* view) {
  viewCamera = view;
  // Without its banks the camera still shows the map, with no ball sprite.
  if (!iconsLoaded) return ERR_NONE;
  iconsOpen = 0;
  OffscreenBuffer* page = &gOffscreens[gDrawnOffscreen];
  for (int i = 0; i < 3; ++i) {
    const ErrorCode e = Sprite::Open(page, &spinBanks[i], 1, &spinIcons[i], 0x10000, 0, 0, nullptr, 0, 0, 0, 0);
    if (e != ERR_NONE) return e;
    Sprite::SetShading(&spinIcons[i], page, nullptr, 0);
  }
  iconsOpen = 1;
  return ERR_NONE;
}

void BlimpCam::SetView(Camera* view) { OpenIcons(view); }

ErrorCode BlimpCam::SetupForShot(const TerrainCell* cells, int32_t W, int32_t H, int force) {
  BlimpCam& b = gBlimpCam;
  if (const ErrorCode e = b.PrepareIcons(); e != ERR_NONE) return e;
  const uint32_t pip = CurrentPip1Camera();
  if (pip != PIP1_BLIMP_CAM && pip != PIP1_RANDOM && !force) return ERR_NONE;
  int16_t course, hole;
  CurrentHole(&course, &hole);
  if (b.mapPixels && b.mapHole == hole && b.mapCourse == course) return ERR_NONE;
  if (!cells || W < 2 || H < 2) return ERR_NONE;

  // A wide hole gets a map about 330 pixels high, a long one about 440 wide.
  b.mapScale = H <= W ? float(H - 1) / 330.0f : float(W - 1) / 440.0f;
  b.mapInvScale = 1.0f / b.mapScale;
  const float mw = std::trunc(float(W) * b.mapInvScale), mh = std::trunc(float(H) * b.mapInvScale);
  FreeMap();
  if (!(mw >= 1.0f && mh >= 1.0f && mw <= 32767.0f && mh <= 32767.0f)) return ERR_MEMORY_FULL;
  b.mapBitmap = CreateBitmapBuffer(int16_t(mw), int16_t(mh), 16, 0, 0, nullptr);
  if (!b.mapBitmap || !b.mapBitmap->base) {
    FreeBitmapBuffer(b.mapBitmap);
    b.mapBitmap = nullptr;
    return ERR_MEMORY_FULL;
  }
  b.mapWidth = uint16_t(mw);
  b.mapHeight = uint16_t(mh);
  // The rows start after the bitmap's shape header, where the markers drawn
  // through the window land too.
  b.mapPixels = reinterpret_cast<uint16_t*>(GetBitmapBits(b.mapBitmap));
  const int32_t pitch = b.mapBitmap->pitch / 2;

  // The ground, a texel of the cell's lie at random for every pixel.
  const int64_t cellCount = int64_t(W) * H;
  float fy = 0.0f;
  for (int32_t y = 0; y < b.mapHeight; ++y, fy += b.mapScale) {
    uint16_t* row = b.mapPixels + int64_t(y) * pitch;
    float fx = 0.0f;
    for (int32_t x = 0; x < b.mapWidth; ++x, fx += b.mapScale) {
      const int64_t k = int64_t(fy) * W + int64_t(fx);
      if (k < cellCount) row[x] = GroundColour(cells[k].lie);
    }
    gRandIndex = uint8_t(gRandIndex + gRandTable[y & 0xFF]);
  }

  // The markers: objects on ground that can be aimed at, and the pin.
  const int32_t pinCell =
      gHoleInfo ? gHoleInfo->pinCells[std::min<uint16_t>(gGame ? CurrentGameHeader()->pinPlacement : 0, kPinPlacements - 1)]
                : -1;
  for (int64_t c = 0; c < cellCount; ++c) {
    const int32_t r = int32_t(c / W), q = int32_t(c % W);
    const uint8_t object = cells[c].object;
    bool marked = false;
    if (!(object & 0x80) && gLieTargetable[cells[c].lie >> 4])
      marked = b.DrawMarker(object, Round(float(q) * b.mapInvScale), Round(float(r) * b.mapInvScale));
    // The pin's own marker where its flag has no map picture of its own: on
    // a green that may be aimed at the pin would otherwise never show.
    if (!marked && c == pinCell && object >= 0x50 && object <= 0x5B)
      b.DrawMarker(-1, int32_t(float(q) * b.mapInvScale), int32_t(float(r) * b.mapInvScale));
  }
  b.mapCourse = course;
  b.mapHole = hole;
  return ERR_NONE;
}

bool BlimpCam::DrawMarker(int32_t id, int32_t x, int32_t y) {
  if (!mapPixels) return false;
  if (id == -1) {
    // Rows of the bitmap are packed: a 16-bit bitmap's pitch is its width.
    BlitTransparent16(reinterpret_cast<const uint16_t*>(pinIcon + SHAPE_HEADER_BYTES), kPinSize, kPinSize, x,
                      y - kPinSize, mapPixels, mapBitmap->pitch / 2, mapHeight);
    return true;
  }
  if (id <= 0 || id >= kHoleObjectTypes || !gHoleObjects) return false;
  HoleObject& o = gHoleObjects[id];
  Brush* image = &o.mapImage;
  if (image->loaded != 1 || (!image->image && !image->packedImage) || mapHeight == 0 || gGridHeight <= 0)
    return false;
  const double size = double(o.height) / 65536.0 * (double(o.widthFactor) / 65536.0) * double(mapHeight) /
                      double(gGridHeight);
  const int32_t s = int32_t(std::nearbyint(size));
  if (s < 3) return false;
  OffscreenBuffer target{};
  target.window = mapBitmap;
  Brush::DrawScaledIfLoaded(image, &target, nullptr, s, s, x, y, nullptr);
  return true;
}

void BlimpCam::Show() {
  live = uint8_t(IsAvailable() ? 1 : 0);
  if (!live || !gCurPlayer) return;
  const Vec3 p = gCurPlayer->ball.position;
  // The first drawing counts as a move.
  lastBallPos = Vec3{p.x + 1.0f, p.y, p.z};
  Draw(os::ticks(), 1);
  lastBallPos = p;
}

void BlimpCam::Draw(uint32_t now, int drawFrame) {
  if (!gCurPlayer || !gCells) return;
  const BallState& ball = gCurPlayer->ball;
  const Vec3 p = ball.position;
  const Vec3 spin = ball.spin;
  const int32_t W = gGridWidth, H = gGridHeight;
  const float tx = p.x < 0.0f ? p.x - 0.5f : p.x + 0.5f;
  const float ty = p.y < 0.0f ? p.y - 0.5f : p.y + 0.5f;
  const int32_t col = Round(float(W) / 2.0f - tx), row = Round(ty + float(H) / 2.0f);
  if (col < 0 || col >= W || row < 0 || row >= H) return;
  int16_t course, hole;
  CurrentHole(&course, &hole);
  if (!mapPixels || mapHole != hole || mapCourse != course) SetupForShot(gCells, W, H, 1);
  if (!mapPixels) return;
  if (drawFrame) DrawShotWindowFrame();

  const int s = spin.z > 0.0f ? 0 : spin.z == 0.0f ? 1 : 2;
  const float h = std::max(0.0f, p.z - gCurPlayer->ballLiePoint.z + 2.0f);

  // The map scrolls with the ball and stops at its edges, where the ball
  // leaves the centre of the window. A map smaller than the window is shown
  // whole; the source never leaves the map.
  const int32_t mx = int32_t(float(Round(float(W) / 2.0f - p.x)) * mapInvScale);
  const int32_t my = int32_t(float(Round(p.y + float(H) / 2.0f)) * mapInvScale);
  const int32_t copyW = std::min<int32_t>(kShotWindowWidth, mapWidth);
  const int32_t copyH = std::min<int32_t>(kShotWindowHeight, mapHeight);
  int32_t sx = mx - kShotWindowWidth / 2, sy = my - 82;
  int32_t bx = kWindowCentreX, by = kWindowCentreY;
  if (sx < 0) bx = kWindowCentreX + sx, sx = 0;
  if (sx > mapWidth - copyW) bx += sx - (mapWidth - copyW), sx = mapWidth - copyW;
  if (sy < 0) by = kWindowCentreY + sy, sy = 0;
  if (sy > mapHeight - copyH) by += sy - (mapHeight - copyH), sy = mapHeight - copyH;
  markerX = bx, markerY = by;

  OffscreenBuffer* page = &gOffscreens[gDrawnOffscreen];
  int32_t pw = 0, ph = 0;
  if (uint8_t* base = LockBufferPixels(page, &pw, &ph)) {
    const int32_t dstPitch = page->window->pitch;
    const int32_t srcPitch = mapBitmap->pitch / 2;
    const int32_t w = std::min(copyW, pw - kShotWindow.left);
    for (int32_t y = 0; y < copyH && kShotWindow.top + y < ph; ++y) {
      if (w <= 0) break;
      std::memcpy(base + int64_t(kShotWindow.top + y) * dstPitch + kShotWindow.left * 2,
                  mapPixels + int64_t(sy + y) * srcPitch + sx, size_t(w) * 2);
    }
    UnlockBufferPixels(page);
  }

  const bool onGround = (ball.flags & BALL_ON_GROUND) != 0;
  const bool done = (ball.flags & BALL_HOLED) || (onGround && IsWaterLie(ball.GetLieByte()));
  if (!done) {
    if (!onGround && gCurPlayer->ballAnimation && gCurPlayer->ballAnimation->shadowBank && page->window) {
      if (const uint8_t* shadow = shapebankentry(gCurPlayer->ballAnimation->shadowBank, 2)) {
        setwindow(page->window);
        setclip(kShotWindow.left, kShotWindow.top, kShotWindow.right, kShotWindow.bottom);
        drawshapealpha(shadow, bx, by);
        resetclip();
        releasewindow();
      }
    }
    // The spin picture turns at |S| / 2 steps a second once the ball has
    // left the point it was shown at.
    if ((p.x != lastBallPos.x || p.y != lastBallPos.y || p.z != lastBallPos.z) &&
        int32_t(now - nextSpinTime) >= 0) {
      const float r = std::sqrt(spin.x * spin.x + spin.y * spin.y + spin.z * spin.z) * 0.5f;
      if (r == 0.0f) {
        spinFrame = 0;
      } else {
        nextSpinTime = now + uint32_t(1000.0f / r);
        spinFrame = spinFrame >= 3 ? 0 : spinFrame + 1;
      }
    }
    if (iconsLoaded && iconsOpen) {
      Sprite& icon = spinIcons[s];
      int32_t frame = 3 * std::clamp(int32_t(h), 1, 13) + spinFrame;
      if (onGround) frame = std::min(frame, icon.frameCount / 4);
      iconFrame = frame;
      if (Sprite::SetFrame(&icon, int16_t(frame)) == ERR_NONE && icon.brush.loaded == 1) {
        Sprite::SetPosition(&icon, Point{int32_t(float(bx) - h), by});
        Brush::DrawScaled(&icon.brush, page, nullptr, icon.brush.width, icon.brush.height, icon.x, icon.y,
                          &frameRect);
      }
    }
  }
  InvalidateScreenRect(&frameRect);
  FlushScreen();
}

/*
 * Shows the current golfer standing at his ball before the swing, as a still picture scaled into
 * the 3D view. Prepare loads one picture per swing page for the current player's slot the first
 * time, and on later calls only recomputes position, scale and depth. DrawCurrent then picks the
 * page from the player's swing type, draws it against the depth buffer and records the rectangle
 * and page, which Erase and the brush and family queries read afterwards. Prepare must therefore
 * have run for a slot before anything of it is drawn.
 */
#include "roundui/golfer_overlay.h"

#include <algorithm>
#include <cmath>

#include "app/res/sprite_bank.h"
#include "app/ui/golf_button.h"
#include "app/util/offscreen.h"
#include "course/anim/ball_animation.h"
#include "course/anim/golfer_animation.h"
#include "course/view/camera.h"
#include "round/game/game_queries.h"
#include "round/player/golfer_art.h"
#include "round/player/golfer_profiles.h"
#include "round/player/player.h"
#include "round/player/roster.h"

GolferAddressOverlay* gAddressOverlay = nullptr;

namespace {

// Indexed by page number, so the order must agree with AddressPageOfSwing: SWING_SHORT gives page
// 2, and entry 2 here is SWING_SHORT.
constexpr int32_t kPageFamily[kAddressPages] = {SWING_NORMAL, SWING_WOOD, SWING_SHORT, SWING_PUTT};
constexpr uint16_t kAddressMemFlags = 0x300;

// Without a game this is slot 0; a player number outside the overlay's slots gives -1, which
// callers must test before indexing.
int32_t CurrentSlot() {
  const int32_t s = gGame ? CurrentGameHeader()->currentPlayer : 0;
  return s >= 0 && s < kAddressSlots ? s : -1;
}

// The golfer's height in yards and his picture's height in pixels, from
// the profile's figure entry.
bool FigureSize(const Player* p, float* yards, float* pixels) {
  // The height in yards is stored as 16.16 fixed point, the picture's height as whole pixels. A
  // false return also covers a zero pixel height, which Place would otherwise divide by.
  if (!p) return false;
  const int32_t row = GetFigureRow(p->golferId);
  *yards = float(gGolferProfiles.figure[row][kSwingGolferHeight]) / 65536.0f;
  *pixels = float(gGolferProfiles.figure[row][kSwingFrameHeight]);
  return *pixels > 0.0f;
}

// Projects the foot and a point one golfer's height above it; their distance on screen is the
// height the picture should have. When the figure's size is unknown, the entry keeps its earlier
// scale, while position and depth are still updated.
void Place(AddressEntry* e, const Player* p) {
  const Vec3 foot = p->ballLiePoint;
  float yards = 0.0f, pixels = 0.0f;
  int32_t fx = 0, fy = 0, hx = 0, hy = 0;
  Camera::ProjectToScreen(&gMainCamera, foot, &fx, &fy);
  if (FigureSize(p, &yards, &pixels)) {
    Camera::ProjectToScreen(&gMainCamera, Vec3{foot.x, foot.y, foot.z + yards}, &hx, &hy);
    // The floor keeps a distant golfer from shrinking away. The scale is 16.16: 100 pixels on
    // screen for a 200 pixel picture gives 32768, one half.
    const float h = std::max(std::fabs(float(fy - hy)), kAddressMinHeight);
    e->scale = int32_t(h / pixels * 65536.0f);
  }
  e->x = fx;
  e->y = fy;
  e->depth = AddressDepth(&gMainCamera, foot);
}

}  // namespace

int32_t AddressPageOfSwing(int32_t swingType) {
  switch (swingType) {
    case SWING_WOOD: return 1;
    case SWING_SHORT: return 2;
    case SWING_PUTT:
    case SWING_HOLED_PUTT: return 3;
    default: return 0;
  }
}

// Maps 0 to 350 yards of view depth onto even values from 0x8000 to 0xFFFE, clamping outside that
// range. At 175 yards, 175 * 65536 / 700 is 16384, which becomes 0xC000 before the bias.
uint16_t AddressDepth(const Camera* camera, const Vec3& point) {
  const float d = Camera::WorldToCamera(camera, point).z;
  uint16_t depth;
  if (d >= 350.0f)
    depth = 0xFFFE;
  else if (d <= 0.0f)
    depth = 0x8000;
  else
    depth = uint16_t((uint32_t(int32_t(d * 65536.0f) / 700) & ~1u) | 0x8000u);
  // Values grow with distance, so taking the bias off places the figure slightly nearer than its
  // foot point.
  return uint16_t(depth - kAddressDepthBias);
}

GolferAddressOverlay::GolferAddressOverlay(uint32_t flags)
    : Control(flags, kAddressOverlayId, kAddressOverlayKind, 0, nullptr) {
  rect = kEmptyRect;
}

GolferAddressOverlay::~GolferAddressOverlay() {
  // The brushes belong to the overlay; slots that Prepare never finished are skipped.
  for (int s = 0; s < kAddressSlots; ++s) {
    if (!loaded[s]) continue;
    for (auto& page : pages) Brush::Free(&page[s].brush);
  }
  if (gAddressOverlay == this) gAddressOverlay = nullptr;
}

void GolferAddressOverlay::SetSuppressed(int32_t on) { suppressed = on; }

// The slot comes from the game's current player, not from the argument, so the player passed in
// must be the current one.
void GolferAddressOverlay::Prepare(GolferAddressOverlay* o, Player* player) {
  const int32_t slot = CurrentSlot();
  if (!o || !player || slot < 0) return;
  if (!o->loaded[slot]) {
    // No page counts as drawn until the next DrawCurrent, so GetCurrentBrush returns null
    // meanwhile.
    o->page = -1;
    GolferAnimation* figure = player->animations[0];
    // The player's animation 0 and frame bank 0 are borrowed for each page in turn, so each
    // picture has to be taken into its own brush before the next page loads.
    for (int k = 0; k < kAddressPages; ++k) {
      AddressEntry& e = o->pages[k][slot];
      if (figure) figure->Close();
      player->swingKind[0] = kNoSwingKind;
      Golfer::PlaceAnimation(player, &gMainCamera, 0, kPageFamily[k], player->ballLiePoint);
      // The single-frame address pictures: only the pose is needed.
      if (Golfer::LoadSwingFrames(player, 0, kPageFamily[k], &gMainCamera, 0, 0, 1) == ERR_NONE) {
        Brush::Free(&e.brush);
        e.brush = Brush{};
        SpriteBank::LoadBrush(&player->frameBanks[0], 1, &e.brush, kAddressMemFlags, 1);
      }
      e.frame = 0;
      e.shown = 1;
      Place(&e, player);
    }
    o->loaded[slot] = 1;
    // Hands animation 0 back closed and with no swing recorded, so the last page's putt does not
    // linger as the player's swing.
    if (figure) figure->Close();
    player->swingKind[0] = kNoSwingKind;
  } else {
    for (auto& page : o->pages) Place(&page[slot], player);
  }
  player->ShowFlagAttendant(&gMainCamera);
}

// With force the suppression is ignored and the figure also writes its depth. An early return
// leaves the recorded rectangle and page as they were.
void GolferAddressOverlay::DrawCurrent(GolferAddressOverlay* o, int32_t update, int32_t force) {
  if (!o || (o->suppressed && !force)) return;
  const int32_t slot = CurrentSlot();
  Player* p = gCurPlayer;
  if (slot < 0 || !p || !o->loaded[slot] || !o->Visible()) return;
  const int32_t page = AddressPageOfSwing(p->GetSwingType());
  if (CurrentRoster())
    for (int32_t s = 0; s < kRosterSlots; ++s)
      if (Player* q = CurrentRoster()->GetPlayer(s); q && q->InPlay() && q->ballAnimation)
        q->ballAnimation->DrawInMainView();
  AddressEntry& e = o->pages[page][slot];
  OffscreenBuffer* drawn = &gOffscreens[gDrawnOffscreen];
  Rect out = kEmptyRect;
  if (e.brush.loaded && e.brush.height > 0) {
    // The product is taken in 64 bits before the shift: a height of 200 at scale 32768 gives 100
    // pixels.
    const int32_t h = int32_t((int64_t{e.brush.height} * e.scale) >> 16);
    const int32_t w = int32_t((int64_t{e.brush.width} * e.scale) >> 16);
    // A brush that was already locked stays locked afterwards; only a lock taken here is released.
    const bool locked = e.brush.lockedShape != nullptr;
    if (w > 0 && h > 0 && (locked || Brush::Lock(&e.brush) == ERR_NONE)) {
      // Drawn as part of the composed view the figure leaves its depth.
      if (force)
        Brush::DrawScaledOccludedWithDepth(&e.brush, drawn, &out, w, h, e.x, e.y, drawn->zbuffer, e.depth, nullptr);
      else
        Brush::DrawScaledOccluded(&e.brush, drawn, &out, w, h, e.x, e.y, drawn->zbuffer, e.depth, nullptr);
      if (!locked) Brush::Unlock(&e.brush);
    }
  }
  // Stored even when nothing was drawn, so that Erase does not restore an area from an earlier
  // draw.
  o->rect = out;
  o->page = page;
  if (out == kEmptyRect) return;
  if (update)
    CopyRectToDisplay(out);
  else
    InvalidateScreenRect(&out);
}

void GolferAddressOverlay::Draw(int32_t update) { DrawCurrent(this, update, 0); }

// Restores the background under the last drawn rectangle. A direct copy to the display needs no
// invalidation; otherwise the area is left to the next refresh.
void GolferAddressOverlay::Erase(int32_t update) {
  const int32_t slot = CurrentSlot();
  if (slot < 0 || rect == kEmptyRect) return;
  if (loaded[slot] && Visible()) {
    CopyBufferRect(&gOffscreens[gDrawnOffscreen], &rect, &gOffscreens[gEraseOffscreen], &rect);
    if (update) {
      CopyRectToDisplay(rect);
      return;
    }
  }
  InvalidateScreenRect(&rect);
}

// Combines the page last drawn with the slot current now. The overlay keeps ownership of the
// brush.
Brush* GolferAddressOverlay::GetCurrentBrush(GolferAddressOverlay* o) {
  const int32_t slot = CurrentSlot();
  if (!o || o->page < 0 || slot < 0 || !o->loaded[slot]) return nullptr;
  Brush* b = &o->pages[o->page][slot].brush;
  return b->loaded ? b : nullptr;
}

int32_t GolferAddressOverlay::GetPageFamily(GolferAddressOverlay* o) {
  if (!o || o->page < 0 || o->page >= kAddressPages) return -1;
  return kPageFamily[o->page];
}

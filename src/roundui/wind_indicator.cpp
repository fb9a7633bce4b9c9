/*
 * Draws the wind arrow of the round's screen and lets it waver in gusts. Load fetches the pictures
 * and makes the first gust due at once; from then on Idle picks a new sector whenever a gust falls
 * due, then erases and redraws. The sector comes from the wind's direction relative to the
 * camera's heading, plus a random push. DrawArrow records what it covered in rect and marks the
 * depth there, and Erase relies on both to put the view back, so an erase has to come before rect
 * changes.
 */
#include "roundui/wind_indicator.h"

#include <cstdio>

#include "app/res/ffn_font.h"
#include "app/res/sprite_bank.h"
#include "app/ui/golf_button.h"
#include "app/ui/screen.h"
#include "app/util/app_globals.h"
#include "app/util/file_spec.h"
#include "app/util/offscreen.h"
#include "app/util/random.h"
#include "course/view/camera.h"
#include "course/view/game_view.h"
#include "os/time.h"
#include "round/game/game_queries.h"
#include "round/player/player.h"
#include "roundui/screen_root.h"

WindIndicator* gWindIndicator = nullptr;

namespace {

OffscreenBuffer* Drawn() { return &gOffscreens[gDrawnOffscreen]; }
OffscreenBuffer* EraseBuffer() { return &gOffscreens[gEraseOffscreen]; }

int WindSetting() { return gCurPlayer ? gCurPlayer->GetWindSetting() : 0; }
bool HumanInTheWind() { return gCurPlayer && gCurPlayer->IsHuman() && WindSetting() != 0; }

// On failure the brush is left blank, and its null lockedShape is how DrawArrow knows to skip that
// picture.
void LoadLocked(Brush* b, const char* name) {
  if (Brush::Load(b, &gUiDir, name, BRUSH_UNPACK_ON_LOAD, 0, 0, 0) == ERR_NONE && b->loaded &&
      Brush::Lock(b) == ERR_NONE)
    return;
  Brush::Free(b);
  *b = Brush{};
}

void FreeLocked(Brush* b) {
  if (b->lockedShape) Brush::Unlock(b);
  Brush::Free(b);
  *b = Brush{};
}

}  // namespace

// Angles count 65536 to the full turn, so the top four bits of the wrapped sum give a sector from
// 0 to 15. Wind 1000 with heading 5000 and no gust gives -4000, which wraps to 61536 and falls in
// sector 15.
int32_t WindSectorOf(int32_t windDirection, int32_t heading, int32_t gust) {
  int32_t a = windDirection - heading + gust;
  while (a < 0) a += 65536;
  while (a > 65535) a -= 65536;
  return a >> 12;
}

int32_t GetWindDirectionSector() {
  const int32_t wind = CurrentGameView() ? CurrentGameView()->windDirection : 0;
  const Camera* camera = gViewCamera ? gViewCamera : &gMainCamera;
  // The push is smaller than one sector (4096), so the arrow shows either the true sector or the
  // next one up, with 15 going round to 0.
  return WindSectorOf(wind, camera->heading, Random31() % 4096);
}

// Setting 1 waits 66 to 1731 ticks, other settings 50 to 715, so the stronger wind flickers
// faster. A random value of 2000 gives 400 and 52.
uint32_t WindGustInterval(int windSetting, int32_t random) {
  if (random < 0) random = -random;
  return windSetting == 1 ? 66u + uint32_t(random % 1666) : 50u + uint32_t(random % 666);
}

WindIndicator::WindIndicator() : Control(CONTROL_ENABLED | CONTROL_VISIBLE, 0, CONTROL_KIND_WIND, 0, nullptr) {}

WindIndicator::~WindIndicator() {
  RestoreBackground();
  FreeLocked(&background);
  for (Brush& b : arrows) FreeLocked(&b);
  if (gWindIndicator == this) gWindIndicator = nullptr;
}

int32_t WindIndicator::Load() {
  LoadLocked(&background, "bgwind.fsh");
  arrowX = kWindArrowX;
  arrowY = kWindArrowY;
  SpriteBank bank{};
  if (SpriteBank::Load(&bank, &gUiDir, "wind.fsh", 0) == ERR_NONE) {
    // Sector s uses shape s + 1 of the bank. A shape that fails to load leaves its sector without
    // an arrow, and Load still returns 0.
    for (int s = 0; s < kWindSectors; ++s) {
      if (SpriteBank::LoadBrush(&bank, uint32_t(s + 1), &arrows[s], 0, 1) == ERR_NONE && arrows[s].image)
        Brush::Lock(&arrows[s]);
      else
        FreeLocked(&arrows[s]);
    }
    SpriteBank::Free(&bank);
  }
  rect = Rect{arrowX, arrowY, arrowX + arrows[0].width, arrowY + arrows[0].height};
  gustInterval = WindGustInterval(WindSetting(), Random31());
  nextGust = os::ticks();
  sector = GetWindDirectionSector();
  return 0;
}

bool WindIndicator::Idle() {
  if (!Visible() || gInputBlocked || !HumanInTheWind()) return true;
  const uint32_t now = os::ticks();
  // The signed difference keeps the comparison right when the tick counter wraps past zero.
  if (int32_t(now - nextGust) < 0) return true;
  nextGust = now + gustInterval;
  gustInterval = WindGustInterval(WindSetting(), Random31());
  sector = GetWindDirectionSector();
  Erase(0);
  DrawArrow(WindSetting());
  return true;
}

int32_t WindIndicator::DrawArrow(int windSetting) {
  if (!Visible()) return 0;
  const Rect screen{0, 0, 800, 600};
  Rect area = kEmptyRect;
  if (background.lockedShape) Brush::DrawClipped(&background, Drawn(), arrowX, arrowY, &area, &screen);
  const int32_t bw = background.lockedShape ? background.width : kWindArrowWidth;
  const int32_t bh = background.lockedShape ? background.height : kWindArrowHeight;
  // The mask keeps the index inside the array, which holds while kWindSectors is a power of two.
  Brush* arrow = &arrows[sector & (kWindSectors - 1)];
  if (arrow->lockedShape) {
    Rect drawn = kEmptyRect;
    // Centres the arrow on the background: one 10 pixels wider than the arrow shifts it right by
    // 5, and without a background the shift is 0.
    Brush::DrawClipped(arrow, Drawn(), arrowX + (bw - kWindArrowWidth) / 2, arrowY + (bh - kWindArrowHeight) / 2,
                       &drawn, &screen);
    if (area == kEmptyRect)
      area = drawn;
    else if (!(drawn == kEmptyRect))
      UnionRect(&area, &drawn, &area);
  }
  if (area == kEmptyRect) return 0;
  rect = area;
  MarkDrawnDepth(rect, 1);
  markersCleared = 1;
  lastSector = sector;
  std::snprintf(text, sizeof text, "%s %s", windSetting == 1 ? "10 mph" : "20 mph", "");
  if (gMainFont) {
    SetFfnFont(gMainFont, Drawn(), kAlignCentre, 0xFFFF, 0x0000, 0, 1);
    DrawText(arrowX + bw / 2, rect.bottom - GetFontHeight(), text);
  }
  InvalidateScreenRect(&rect);
  return 0;
}

void WindIndicator::RestoreBackground() {
  // The flag is nonzero while the depth mark from DrawArrow stands, so a second call does nothing.
  if (!markersCleared) return;
  MarkDrawnDepth(rect, 0);
  markersCleared = 0;
}

void WindIndicator::Erase(int32_t update) {
  RestoreBackground();
  if (rect == kEmptyRect) return;
  CopyBufferRect(Drawn(), &rect, EraseBuffer(), &rect);
  // Every sector's arrow goes, the first one's too.
  if (update)
    CopyRectToDisplay(rect);
  else
    InvalidateScreenRect(&rect);
}

void WindIndicator::Draw(int32_t update) {
  if (!Visible()) return;
  Erase(0);
  // Tested after the erase, so an old arrow disappears when the wind is off or the current player
  // is not human.
  if (!HumanInTheWind()) return;
  DrawArrow(WindSetting());
  if (update) CopyRectToDisplay(rect);
}

ErrorCode CreateWindIndicator(Screen* screen) {
  auto* w = new WindIndicator();
  if (!w) return ERR_MEMORY_FULL;
  gWindIndicator = w;
  w->Load();
  const ErrorCode err = screen->AddControl(w);
  if (err != ERR_NONE) {
    delete w;
    gWindIndicator = nullptr;
  }
  return err;
}

void UpdateWindIndicator() {
  // Draws over what is there without erasing, and for a non-human player too, unlike Draw.
  if (gWindIndicator && WindSetting() != 0) gWindIndicator->DrawArrow(WindSetting());
}

void ShowWindIndicator(int on) {
  if (gWindIndicator) gWindIndicator->Show(on, 1);
}

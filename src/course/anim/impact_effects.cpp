#include "course/anim/impact_effects.h"

#include <algorithm>
#include <new>

#include "app/res/brush.h"
#include "course/anim/anim_list.h"
#include "course/view/camera.h"
#include "round/game/game_queries.h"
#include "round/game/shot_results.h"
#include "round/physics/vector.h"
#include "round/player/player.h"

SpriteBank gImpactBanks[kImpactBanks] = {};
int32_t gImpactEffectFrames[kImpactBanks] = {1, 1, 1};

namespace {

// One effect object per kind for the whole run. They are never destroyed:
// at exit the memory their frames came from may be gone already.
ImpactEffect* Effects() {
  alignas(ImpactEffect) static unsigned char storage[sizeof(ImpactEffect) * kImpactKinds];
  static ImpactEffect* effects = [] {
    ImpactEffect* e = reinterpret_cast<ImpactEffect*>(storage);
    for (int k = 0; k < kImpactKinds; ++k) new (&e[k]) ImpactEffect;
    return e;
  }();
  return effects;
}
const char* const kBankNames[kImpactBanks] = {"divot.fsh", "sand.fsh", "splash.fsh"};
// Yards above the point whose projection sizes the effect.
constexpr float kEffectHeight[kImpactBanks] = {0.5f, 1.0f, 0.5f};

}  // namespace

ImpactEffect* GetImpactEffect(int32_t kind) { return kind >= 0 && kind < kImpactKinds ? &Effects()[kind] : nullptr; }

void MeasureImpactEffectFrames() {
  for (int k = 0; k < kImpactBanks; ++k) {
    SpriteBank* bank = &gImpactBanks[k];
    int32_t tallest = 1;
    for (uint32_t f = 1; bank->handle && f + 1 <= bank->imageCount; ++f) {
      Brush b{};
      if (SpriteBank::LoadFramePalette(bank, f, &b) == ERR_NONE) tallest = std::max<int32_t>(tallest, b.height);
      Brush::Free(&b);
    }
    gImpactEffectFrames[k] = tallest;
  }
}

void CloseImpactEffects() {
  for (int k = 0; k < kImpactKinds; ++k) {
    ImpactEffect& e = Effects()[k];
    StopAnimation(&e);
    e.Close();
    e.bank = nullptr;
  }
}

ErrorCode StartImpactEffect(ImpactEffect** slot, int32_t kind, Animation* waitFor, Camera* view, Point screen,
                            uint32_t depth, Vec3 world) {
  if (slot) *slot = nullptr;
  if (kind < 0 || kind >= kImpactKinds) return ERR_NONE;
  const int32_t base = kind >= 3 ? kind - 3 : kind;
  // A divot without the main view's following stays drawn when it is done.
  const int32_t transient = base == kImpactDivot && !gPip2On ? 0 : 1;
  ImpactEffect* e = &Effects()[kind];
  e->Stop();
  if (base == kImpactDivot && CurrentMainView() == MAIN_VIEW_SNAP_TO_LIE && view == &gThirdCamera)
    return ERR_NONE;
  ErrorCode err = ERR_NONE;
  SpriteBank* bank = &gImpactBanks[base];
  if (!bank->handle) {
    err = ShapeAnimation::LoadUiSpriteBank(bank, kBankNames[base]);
    // Sized by its own frames, never by the height of one pixel.
    if (err == ERR_NONE) MeasureImpactEffectFrames();
  }
  e->SetScreenPos(screen);
  if (err == ERR_NONE) {
    int32_t x = 0, y = 0;
    Camera::ProjectToScreen(view, Vec3{world.x, world.y, world.z + kEffectHeight[base]}, &x, &y);
    const int64_t scale = (int64_t(screen.y - y) << 16) / std::max<int32_t>(1, gImpactEffectFrames[base]);
    err = e->Open(bank, int32_t(scale), view, depth, 0);
    e->ownsBank = 0;
  }
  if (base == kImpactDivot && gCurPlayer) AddShotSpot(gCurPlayer->ballLiePoint, 0);
  if (err != ERR_NONE) return err;
  e->waitFor = waitFor;
  e->drawWhileHeld = 0;
  AddAnimation(ANIM_SPRITE, e, transient, transient, 1);
  if (slot) *slot = e;
  return ERR_NONE;
}

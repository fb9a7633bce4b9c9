/*
 * Supplies the cursor's drawing as plain functions over a brush and a shell animation, gathered in
 * one record that InstallUtilityHooks hands to the cursor code. The arrow lives in one static
 * brush, refilled on each load; the wait animation is a heap object, deleted through its own hook.
 */
#include "app/main/util_hooks.h"

#include <new>

#include "app/res/brush.h"
#include "app/ui/shell_animation.h"
#include "app/util/file_spec.h"

namespace {

// The cursor keeps one static arrow record.
Brush gArrowBrush{};

Brush* LoadArrow() {
  // Brush::Load overwrites the record without freeing it, so a second load would lose the old
  // handles.
  Brush::Free(&gArrowBrush);
  // Locked once, for good: it is drawn every frame.
  if (Brush::Load(&gArrowBrush, &gMenusDir, kCursorArrowFile, 0, 0, 0, 0) != ERR_NONE ||
      Brush::Lock(&gArrowBrush) != ERR_NONE) {
    // Load can give ERR_NONE with no image held, which the lock then refuses. Clearing the record
    // also drops the loaded flag, which Load sets early.
    Brush::Free(&gArrowBrush);
    gArrowBrush = Brush{};
    return nullptr;
  }
  return &gArrowBrush;
}

void FreeArrow(Brush* arrow) {
  Brush::Free(arrow);
  *arrow = Brush{};
}

void ArrowCentre(const Brush* arrow, int32_t* x, int32_t* y) {
  *x = arrow->hotX;
  *y = arrow->hotY;
}

// Brush::Draw takes the centre off itself: (20, 10) with centre (1, 1) starts at (19, 9).
void DrawArrow(Brush* arrow, OffscreenBuffer* target, int32_t x, int32_t y) { Brush::Draw(arrow, target, x, y); }

ShellAnimation* NewWaitAnimation() {
  ShellAnimation* a = nullptr;
  try {
    a = ShellAnimation::FromUiArchive(kWaitAnimationFile, 0, 0, ANIM_END_LOOP, kWaitAnimationFps, 0, ANIM_TO_DISPLAY);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  // Without its bank it would never run: the wait cursor then shows nothing.
  if (a && !a->bank) {
    delete a;
    a = nullptr;
  }
  return a;
}

void DeleteWaitAnimation(ShellAnimation* a) { delete a; }
void StartWaitAnimation(ShellAnimation* a) { a->Start(); }
void StopWaitAnimation(ShellAnimation* a) { a->Stop(0); }

void DrawWaitAnimation(ShellAnimation* a, int32_t x, int32_t y) {
  a->SetPosition(x, y);
  a->Update();
}

}  // namespace

CursorArtHooks GameCursorArt() {
  CursorArtHooks h;
  h.loadArrow = LoadArrow;
  h.freeArrow = FreeArrow;
  h.arrowCentre = ArrowCentre;
  h.drawArrow = DrawArrow;
  h.newWaitAnimation = NewWaitAnimation;
  h.deleteWaitAnimation = DeleteWaitAnimation;
  h.startWaitAnimation = StartWaitAnimation;
  h.stopWaitAnimation = StopWaitAnimation;
  h.drawWaitAnimation = DrawWaitAnimation;
  return h;
}

void InstallUtilityHooks() {
  SetCursorArtHooks(GameCursorArt());
}

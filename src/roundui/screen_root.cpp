#include "roundui/screen_root.h"

#include "app/audio/game_audio.h"
#include "app/ui/screen.h"
#include "app/util/app_globals.h"
#include "course/anim/anim_list.h"

int32_t gInputBlocked = 0;

void DispatchMouseDown(int32_t x, int32_t y, uint8_t flags) {
  if (!gInputBlocked && gCurrentScreen) gCurrentScreen->MouseDown(x, y, flags);
}

void DispatchMouseUp(int32_t x, int32_t y, uint8_t flags) {
  if (!gInputBlocked && gCurrentScreen) gCurrentScreen->MouseUp(x, y, flags);
}

void DispatchKeyDown(int16_t code) {
  if (!gInputBlocked && gCurrentScreen) gCurrentScreen->KeyDown(code);
}

void DispatchKeyUp(int16_t code) {
  if (!gInputBlocked && gCurrentScreen) gCurrentScreen->KeyUp(code);
}

void TickActiveScreen() {
  UpdateAllSoundObjects(0);
  TickAnimations();
  if (gCurrentScreen) gCurrentScreen->Idle();
}

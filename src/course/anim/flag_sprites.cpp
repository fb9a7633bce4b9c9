#include "course/anim/flag_sprites.h"

#include "course/anim/anim_list.h"
#include "course/view/camera.h"

SpriteBank gWindFlagBanks[kWindFlagBanks] = {};
FlagAnimation gMainFlag;
FlagAnimation gInsetFlag;

void FlagAnimation::SetView(Camera* camera) {
  viewCamera = camera;
  StopAnimation(this);
  shown = 0;
  if (!camera) return;
  const int32_t x = camera->flagScreenX, y = camera->flagScreenY;
  if (x < 0 || y < 0 || x >= 800 || y >= 600) return;
  screenX = x;
  screenY = y;
  flagDepth = camera->flagDepth;
  shown = 1;
}

void FlagAnimation::Hide() {
  if (!shown) return;
  StopAnimation(this);
  shown = 0;
}

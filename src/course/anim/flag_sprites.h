// The pin flag and the caddie at the pin. Only the least of them is here
// yet: the seven wind banks the common shapes load, the two flags (main
// view and inset) that the renderer shows where it drew the pin or hides.
#pragma once
#include "app/res/sprite_bank.h"
#include "course/anim/animation.h"

constexpr int kWindFlagBanks = 7;
extern SpriteBank gWindFlagBanks[kWindFlagBanks];

class FlagAnimation : public Animation {
 public:
  FlagAnimation() { looping = 1; }
  // Shows the flag in the camera's view at the place the renderer stored in
  // the camera; a place off the screen shows nothing.
  void SetView(Camera* camera) override;
  void Hide();
  int IsShown() const { return shown; }
  void SetShown(int on) { shown = on; }

  int32_t shown = 0;
  int32_t screenX = -2048, screenY = -2048;
  uint16_t flagDepth = 0xfffe;
};
extern FlagAnimation gMainFlag;
extern FlagAnimation gInsetFlag;


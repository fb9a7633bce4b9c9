// The pin flag and the caddie at the pin. Only the least of the flag is
// here yet: the seven wind banks the common shapes load, the two flags
// (main view and inset) that the renderer shows where it drew the pin or
// hides. The caddie stands at the pin while a golfer putts from afar: one
// per view, made on first use, its pictures cached by caddie number.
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


class CaddieSprite : public Animation {
 public:
  ~CaddieSprite() override { image_.Free(); }
  void SetFrozen(int on) override { frozen = on; }
  void SetScreenPos(Point p) override { screenX = p.x, screenY = p.y; }
  int IsDue(uint32_t now) override;
  int IsFinished() override { return frame >= frameCount; }
  // Stops the sprite and deletes it; its view's slot is cleared.
  void Stop() override;
  ErrorCode Update(int* done, uint32_t now) override;
  ErrorCode Open(SpriteBank* frames, int32_t scale, Camera* camera, uint32_t depth);

  SpriteBank* bank = nullptr;  // the cache's; never freed by the sprite
  int32_t scale = 0;           // 16.16
  int32_t screenX = 0, screenY = 0;
  int32_t frame = 1, frameCount = 0;
  uint32_t frameRate = kSpriteBankFrameRate;

 private:
  FrameImage image_;
};
// The main view's caddie and the inset's; null when none stands.
extern CaddieSprite* gCaddieSprite;
extern CaddieSprite* gInsetCaddieSprite;

// Puts the caddie of that number at the pin in the view, facing the camera
// or turned away; null when its pictures are not to be had.
CaddieSprite* ShowCaddie(Camera* view, int32_t number, int front);
// "c<n>f.fsh" or "c<n>b.fsh" from DATA\GOLFER (its "pip" folder for the
// inset) of the installation, else of the game disc; cached by view and
// facing until another number is asked for. Null when it cannot be loaded.
SpriteBank* LoadCaddieBank(CaddieSprite* caddie, int32_t number, int front, int inset);
// Deletes both caddies and frees the cached pictures (the round's end).
void FreeCaddieSprites();

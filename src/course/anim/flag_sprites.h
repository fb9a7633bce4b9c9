// The pin flag and the caddie at the pin. The flag waves in the wind: its
// picture comes from seven banks, chosen by the wind's strength and its
// direction as seen from the camera, and loops while it is shown. There is
// one flag for the main view and one for the inset; the renderer shows it
// where it drew the pin or hides it. The caddie stands at the pin while a
// golfer putts from afar: one per view, made on first use, its pictures
// cached by caddie number.
#pragma once
#include "app/res/sprite_bank.h"
#include "course/anim/animation.h"
#include "course/anim/shape_animation.h"

constexpr int kWindFlagBanks = 7;
// 0 "flagsoft.fsh" (calm), 1 "flaghn.fsh", 2 "flaghe.fsh", 3 "flaghs.fsh",
// 4 "flaghw.fsh", 5 "flaghne.fsh", 6 "flaghnw.fsh".
extern SpriteBank gWindFlagBanks[kWindFlagBanks];

// The bank for a wind setting and the wind's direction less the camera's
// heading (binary angles).
int32_t ChooseFlagBank(int windSetting, uint32_t windLessHeading);

class FlagAnimation : public ShapeAnimation {
 public:
  FlagAnimation() {
    looping = 1;
    ownsBank = 0;
  }
  // Stops the flag and shows it again in the camera's view.
  void SetView(Camera* camera) override;
  int IsDue(uint32_t now) override;
  ErrorCode Update(int* done, uint32_t now) override;
  ErrorCode Erase() override;
  void Redraw(int mode) override { ShapeAnimation::Redraw(mode); }
  ErrorCode Open(SpriteBank* bank, int32_t scale, Camera* view, uint32_t depth, int32_t spare) override;
  // At the place the renderer stored in the camera: nothing off the screen,
  // for a flag under 5 pixels, or without its bank.
  void ShowFlag(Camera* camera);
  void Hide();
  int IsShown() const { return shown; }
  void SetShown(int on) { shown = on; }

  int32_t bankIndex = 0;
  int32_t shown = 0;
};
extern FlagAnimation gMainFlag;
extern FlagAnimation gInsetFlag;


class CaddieSprite : public Animation {
 public:
  ~CaddieSprite() override { image_.Free(); }
  void SetFrozen(int on) override { frozen = on; }
  void SetScreenPos(Point p) override { screenX = p.x, screenY = p.y; }
  int IsDue(uint32_t now) override;
  uint32_t NextDue(uint32_t now) override;
  int IsFinished() override { return frame >= frameCount; }
  // Stops the sprite and deletes it; its view's slot is cleared.
  void Stop() override;
  ErrorCode Update(int* done, uint32_t now) override;
  // Nothing while frozen (composed into the view); else as it was drawn.
  ErrorCode Erase() override;
  // Mode 1, while the in-round panels are composed over the view: he is
  // drawn into the composed page with his depth, so that he stands in it
  // as the view's own objects do (a click on him reads his distance).
  void Redraw(int mode) override { variant = mode; }
  ErrorCode Open(SpriteBank* frames, int32_t scale, Camera* camera, uint32_t depth);

  SpriteBank* bank = nullptr;  // the cache's; never freed by the sprite
  int32_t scale = 0;           // 16.16
  int32_t screenX = 0, screenY = 0;
  Rect clip{};  // the view's part of the screen, set by Open
  int32_t frame = 1, frameCount = 0;
  uint32_t frameRate = kSpriteBankFrameRate;
  int32_t variant = 0;  // 1: drawn with his depth (Redraw)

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

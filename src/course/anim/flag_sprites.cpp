/*
 * Shows a looping flag and a caddie at the pin, both sized from the pin's projected height.
 * ShowFlag projects the pin, picks a bank by wind and view direction, opens it and adds the flag
 * to the animation list. ShowCaddie makes or reuses the one sprite of its view, takes the pictures
 * from a small cache and sets the position before Open. The caddies only point into the cached
 * banks, so FreeCaddieSprites deletes them before the pictures.
 */
#include "course/anim/flag_sprites.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/res/course_data.h"
#include "app/util/file_spec.h"
#include "course/anim/anim_list.h"
#include "course/anim/sprite_depth.h"
#include "round/game/game_queries.h"
#include "app/util/app_globals.h"
#include "course/view/camera.h"
#include "course/view/game_view.h"
#include "round/game/shot_results.h"
#include "round/player/player.h"

SpriteBank gWindFlagBanks[kWindFlagBanks] = {};
FlagAnimation gMainFlag;
FlagAnimation gInsetFlag;

int32_t ChooseFlagBank(int windSetting, uint32_t a) {
  if (windSetting == 0) return 0;
  // The mask wraps a negative difference into one turn of 0x10000. The sectors are centred on the
  // eight directions, so the first one straddles zero. For 0x4000, (0x4000 - 0x1000) >> 13 is 1,
  // which gives bank 2.
  a &= 0xFFFF;
  // Away, then round through across and toward, eighths of a turn wide.
  static constexpr int32_t kBySector[8] = {5, 2, 5, 3, 6, 4, 6, 1};
  if (a < 0x1000 || a >= 0xF000) return 1;
  return kBySector[(a - 0x1000) >> 13];
}

void FlagAnimation::SetView(Camera* camera) {
  viewCamera = camera;
  // ShowFlag can return before its own stop, for a null camera or a point off the screen; without
  // this stop the former view's flag would remain.
  StopAnimation(this);
  SetShown(0);
  ShowFlag(camera);
}

void FlagAnimation::ShowFlag(Camera* camera) {
  if (!camera) return;
  const int32_t x = camera->flagScreenX, y = camera->flagScreenY;
  if (x < 0 || y < 0 || x >= 800 || y >= 600) return;
  StopAnimation(this);
  SetShown(0);
  Vec3 pin{};
  CurrentPinPosition(&pin);
  int32_t bx = 0, by = 0, tx = 0, ty = 0;
  Camera::ProjectToScreen(camera, pin, &bx, &by);
  Camera::ProjectToScreen(camera, Vec3{pin.x, pin.y, pin.z + 0.5f}, &tx, &ty);
  // Half a unit of height at the pin is the measure: 35 pixels give 35 / 70 = 0.5, or 32768 in
  // 16.16.
  const float h = std::fabs(float(by - ty));
  if (h < 5.0f) return;
  const int32_t scale = int32_t(h / 70.0f * 65536.0f);
  screenPos = Point{x, y};
  if (x >= gScreenWidth || y >= gScreenHeight) return;
  viewCamera = camera;
  const int wind = gCurPlayer ? gCurPlayer->GetWindSetting() : 0;
  const int32_t windDirection = CurrentGameView() ? CurrentGameView()->windDirection : 0;
  bankIndex = ChooseFlagBank(wind, uint32_t(windDirection - camera->heading));
  SpriteBank* frames = &gWindFlagBanks[bankIndex];
  if (!frames->handle) return;  // not loaded
  if (Open(frames, scale, camera, camera->flagDepth, 0) != ERR_NONE) return;
  SetFrameRate(wind == 0 ? 0x20000u : wind == 2 ? 0xC0000u : 0xA0000u);
  if (AddAnimation(ANIM_SPRITE, this, 0, 0, 0) != 0) {
    ErrorBox(ERR_MEMORY_FULL, 0);
    return;
  }
  SetShown(1);
}

void FlagAnimation::Hide() {
  if (!shown) return;
  StopAnimation(this);
  SetShown(0);
}

ErrorCode FlagAnimation::Open(SpriteBank* frames, int32_t scale, Camera* view, uint32_t spriteDepth, int32_t spare) {
  SetShown(0);
  const ErrorCode e = ShapeAnimation::Open(frames, scale, view, spriteDepth, spare);
  Redraw(0);
  return e;
}

int FlagAnimation::IsDue(uint32_t now) {
  if (!CurrentRoundRunning()) return 0;
  if (frame >= frameCount) {
    // Round again: the flag never ends.
    frame = 1;
    lastFrameTime = now;
    return 1;
  }
  return ShapeAnimation::IsDue(now);
}

ErrorCode FlagAnimation::Update(int* done, uint32_t now) {
  *done = 0;
  // Erase has the same test, so an inset flag that is not drawn while gPip1On is off is not erased
  // either.
  if (this == &gInsetFlag && !gPip1On) return ERR_NONE;
  if (!IsAppActive() || !viewCamera) return ERR_NONE;
  if (frame >= frameCount) frame = 1;
  return ShapeAnimation::Update(done, now);
}

ErrorCode FlagAnimation::Erase() {
  if (this == &gInsetFlag && !gPip1On) return ERR_NONE;
  return ShapeAnimation::Erase();
}

CaddieSprite* gCaddieSprite = nullptr;
CaddieSprite* gInsetCaddieSprite = nullptr;

namespace {

struct CaddieBank {
  int32_t number;
  int32_t loaded;
  SpriteBank bank;
};
// By (inset, front).
CaddieBank gCaddieBanks[2][2] = {};

// Turned away, the caddie stands behind the pin.
constexpr int32_t kTurnedAwayDepth = 184;

}  // namespace

uint32_t CaddieSprite::NextDue(uint32_t now) {
  if (IsDue(now)) return now;
  if (frozen || !bank || hold || IsFinished()) return kNeverDue;
  // The end of another animation cannot be foretold, so a waiting sprite is looked at again after
  // kAnimationFrameMs.
  if (waitFor || lastFrameTime == 0 || frameRate == 0) return now + kAnimationFrameMs;
  return lastFrameTime + uint32_t((1000ull << 16) / frameRate);
}

int CaddieSprite::IsDue(uint32_t now) {
  if (frozen || !bank) return 0;
  if (hold) return drawWhileHeld && !drawn;
  if (waitFor && !waitFor->IsFinished()) return 0;
  if (IsFinished()) return !drawn;
  if (lastFrameTime == 0 || frameRate == 0) return 1;
  // A rate of 0xA0000, ten frames a second, gives 65536000 / 655360 = 100 ms. The unsigned
  // difference stays right when the clock wraps past zero.
  return now - lastFrameTime >= uint32_t((1000ull << 16) / frameRate);
}

ErrorCode CaddieSprite::Update(int* done, uint32_t now) {
  *done = 0;
  if (frozen) return ERR_NONE;
  // One frame a pass, however much time went by; a held, waiting or finished sprite is drawn again
  // at the frame it has.
  if (!hold && !IsFinished() && !(waitFor && !waitFor->IsFinished())) {
    ++frame;
    lastFrameTime = now;
  }
  DrawFrame(image_.Get(bank, frame), scale, screenX, screenY, &clip, variant == 1);
  *done = IsFinished();
  return ERR_NONE;
}

ErrorCode CaddieSprite::Erase() {
  if (frozen) return ERR_NONE;
  return EraseByDepth();
}

ErrorCode CaddieSprite::Open(SpriteBank* frames, int32_t frameScale, Camera* camera, uint32_t spriteDepth) {
  if (!frames || !frames->handle) return ERR_INVALID_HANDLE;
  image_.Free();
  bank = frames;
  scale = frameScale;
  viewCamera = camera;
  // In the landing spot's window he stands as the golfer there does: at
  // twice the size, at the window's place and cut off at its edge.
  const bool inset = camera != gViewCamera;
  const uint32_t pip2 = CurrentPip2Mode();
  if (inset && (pip2 & (PIP2_TO_LIE | PIP2_TO_PIN)) != 0) scale *= 2;
  if (inset && pip2 != 0) {
    clip = kInsetWindow;
    // Added to the position already there, so SetScreenPos has to come before each Open; a second
    // Open without it would shift him twice.
    screenX += kInsetWindow.left;
    screenY += kInsetWindow.top;
  } else {
    clip = Rect{0, 0, gScreenWidth, gScreenHeight};
  }
  depth = spriteDepth & 0xFFFE;
  frame = 1;
  frameCount = int32_t(frames->imageCount);
  frameRate = frames->frameRate ? frames->frameRate : kSpriteBankFrameRate;
  lastFrameTime = 0;
  return ERR_NONE;
}

// The object is gone on return and must not be used again; with its slot null, ShowCaddie makes a
// new one.
void CaddieSprite::Stop() {
  // Leaves the list first: the destructor would too, without a stop.
  ForgetAnimation(this);
  if (gCaddieSprite == this) gCaddieSprite = nullptr;
  if (gInsetCaddieSprite == this) gInsetCaddieSprite = nullptr;
  delete this;
}

SpriteBank* LoadCaddieBank(CaddieSprite* caddie, int32_t number, int front, int inset) {
  if (caddie) caddie->hold = 1;
  CaddieBank& entry = gCaddieBanks[inset ? 1 : 0][front ? 1 : 0];
  if (entry.loaded && entry.number == number) return &entry.bank;
  if (entry.loaded) SpriteBank::Free(&entry.bank);
  // Cleared before the load, so that a failure leaves the entry empty and the freed pictures are
  // not handed out next time.
  entry.loaded = 0;
  char name[16];
  std::snprintf(name, sizeof name, "c%1d%c.fsh", int(number % 10), front ? 'f' : 'b');
  const char* sub = inset ? "DATA|GOLFER|PIP" : "DATA|GOLFER";
  FileSpec folder = gInstallDir;
  FileSpec::AppendPath(&folder, sub);
  if (!FileSpec::FolderExists(&folder)) {
    LocateGameDisc();
    folder = gDiscDir;
    FileSpec::AppendPath(&folder, sub);
  }
  if (SpriteBank::Load(&entry.bank, &folder, name, 0) != ERR_NONE) return nullptr;
  entry.number = number;
  entry.loaded = 1;
  entry.bank.frameRate = kSpriteBankFrameRate;
  return &entry.bank;
}

CaddieSprite* ShowCaddie(Camera* view, int32_t number, int front) {
  if (!view || !gGame) return nullptr;
  const int inset = view != gViewCamera;
  CaddieSprite*& slot = inset ? gInsetCaddieSprite : gCaddieSprite;
  if (!slot) slot = new CaddieSprite;
  if (!slot) return nullptr;
  CaddieSprite* c = slot;
  c->waitFor = nullptr;
  c->SetView(view);
  SpriteBank* bank = LoadCaddieBank(c, number, front, inset);
  if (!bank) {
    slot = nullptr;
    delete c;
    return nullptr;
  }
  Vec3 pin{};
  CurrentPinPosition(&pin);
  int32_t x = 0, y = 0, tx = 0, ty = 0;
  Camera::ProjectToScreen(view, pin, &x, &y);
  Camera::ProjectToScreen(view, Vec3{pin.x, pin.y, pin.z + 2.0f}, &tx, &ty);
  c->SetScreenPos(Point{x, y});
  // The height of two units at the pin, at least 4 pixels so that the scale cannot fall to zero:
  // 100 pixels give 100 / 200, or 32768.
  const float h = std::max(4.0f, std::fabs(float(y - ty)));
  const int32_t scale = int32_t(std::lround(h / 200.0f * 65536.0f));
  int32_t depth = SpriteDepth(view, pin, inset);
  // A depth of 500 becomes 316. At 100 the difference is -84, which Open's mask would turn into
  // 65452, hence the floor of zero.
  if (!front) depth = std::max(0, depth - kTurnedAwayDepth);
  c->Open(bank, scale, view, uint32_t(depth));
  // He is returned held, by LoadCaddieBank, and is not put in the animation list here.
  return c;
}

void FreeCaddieSprites() {
  for (CaddieSprite** slot : {&gCaddieSprite, &gInsetCaddieSprite}) {
    delete *slot;
    *slot = nullptr;
  }
  for (auto& byInset : gCaddieBanks)
    for (CaddieBank& b : byInset) {
      if (b.loaded) SpriteBank::Free(&b.bank);
      // An empty entry makes the next LoadCaddieBank read its file again.
      b = CaddieBank{};
    }
}

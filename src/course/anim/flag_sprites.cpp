#include "course/anim/flag_sprites.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/res/course_data.h"
#include "app/util/file_spec.h"
#include "course/anim/anim_list.h"
#include "course/anim/sprite_depth.h"
#include "round/game/game.h"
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

int CaddieSprite::IsDue(uint32_t now) {
  if (frozen || !bank) return 0;
  if (hold) return drawWhileHeld && !drawn;
  if (waitFor && !waitFor->IsFinished()) return 0;
  if (IsFinished()) return !drawn;
  if (lastFrameTime == 0 || frameRate == 0) return 1;
  return now - lastFrameTime >= uint32_t((1000ull << 16) / frameRate);
}

ErrorCode CaddieSprite::Update(int* done, uint32_t now) {
  *done = 0;
  if (frozen) return ERR_NONE;
  if (!hold && !IsFinished() && !(waitFor && !waitFor->IsFinished())) {
    ++frame;
    lastFrameTime = now;
  }
  DrawFrame(image_.Get(bank, frame), scale, screenX, screenY);
  *done = IsFinished();
  return ERR_NONE;
}

ErrorCode CaddieSprite::Open(SpriteBank* frames, int32_t frameScale, Camera* camera, uint32_t spriteDepth) {
  if (!frames || !frames->handle) return ERR_INVALID_HANDLE;
  image_.Free();
  bank = frames;
  scale = frameScale;
  viewCamera = camera;
  depth = spriteDepth & 0xFFFE;
  frame = 1;
  frameCount = int32_t(frames->imageCount);
  frameRate = frames->frameRate ? frames->frameRate : kSpriteBankFrameRate;
  lastFrameTime = 0;
  return ERR_NONE;
}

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
  gGame->GetPinPosition(&pin);
  int32_t x = 0, y = 0, tx = 0, ty = 0;
  Camera::ProjectToScreen(view, pin, &x, &y);
  Camera::ProjectToScreen(view, Vec3{pin.x, pin.y, pin.z + 2.0f}, &tx, &ty);
  c->SetScreenPos(Point{x, y});
  const float h = std::max(4.0f, std::fabs(float(y - ty)));
  const int32_t scale = int32_t(std::lround(h / 200.0f * 65536.0f));
  int32_t depth = SpriteDepth(view, pin, inset);
  if (!front) depth = std::max(0, depth - kTurnedAwayDepth);
  c->Open(bank, scale, view, uint32_t(depth));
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
      b = CaddieBank{};
    }
}

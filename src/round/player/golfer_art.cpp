// The golfer's swing figures: the frames of a swing kind found in the
// installation or on the disc and loaded into a figure slot, the depth the
// figure is drawn with, and the impact effect its swing starts.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "round/game/course_folders.h"
#include "app/res/sprite.h"
#include "app/util/cursor.h"
#include "course/anim/anim_list.h"
#include "course/anim/ball_animation.h"
#include "course/anim/flag_sprites.h"
#include "course/anim/golfer_animation.h"
#include "course/anim/sprite_depth.h"
#include "course/load/hole_description.h"
#include "course/terrain/terrain.h"
#include "course/view/blimp_cam.h"
#include "course/view/camera.h"
#include "course/view/game_view.h"
#include "course/view/shot_camera.h"
#include "round/game/game_queries.h"
#include "round/physics/launch.h"
#include "round/player/clubs.h"
#include "round/player/golfer.h"
#include "round/player/golfer_art.h"
#include "round/player/golfer_profiles.h"
#include "round/player/player.h"
#include "round/game/shot_results.h"
#include "roundui/overhead_map.h"

namespace {

// A name from the table is a plain file name: it never leaves its folder.
bool IsPlainName(const char* name, size_t size) {
  const size_t n = strnlen(name, size);
  if (n == 0 || n == size) return false;
  if (std::strstr(name, "..")) return false;
  return std::strpbrk(name, "\\/|:") == nullptr;
}

// A course may rename its lie classes; the impact effects follow the
// standard names only. Before any hole is described the names are standard.
bool BearsStandardName(uint8_t lieClass) {
  if (lieClass >= kLieClasses || gLieClassNames[lieClass][0] == 0) return true;
  return std::strncmp(gLieClassNames[lieClass], kDefaultLieClassNames[lieClass], kLieNameSize) == 0;
}

// The hole map drawn afresh with its markers at the ball.
void RedrawHoleMap(const Vec3& ball) {
  OverheadMapImage::Draw(0);
  OverheadMapImage::Reset();
  OverheadMapImage::DrawMarkers(ball);
}

const char* CourseKeyOfGame() { return gGame ? CurrentGameHeader()->courseEntry.folder : nullptr; }

// Asks for the course's disc with the game cursor shown; 1 when the player
// confirmed, 0 when the prompt was cancelled (Escape).
int AskForDisc() {
  const bool visible = IsGameCursorVisible();
  if (!visible) ShowGameCursor();
  const int answer = PromptInsertDisc(CourseKeyOfGame(), 1);
  if (!visible) HideGameCursor();
  return answer == 0 ? 1 : 0;
}

}  // namespace

const SwingImageEntry* GetSwingArtEntry(int32_t id, int32_t group, int32_t entry) {
  if (id < 0 || id >= GetProfileGolferCount() || group < 0 || group >= kSwingKinds || entry < 0 || entry > 2)
    return nullptr;
  return &gGolferProfiles.swings[id][group][entry];
}

int32_t SwingGroupOf(int32_t kind) { return kind >= 0 && kind <= 9 ? kind / 2 : 0; }

ErrorCode FindSwingArt(const char* name, int secondView, int prompt, FileSpec* folder) {
  char sub[sizeof gGolferProfiles.golferFolder + 1];
  std::snprintf(sub, sizeof sub, "%.*s", int(sizeof gGolferProfiles.golferFolder),
                secondView ? gGolferProfiles.pipFolder : gGolferProfiles.golferFolder);
  for (int attempt = 0;; ++attempt) {
    if (attempt == 0) {
      *folder = gInstallDir;
    } else {
      if (attempt == 1)
        LocateGameDisc();
      else if (!prompt || !AskForDisc())
        return ERR_READ;  // no disc prompt, or Escape: the file is not to be had
      *folder = gDiscDir;
    }
    if (const ErrorCode e = FileSpec::AppendPath(folder, sub); e != ERR_NONE) return e;
    if (FileSpec::FileExists(folder, name)) return ERR_NONE;
    if (attempt >= 1 && !prompt) return ERR_READ;
  }
}

ErrorCode Golfer::LoadSwingFrames(Golfer* g, uint16_t slot, int32_t kind, Camera* camera, int32_t depthBias,
                                  int secondView, int single) {
  if (!g || slot > 1) return ERR_UNKNOWN;
  GolferAnimation* figure = g->animations[slot];
  if (!figure) return ERR_MEMORY_FULL;
  g->swingKind[slot] = kind;
  figure->Stop();
  const int32_t group = SwingGroupOf(kind);
  const int32_t row = GetFigureRow(g->golferId);
  const SwingImageEntry* entry = GetSwingArtEntry(row, group, slot);
  ErrorCode result = ERR_NONE;
  if (!figure->HoldsFrames()) {
    if (!entry || !IsPlainName(entry->file, sizeof entry->file)) return ERR_READ;
    FileSpec folder;
    result = FindSwingArt(entry->file, secondView, 1, &folder);
    if (result != ERR_NONE) return result;
    if (single) FileSpec::AppendPath(&folder, "single");
    SpriteBank::Free(&g->frameBanks[slot]);
    result = Sprite::LoadBank(&folder, entry->file, &g->frameBanks[slot]);
    if (result != ERR_NONE) return result;
  }
  result = figure->Open(&g->frameBanks[slot], g->swingScale[slot], camera, depthBias, secondView);
  if (entry) figure->frameCount = entry->frames;
  const int32_t* swing = gGolferProfiles.figure[row];
  // Every swing meets the ball at the table's frame; the putts' reactions
  // below depend on it too.
  figure->impactFrame = swing[kSwingImpactBack + slot] & 0xFFFF;
  if (kind < SWING_PUTT) {
    figure->reactionRadius = 0.0f;
    figure->reactionMode = 0;
    figure->reactionNearDistance = -1.0f;
  } else {
    const bool holed = kind >= SWING_HOLED_PUTT;
    // The table keeps the radii in 16.16 yards.
    figure->reactionRadius = float(holed ? swing[kSwingHoledPuttRadius] : swing[kSwingPuttRadius]) / 65536.0f;
    figure->reactionMode = holed ? 1 : 0;
    const int32_t after = int32_t(g->frameBanks[slot].imageCount) - figure->impactFrame;
    figure->reactionNearDistance = after > 30 ? 3.0f : after > 15 ? 2.0f : 1.0f;
  }
  const bool human = row < kFirstProGolferId;
  figure->SetFrameRate(human && group >= 2 ? 15u << 16 : uint32_t(swing[kSwingRateBack + slot]) << 16);
  return result;
}

int Golfer::LocateArtFiles(int32_t id) {
  // The figure the swing will load: a golfer past the course's table swings
  // as its first figure, whose art is what has to be there.
  const SwingImageEntry* entry = GetSwingArtEntry(GetFigureRow(id), 0, 0);
  if (!entry || !IsPlainName(entry->file, sizeof entry->file)) return 0;
  FileSpec folder;
  return FindSwingArt(entry->file, 0, 0, &folder) == ERR_NONE ? 1 : 0;
}

void Golfer::SetFigureScale(uint16_t slot, float footY, float headY) {
  if (slot > 1) return;
  const int32_t* swing = gGolferProfiles.figure[GetFigureRow(golferId)];
  const double frameHeight = swing[kSwingFrameHeight];
  const double golferHeight = swing[kSwingGolferHeight] / 65536.0;
  // A table without heights draws the figure at its frames' size.
  if (frameHeight <= 0.0 || golferHeight <= 0.0) {
    swingScale[slot] = frameScale[slot] = 0x10000;
    return;
  }
  const double pixels = std::max(8.0, std::fabs(double(footY) - double(headY)));
  swingScale[slot] = int32_t(std::lround(pixels / frameHeight * 65536.0));
  frameScale[slot] = int32_t(std::lround(frameHeight / golferHeight * 65536.0));
}

void Golfer::PlaceAnimation(Golfer* g, Camera* camera, uint16_t slot, int32_t kind, const Vec3& foot) {
  if (!g || !camera || slot > 1) return;
  g->swingKind[slot] = kind;
  const float height = float(gGolferProfiles.figure[GetFigureRow(g->golferId)][kSwingGolferHeight]) / 65536.0f;
  int32_t fx = 0, fy = 0, hx = 0, hy = 0;
  Camera::ProjectToScreen(camera, foot, &fx, &fy);
  Camera::ProjectToScreen(camera, Vec3{foot.x, foot.y, foot.z + height}, &hx, &hy);
  g->SetFigureScale(slot, float(fy), float(hy));
  if (GolferAnimation* figure = g->animations[slot]) figure->SetScreenPos(Point{fx, fy});
}

ErrorCode Player::LoadShotFigure(uint16_t slot, Camera* camera, int32_t kind, int secondView) {
  GolferAnimation* figure = animations[slot];
  if (!figure) return ERR_MEMORY_FULL;
  // Another swing or another view loads afresh.
  if (swingKind[slot] != kind || figure->viewCamera != camera) {
    figure->Close();
    swingKind[slot] = kNoSwingKind;
  }
  figure->StopImpactEffect();
  Golfer::PlaceAnimation(this, camera, slot, kind, ballLiePoint);
  // The depth of the view the figure stands in: the inset's has no main
  // view mark, whichever figure the reverse replay puts there.
  const int32_t bias = SwingDepthBias(*this, camera, kind, secondView);
  return Golfer::LoadSwingFrames(this, slot, kind, camera, bias, secondView, 0);
}

ErrorCode Player::StartGolferAnimation(Camera* camera, int32_t kind, int secondView) {
  ErrorCode result = LoadShotFigure(0, camera, kind, secondView);
  if (result == ERR_NONE) result = AttachSwingAnimation(camera, 1, secondView);
  return result;
}

ErrorCode Player::StartGolferAnimation2(Camera* camera, int32_t kind, int secondView, bool shotCameraHides) {
  // The second figure is listed whether or not its frames loaded; one
  // without frames draws nothing.
  const ErrorCode loaded = LoadShotFigure(1, camera, kind, secondView);
  if (loaded == ERR_MEMORY_FULL && !animations[1]) return loaded;
  // Hidden before it is listed: listing primes it, and its primed address
  // frame would stand over the main view's golfer until the next pass.
  if (shotCameraHides && gShotCamera) gShotCamera->HideGolfer(1);
  return AttachSwingAnimation(camera, 0, secondView);
}

ErrorCode Player::StartShotFigures(int32_t kind) {
  ErrorCode result = StartGolferAnimation(&gMainCamera, kind, 0);
  // The second figure swings in the inset, or only for a shot camera that
  // follows this shot: then from the main camera's place, its own sprite
  // kept off the main view, which has its golfer already.
  const bool second = gPip1On || (gShotCamera && gShotCamera->live);
  if (result != ERR_NONE || !second) return result;
  if (!gPip1On) *gInsetCamera = gMainCamera;
  return StartGolferAnimation2(gInsetCamera, kind + 1, gPip1On ? 1 : 0, !gPip1On);
}

ErrorCode Player::StartSwappedFigures(int32_t kind) {
  // Both figures show in a view of their own, so no shot camera hides one.
  ErrorCode result = StartGolferAnimation(gInsetCamera, kind, 1);
  if (result == ERR_NONE) result = StartGolferAnimation2(gViewCamera, kind + 1, 0);
  GolferAnimation* inset = animations[0];
  GolferAnimation* shown = animations[1];
  if (result == ERR_NONE && inset && shown) {
    // The ball stays listed as the main figure readied it; only the strike
    // moves to the figure the full view shows.
    shown->ball = inset->ball;
    shown->ballLaunched = 0;
    inset->ball = nullptr;
  }
  return result;
}

ErrorCode Player::AttachSwingAnimation(Camera* camera, int main, int secondView) {
  GolferAnimation* figure = animations[main ? 0 : 1];
  if (!figure) return ERR_MEMORY_FULL;
  ErrorCode result = ERR_NONE;
  CaddieSprite*& caddieSlot = secondView ? gInsetCaddieSprite : gCaddieSprite;
  if (main) {
    if (caddieSlot) caddieSlot->Stop();  // its stop deletes it
    if (ballAnimation) {
      ball.SetPosition(ballLiePoint);
      ballAnimation->SetView(gViewCamera);
      ballAnimation->LoadShapes();
    }
    result = ErrorCode(figure->PrepareBall(ballAnimation));
    if (!caddieSlot) ShowFlagAttendant(camera);
    if (CaddieSprite* c = caddieSlot) {
      AddAnimation(ANIM_SPRITE, c, 0, 0, 1);
      c->waitFor = figure;
    }
  } else {
    figure->ball = nullptr;
    figure->waitFor = nullptr;
  }
  if (result == ERR_NONE) result = ErrorCode(AddAnimation(main ? ANIM_MAIN_GOLFER : ANIM_SECOND_GOLFER, figure, 0, 0, 1));
  PrimeSwingAnimation(figure);
  return result;
}

void Player::PrimeSwingAnimation(GolferAnimation* figure) {
  if (!figure) return;
  int done = 0;
  figure->Update(&done, 0);
}

int32_t SwingDepthBias(const Player& p, const Camera* camera, int32_t kind, int secondView) {
  int32_t bias = int32_t(SpriteDepth(camera, p.ballLiePoint, secondView)) - 92;
  // Either figure of a putt, whichever view it stands in.
  const int32_t group = SwingGroupOf(kind);
  const bool putt = group == SwingGroupOf(SWING_PUTT) || group == SwingGroupOf(SWING_HOLED_PUTT);
  if (putt && p.IsOnGreen()) bias -= secondView ? 184 : 92;
  return bias;
}

int Player::TakesDivot() const {
  if (club == CLUB_PUTTER || ball.swingResult == -1) return 0;
  const uint8_t lie = ball.GetLie();
  if (lie != LIE_FAIRWAY && lie != LIE_ROUGH && lie != LIE_HEAVY_ROUGH && lie != LIE_TEE) return 0;
  if (!BearsStandardName(lie)) return 0;
  if (ball.swingResult == 1) return 1;
  return club >= CLUB_7_IRON && club <= CLUB_LOB_WEDGE && gShotTimeScale > 60.0f ? 1 : 0;
}

int32_t Player::ImpactEffect(int otherView) const {
  if (ball.GetLie() == LIE_SAND && BearsStandardName(LIE_SAND)) return otherView ? IMPACT_SAND_SECOND : IMPACT_SAND;
  if (TakesDivot()) return otherView ? IMPACT_DIVOT_SECOND : IMPACT_DIVOT;
  return IMPACT_NONE;
}

int Player::StartSwingEffects() {
  RewindAnimations();
  // The figure of the view shown full screen takes the effect; the other
  // figure's view has it too once that view is drawn.
  const bool mainShown = gViewCamera == &gMainCamera;
  GolferAnimation* shown = animations[mainShown ? 0 : 1];
  GolferAnimation* other = animations[mainShown ? 1 : 0];
  if (ImpactEffect(0) != IMPACT_NONE) {
    if (shown) shown->StartImpactEffect(ImpactEffect(0));
    if (other && gInsetViewReady) other->StartImpactEffect(ImpactEffect(1));
  }
  // Released: both figures and the caddies start playing.
  for (GolferAnimation* a : animations) {
    if (!a) continue;
    a->hold = 0;
    a->playing = 1;
  }
  for (CaddieSprite* c : {gCaddieSprite, gInsetCaddieSprite})
    if (c) c->hold = 0;
  if (CurrentOverheadMap()) RedrawHoleMap(ballLiePoint);
  if (gShotCamera == &gBlimpCam) gBallMoving = 1;
  return 0;
}

void Player::RedrawBall() {
  if (CurrentOverheadMap()) RedrawHoleMap(ballLiePoint);
  if (ballAnimation) {
    ballAnimation->DrawInMainView();
    ballAnimation->DrawInInset();
  }
}

int Player::StopGolferAnimations() {
  for (GolferAnimation* a : animations)
    if (a) a->Stop();
  // The caddies go too, finished or not: one left at his frames would stand
  // in the next view where the last one had him. The next address or swing
  // puts him back where the ball is on the green.
  for (CaddieSprite* c : {gCaddieSprite, gInsetCaddieSprite})
    if (c) c->Stop();  // leaves the list, clears its slot and deletes it
  return 0;
}

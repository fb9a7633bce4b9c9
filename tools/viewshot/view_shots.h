// The two views a person checks a built hole by: from the back of the tee
// toward its aiming point, and from the front of the green toward the pin,
// each with a golfer at the camera's focus and his ball before him. Shared
// by viewshot, the view benchmark and the built-hole view tests.
#pragma once
#include <cstdint>

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/audio/game_audio.h"
#include "app/res/brush.h"
#include "app/util/app_globals.h"
#include "app/util/file_spec.h"
#include "app/util/offscreen.h"
#include "course/load/course_list.h"
#include "lib/sys/memman.h"
#include "os/msgbox.h"
#include "course/anim/ball_animation.h"
#include "course/anim/flag_sprites.h"
#include "course/load/hole_loader.h"
#include "course/anim/golfer_animation.h"
#include "course/load/hole_objects.h"
#include "course/render/terrain_view.h"
#include "course/view/render_view.h"
#include "round/player/golfer_art.h"
#include "round/player/player.h"
#include "roundui/in_round_screen.h"
#include "course/terrain/terrain.h"
#include "course/view/camera.h"
#include "lib/gfx/window.h"
#include "round/game/game.h"

namespace viewshots {

// From the back tee and from the green toward the pin; tree: beside the
// tall tree (4 yards or more) nearest the back tee, looking at its foot,
// where its shadow lies.
enum class Spot { tee, green, tree };

// Loads hole (1..18) of Marven Bay from the installation in dataDir as round
// play does, into game (made gGame); false when it does not load.
inline bool LoadBuiltHole(Game* game, const std::string& dataDir, int hole) {
  if (!arenabase()) InitMemorySystem();
  if (!rowpoolexists()) initrow();
  os::setmessageboxcapture([](const char* text, const char*, unsigned) {
    std::fprintf(stderr, "box: %s\n", text);
    return os::IDOK;
  });
  gAudioInitFailed = true;  // the course's sounds stay unloaded
  setenv("FAIRMOOR_HOME", dataDir.c_str(), 1);
  setenv("FAIRMOOR_DISC", (dataDir + "/no-disc").c_str(), 1);
  FileSpec::SetProgramFolder(&gInstallDir);
  if (FindCourse("MARVEN") < 0 && (BuildCourseList() != ERR_NONE || FindCourse("MARVEN") < 0)) return false;
  game->header.courseIndex = static_cast<uint16_t>(FindCourse("MARVEN"));
  game->header.currentHole = static_cast<uint16_t>(hole - 1);
  // The flag in the first cup, which the views look at, whatever placement
  // the game drew from the random numbers.
  game->header.pinPlacement = 0;
  gGame = game;
  return game->LoadHoleData() == ERR_NONE;
}

// Undoes LoadBuiltHole for a test that ends: the hole and the course list
// go, and the message boxes, the folders and the sound are as a process
// starts with them. The memory system is the caller's.
inline void UnloadBuiltHole() {
  UnloadHole();
  FreeHoleGrids();
  FreeCourseList();
  gGame = nullptr;
  os::setmessageboxcapture({});
  gAudioInitFailed = false;
  unsetenv("FAIRMOOR_HOME");
  unsetenv("FAIRMOOR_DISC");
  gInstallDir = FileSpec{};
}

// The shapes every hole shares (the pin's waving flag among them) from the
// installation LoadBuiltHole chose, as the in-round screen loads them;
// FreeCommonShapes lets them go.
inline bool LoadSharedShapes() {
  gUiDir = gInstallDir;
  FileSpec::AppendPath(&gUiDir, "DATA|UI");
  return LoadCommonShapes(&gUiDir) == ERR_NONE;
}

// Draws the shown flag of the main view into the view's own windows, as
// the animation list draws it over the Drawn page.
inline void DrawShownFlag(OffscreenBuffer* view) {
  if (!gMainFlag.IsShown()) return;
  CreateScratchWindow();
  SetAppActive(true);
  const OffscreenBuffer saved = gOffscreens[gDrawnOffscreen];
  gOffscreens[gDrawnOffscreen] = *view;
  gMainFlag.Redraw(0);
  gMainFlag.drawn = 0;
  int done = 0;
  gMainFlag.Update(&done, 1);
  gOffscreens[gDrawnOffscreen] = saved;
  gMainFlag.Redraw(0);
}

// Places the camera for the spot over the published hole, for a view of
// width x height; normal focal from the tee, wide on the green.
inline void PlaceCamera(Camera* c, Spot spot, int32_t width, int32_t height) {
  Vec3 pin{};
  if (gGame) gGame->GetPinPosition(&pin);
  else if (gHoleInfo) CellIndexToPoint(gHoleInfo->pinCells[0], &pin);
  Vec3 tee{};
  if (gHoleInfo) CellIndexToPoint(gHoleInfo->teeCells[3] ? gHoleInfo->teeCells[3] : gHoleInfo->teeCells[0], &tee);
  Vec3 focus = tee;
  Vec3 aim = pin;
  if (gHoleInfo && gHoleInfo->teeAimCells[3]) CellIndexToPoint(gHoleInfo->teeAimCells[3], &aim);
  Vec3 target = spot == Spot::tee ? aim : pin;
  if (spot == Spot::tree && gCells && gHoleInfo) {
    // Sixteen yards from the tree, between it and the tee.
    const int32_t n = gHoleInfo->width * gHoleInfo->height;
    float best = 1e30f;
    for (int32_t k = 0; k < n; ++k) {
      const uint8_t o = gCells[k].object;
      if (o < TREE_0 || o > TREE_0 + 35 || gHoleObjectTable[o].height < (4 << 16)) continue;
      Vec3 p{};
      CellIndexToPoint(k, &p);
      const float d = HorizontalLength(Vec3{p.x - tee.x, p.y - tee.y, 0.0f});
      if (d < best) best = d, target = p;
    }
    const float dx = tee.x - target.x, dy = tee.y - target.y;
    const float d = HorizontalLength(Vec3{dx, dy, 0.0f});
    const float k = d > 0.0f ? 16.0f / d : 0.0f;
    focus = Vec3{target.x + dx * k, target.y + dy * k, 0.0f};
    focus.z = GetTerrainHeight(focus.x, focus.y);
  }
  if (spot == Spot::green) {
    // Twelve yards short of the pin on the line from the tee.
    const float dx = tee.x - pin.x, dy = tee.y - pin.y;
    const float d = HorizontalLength(Vec3{dx, dy, 0.0f});
    const float k = d > 0.0f ? 12.0f / d : 0.0f;
    focus = Vec3{pin.x + dx * k, pin.y + dy * k, 0.0f};
    focus.z = GetTerrainHeight(focus.x, focus.y);
  }
  *c = Camera{};
  c->focus = focus;
  Camera::SetViewport(c, Rect{0, 0, width, height}, 1, spot == Spot::green ? 2 : 1);
  Camera::FacePoint(c, target, 1);
  Camera::SetPlacement(c, 0.0f, spot == Spot::tee ? -3.0f : spot == Spot::tree ? -7.0f : 0.0f);
  Camera::PlaceBehind(c);
}

// A colour window and a depth window of one size, as the views draw into.
// Made before the memory system starts, the windows come from the C
// library and live as long as the process (the memory system's arena is
// too small for full-screen windows besides a loaded hole).
struct Targets {
  OffscreenBuffer buffer{};
  bool owned = false;
  Targets(int32_t width, int32_t height) {
    if (!rowpoolexists()) initrow();
    owned = arenabase() != nullptr;
    buffer.window = createwindowq(width, height, 16, 0);
    buffer.zbuffer = createwindowq(width, height, 16, 0);
    buffer.rect = Rect{0, 0, width, height};
  }
  ~Targets() {
    if (owned) {
      if (buffer.window) disposewindow(buffer.window);
      if (buffer.zbuffer) disposewindow(buffer.zbuffer);
      return;
    }
    // Made from the C library (a window's record starts its block); the
    // arena started since would not know them.
    std::free(buffer.window);
    std::free(buffer.zbuffer);
  }
  bool ok() const { return buffer.window && buffer.zbuffer; }
  Targets(const Targets&) = delete;
  Targets& operator=(const Targets&) = delete;
  uint16_t Colour(int32_t x, int32_t y) const { return At(buffer.window, x, y); }
  uint16_t Depth(int32_t x, int32_t y) const { return At(buffer.zbuffer, x, y); }
  // Through the window's row and column tables: the pixels start after
  // the window's shape header, not at its base.
  static uint16_t At(const Window* w, int32_t x, int32_t y) {
    const uint8_t* p = w->base + w->rowtable[y] + w->coltable[x];
    return static_cast<uint16_t>(p[0] | p[1] << 8);
  }
  // The main view into both windows.
  void Draw(Camera* c) {
    RenderTerrainView(c, &buffer, &buffer, &buffer.rect, 0, 0, 0, 2);
  }
  // The whole view as a turn shows it: terrain, objects, the flag (kept in
  // the hole with keepFlag 1), the golfer's first figure and his ball.
  void DrawWhole(Camera* c, uint8_t keepFlag, uint8_t figures = 0x0C) {
    gViewCamera = c;
    RenderView(c, &buffer, &buffer, &buffer.rect, keepFlag, 0, figures);
  }
};

// The golfer of the views: the first profile's figure standing at the
// camera's focus at address (a putt on the green), his ball on the ground
// before him; made the current player.
struct SceneGolfer {
  Player player;
  bool framesLoaded = false;
  bool imagesLoaded = false;  // the in-round images, which go with the golfer
  void Place(Camera* c, Spot spot) {
    LoadDefaultGolferProfiles();
    gCurPlayer = &player;
    player.golferId = 0;
    const Vec3 lie = c->focus;
    player.ballLiePoint = lie;
    player.ball.SetPosition(lie);
    player.ball.flags |= BALL_ON_GROUND;
    if (!GetBallShape(0)) {
      LoadInRoundImages(nullptr);
      imagesLoaded = true;
    }
    player.ballAnimation->LoadShapes();
    const int32_t kind = spot == Spot::green ? SWING_PUTT : SWING_NORMAL;
    player.animations[0]->Close();
    Golfer::PlaceAnimation(&player, c, 0, kind, lie);
    framesLoaded = Golfer::LoadSwingFrames(&player, 0, kind, c, SwingDepthBias(player, c, kind, 0), 0, 0) == ERR_NONE;
  }
  ~SceneGolfer() {
    if (gCurPlayer == &player) gCurPlayer = nullptr;
    if (imagesLoaded) FreeInRoundImages();
  }
};

}  // namespace viewshots

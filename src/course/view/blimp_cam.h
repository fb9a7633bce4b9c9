// The Blimp Cam: the shot camera that shows the hole from straight above.
#pragma once
#include <cstdint>

#include "app/res/sprite.h"
#include "app/res/sprite_bank.h"
#include "course/view/shot_camera.h"

struct TerrainCell;
struct Window;

// The overhead map: painted once per hole from the terrain cells; while a
// shot flies the window shows the part of it around the ball, its shadow
// and the ball as a sprite that grows with its height and turns with its
// side spin. It also owns the three spin banks, loaded and freed with the
// hole's common shapes.
class BlimpCam : public ShotCamera {
 public:
  BlimpCam();
  ~BlimpCam() override;
  void SetView(Camera* camera) override;
  void Show() override;
  void Draw(uint32_t now, int drawFrame) override;

  // The three banks from the UI folder; the first error. 0 when loaded.
  static ErrorCode LoadSpinIcons();
  static void FreeSpinIcons();
  static void FreeMap();
  // A loaded spin bank (0 draw, 1 back, 2 fade), null when not loaded; the
  // hole map draws its ball marker from the back-spin bank.
  static SpriteBank* GetSpinBank(int i);
  // Paints the map of the hole (cells, width x height), unless it is
  // painted already for this hole or the option asks for no blimp and force
  // is 0; 2 when its bitmap cannot be made, else the sprites' first error.
  static ErrorCode SetupForShot(const TerrainCell* cells, int32_t width, int32_t height, int force);

  ErrorCode PrepareIcons();
  ErrorCode OpenIcons(Camera* view);
  void PaintPinIcon();
  // An object's marker, or the pin's (id -1), into the map at (x, y);
  // false when there was nothing to draw.
  bool DrawMarker(int32_t id, int32_t x, int32_t y);

  int16_t mapCourse = -1, mapHole = -1;
  uint16_t* mapPixels = nullptr;
  Window* mapBitmap = nullptr;
  uint16_t mapWidth = 0, mapHeight = 0;
  uint8_t pinIcon[16 + 10 * 10 * 2] = {};
  float mapScale = 1.0f;
  float mapInvScale = 1.0f;
  Sprite spinIcons[3] = {};
  SpriteBank spinBanks[3] = {};
  int32_t spinFrame = 0;
  int32_t iconsLoaded = 0;
  int32_t iconsOpen = 0;
  Rect frameRect = kShotFrameRect;
  Vec3 lastBallPos{};
  // When the spin counter may next advance; 0 until the first use.
  uint32_t nextSpinTime = 0;
  // Where the last frame put the ball's marker, and which sprite frame.
  int32_t markerX = 0, markerY = 0;
  int32_t iconFrame = 0;
};


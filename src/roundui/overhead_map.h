// The overhead hole map at the left edge of the in-round screen: a small
// top-down picture of the hole built once per hole from its cells (the
// targetable ground in the course's map colours with a drop shadow, the
// objects as small pictures, a flag at the pin), with the players' ball
// dots, the aim line, a blinking dot at the current ball and, while a shot
// flies, an animated ball marker and its shadow. A press on it aims the
// shot by dragging, held to a 90-degree cone around the view.
//
// gHoleMap (OverheadMapImage) holds the picture and does the drawing into
// the screen buffers; gOverheadMap (OverheadMap) is the control of the
// in-round screen that takes the input, blinks and redraws. Everything
// here runs on the primary thread.
#pragma once
#include <cstdint>

#include "app/res/sprite.h"
#include "app/ui/control.h"
#include "app/util/offscreen.h"
#include "app/util/rect.h"
#include "round/physics/vector.h"

struct TerrainCell;
struct Window;

// The largest terrain part of the picture, and the room around it.
constexpr int32_t kMapMaxWidth = 165;
constexpr int32_t kMapMaxHeight = 276;
constexpr int32_t kMapMargin = 4;
// The picture stands at this column, centred on this row.
constexpr int32_t kMapLeft = 6;
constexpr int32_t kMapCentreRow = 208;
constexpr uint16_t kMapShadow = 0x0821;
constexpr uint16_t kMapAimColour = 0xFFEA;
constexpr uint16_t kMapBlinkColour = 0xFFFF;
constexpr uint32_t kMapBlinkMs = 250;
constexpr uint16_t kMapControlId = 2155;
constexpr uint16_t kNoneBuilt = 0xFFFF;

class OverheadMapImage {
 public:
  Window* mapPicture = nullptr;  // 16-bit, width x height; null while none is built
  OffscreenBuffer buffer{};      // the picture as a drawing target
  uint16_t width = 0, height = 0;
  float cellsPerPixel = 2.0f;
  float pixelsPerCell = 0.5f;
  Rect screenRect{0, 0, 0, 0};
  uint16_t builtCourse = kNoneBuilt, builtHole = kNoneBuilt;
  uint16_t flagIcon[25] = {};
  Point lineFrom{0, 0}, lineTo{0, 0};
  Sprite markerSprite{};  // the ball marker's frames
  SpriteBank* markerBank = nullptr;
  Rect markerRect = kEmptyRect;
  int32_t markerFrame = -1;  // -1 none, else cycling 1..3
  Rect shadowRect = kEmptyRect;
  int32_t enabled = 1;  // 0 while the view carries a composed overlay

  // Builds the picture for the current hole unless it is built already.
  static void Build(const TerrainCell* cells, int32_t w, int32_t h);
  // Forgets the picture, so the next build is forced.
  static void FreeBitmap();
  // Closes the marker and frees the picture.
  static void Release();
  static void Draw(int32_t flush);
  // A ball starts moving: the marker's frames afresh, the picture redrawn.
  static void Reset();
  static void DrawMarkers(const Vec3& ball);
  // Clears bit 15 of the Drawn buffer's depth under the picture.
  static void DrawTransparent();

  // The picture pixel at (x, y) of the picture; 0 outside it.
  uint16_t PictureAt(int32_t x, int32_t y) const;
};

extern OverheadMapImage gHoleMap;
// The picture's top screen row.
extern int32_t gMapTop;

// Conversions between world points and picture pixels of the built map.
Point WorldToMapPixel(const Vec3& world);
Vec3 MapPixelToWorld(Point pixel);
// Holds the pixel to the picture and, over an empty pixel, moves it 2
// pixels inside the nearer terrain edge of its row; the world point there.
Vec3 SnapToMapTerrain(Point* pixel);
void RestoreMapArea(const Rect& r, int32_t flush);
void EraseMap(int32_t flush);
void EraseAimLine();
void DrawAimLine(Point from, Point to);
// An object's map picture (id, or -1 for the pin's flag) centred by its hot
// spot at picture pixel (x, y).
void DrawMapObject(int32_t id, int32_t x, int32_t y);
// The aim line from one world point to another, with the player dots.
void DrawAimFromTo(const Vec3& from, const Vec3& to, int32_t flush);
// The 2 x 2 dots of the players in play (but the current one, with skip).
void DrawPlayerDots(int32_t skipCurrent);

class OverheadMap : public Control {
 public:
  OverheadMap();
  ~OverheadMap() override;
  bool MouseDown(int32_t x, int32_t y, uint8_t buttons) override;
  bool HitTest(int32_t x, int32_t y, uint8_t buttons) override;
  bool Idle() override;
  void Draw(int32_t flush) override;
  void Erase(int32_t flush) override;

  // The blink: 1 shown; it is on at start, so the first change hides it.
  int32_t blinkOn = 1;
  uint32_t lastBlink = 0;

 private:
  void DragAim(int32_t x, int32_t y);
};

extern OverheadMap* gOverheadMap;

// The map's player colours, slots 0 to 3, as RGB565.
uint16_t MapPlayerColour(int32_t slot);

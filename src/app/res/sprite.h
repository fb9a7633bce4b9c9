// A sprite: one frame at a time of a shape bank, drawn at a position into
// an off-screen buffer, optionally scaled and shaded by a depth window: a
// shaded sprite shows only where the window is not nearer than its level,
// and its silhouette draw stamps the level into the window as well (the 3D
// view's figures). Its owner steps the frames in time with the frame count
// and rate it holds.
#pragma once
#include <cstdint>

#include "app/res/brush.h"
#include "app/res/sprite_bank.h"
#include "app/util/rect.h"

struct OffscreenBuffer;

struct Sprite {
  int32_t frame;
  int32_t scale;  // 16.16; 0x10000 is full size
  int32_t frameCount;
  OffscreenBuffer* target;
  SpriteBank* bank;
  Window* shadeTable;  // the depth window of a shaded draw; null for none
  uint32_t frameRate;  // 16.16 frames per second
  Brush brush;         // the current frame
  Rect drawn;
  int32_t x, y;
  int32_t option1, option2;  // option2 selects the silhouette draw with a shade table
  uint16_t shadeLevel;  // the depth of a shaded draw
  uint8_t flagByte;
  // Left to the owner's timing.
  int32_t time1, time2;
  uint8_t timeFlag1, timeFlag2;
  int32_t time3;

  static ErrorCode LoadBank(FileSpec* spec, const char* name, SpriteBank* bank);
  static ErrorCode FreeBank(SpriteBank* bank);
  static ErrorCode Open(OffscreenBuffer* target, SpriteBank* bank, int16_t firstFrame, Sprite* sprite, int32_t scale,
                        int32_t x, int32_t y, Window* shadeTable, uint16_t shadeLevel, uint8_t flagByte,
                        int32_t option1, int32_t option2);
  static void SetShading(Sprite* sprite, OffscreenBuffer* target, Window* shadeTable, int32_t silhouette);
  static ErrorCode GetFramePeriod(const Sprite* sprite, uint32_t* period);
  static ErrorCode GetFrameCount(const Sprite* sprite, int32_t* count);
  static void SetPosition(Sprite* sprite, Point p);
  static ErrorCode SetFrame(Sprite* sprite, int16_t frame);
  static ErrorCode LoadFrameBrush(Sprite* sprite, int32_t frame, Brush* brush, uint16_t option);
  // Clipped to clip as well when given; out takes the area drawn.
  static ErrorCode Draw(Sprite* sprite, Rect* out, const Rect* clip = nullptr);
  static ErrorCode DrawUnscaled(Sprite* sprite, Rect* out);
  static void Close(Sprite* sprite);
};

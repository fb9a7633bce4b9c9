/*
 * Opens a sprite on a loaded bank, selects its frame and draws it through the brush routine that
 * fits its scale, clip and depth window. The sprite only borrows bank and buffer, and its brush
 * may point into the bank's locked memory, so the bank must stay loaded while the sprite is drawn.
 * Draw needs a frame that SetFrame has loaded.
 */
#include "app/res/sprite.h"

#include <cstring>

ErrorCode Sprite::LoadBank(FileSpec* spec, const char* name, SpriteBank* bank) {
  return SpriteBank::Load(bank, spec, name, 0);
}

ErrorCode Sprite::FreeBank(SpriteBank* bank) {
  SpriteBank::Free(bank);
  return ERR_NONE;
}

ErrorCode Sprite::Open(OffscreenBuffer* target, SpriteBank* bank, int16_t firstFrame, Sprite* s, int32_t scale,
                       int32_t x, int32_t y, Window* shadeTable, uint16_t shadeLevel, uint8_t flagByte,
                       int32_t option1, int32_t option2) {
  s->frame = 0;
  s->scale = scale;
  s->frameCount = int32_t(bank->imageCount);
  s->target = target;
  s->bank = bank;
  s->shadeTable = shadeTable;
  s->frameRate = bank->frameRate;
  // A cleared brush makes SetFrame load the first frame even when its number equals the 0 set
  // above.
  s->brush = Brush{};
  s->drawn = kEmptyRect;
  s->x = x;
  s->y = y;
  s->option1 = option1;
  s->option2 = option2;
  s->shadeLevel = shadeLevel;
  s->flagByte = flagByte;
  s->time1 = s->time2 = s->time3 = 0;
  s->timeFlag1 = s->timeFlag2 = 0;
  return SetFrame(s, firstFrame);
}

void Sprite::SetShading(Sprite* s, OffscreenBuffer* target, Window* shadeTable, int32_t silhouette) {
  s->target = target;
  s->shadeTable = shadeTable;
  s->option2 = silhouette;
}

// Adding half the rate rounds to nearest: 10 frames per second, 0xA0000, gives 0x640000, or 100
// ms. A rate of zero yields 0 instead of a division by zero.
ErrorCode Sprite::GetFramePeriod(const Sprite* s, uint32_t* period) {
  // 1000 / (rate / 65536) milliseconds, kept as 16.16.
  *period = s->frameRate ? uint32_t(((uint64_t{1000} << 32) + s->frameRate / 2) / s->frameRate) : 0;
  return ERR_NONE;
}

ErrorCode Sprite::GetFrameCount(const Sprite* s, int32_t* count) {
  *count = s->frameCount;
  return ERR_NONE;
}

void Sprite::SetPosition(Sprite* s, Point p) {
  s->x = p.x;
  s->y = p.y;
}

// On failure the old number stays but the brush is already emptied, so Draw reports an error and a
// repeated call tries the load again.
ErrorCode Sprite::SetFrame(Sprite* s, int16_t frame) {
  if (s->brush.loaded && frame == s->frame) return ERR_NONE;
  const ErrorCode e = SpriteBank::LoadFramePalette(s->bank, uint32_t(uint16_t(frame)), &s->brush);
  if (e == ERR_NONE) s->frame = frame;
  return e;
}

ErrorCode Sprite::LoadFrameBrush(Sprite* s, int32_t frame, Brush* brush, uint16_t option) {
  return SpriteBank::LoadBrush(s->bank, uint32_t(frame), brush, option, 0);
}

ErrorCode Sprite::Draw(Sprite* s, Rect* out, const Rect* clip) {
  Brush* b = &s->brush;
  if (b->loaded != 1) return ERR_MOVIE_TRACK_INVALID;
  Rect r = kEmptyRect;
  if (s->scale == 0x10000 && !s->shadeTable && !clip) {
    Brush::Draw(b, s->target, s->x, s->y);
    // The hot spot lands on the position: x 100, hotX 4 and width 16 span 96 to 112.
    r = Rect{s->x - b->hotX, s->y - b->hotY, s->x - b->hotX + b->width, s->y - b->hotY + b->height};
  } else if (s->scale == 0x10000 && !s->shadeTable) {
    Brush::DrawClipped(b, s->target, s->x, s->y, &r, clip);
  } else {
    const int32_t w = int32_t((int64_t{b->width} * s->scale) >> 16);
    const int32_t h = int32_t((int64_t{b->height} * s->scale) >> 16);
    if (w < 2 && h < 2) return ERR_NONE;
    if (!s->shadeTable) {
      Brush::DrawScaled(b, s->target, &r, w, h, s->x, s->y, clip);
    } else {
      if (s->option2)
        Brush::DrawScaledOccludedWithDepth(b, s->target, &r, w, h, s->x, s->y, s->shadeTable, s->shadeLevel, clip);
      else
        Brush::DrawScaledOccluded(b, s->target, &r, w, h, s->x, s->y, s->shadeTable, s->shadeLevel, clip);
      // The depth-tested draws keep right and bottom inside.
      if (!(r == kEmptyRect)) r = Rect{r.left, r.top, r.right + 1, r.bottom + 1};
    }
  }
  s->drawn = r;
  if (out) *out = r;
  return ERR_NONE;
}

// Full scale without a depth window leads Draw to its plain path; both fields are restored even if
// it fails.
ErrorCode Sprite::DrawUnscaled(Sprite* s, Rect* out) {
  const int32_t scale = s->scale;
  Window* shade = s->shadeTable;
  s->scale = 0x10000;
  s->shadeTable = nullptr;
  const ErrorCode e = Draw(s, out);
  s->scale = scale;
  s->shadeTable = shade;
  return e;
}

void Sprite::Close(Sprite*) {}

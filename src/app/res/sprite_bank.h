// Shape banks loaded whole as the frames of an animation, and the brushes
// filled from their frames.
//
// Frames are numbered from 1. Which directory entry holds frame n depends on
// the bank's layout: each image after its own palette entry, one leading
// "!pal" entry then the images, or images only.
#pragma once
#include <cstdint>

#include "app/util/error_box.h"
#include "app/util/memory.h"

struct Brush;
struct FileSpec;

struct SpriteBank {
  MemHandle handle;     // the bank's bytes, 0 when none
  uint8_t* locked;      // 0 while unlocked
  uint32_t unused;
  uint32_t frameRate;   // 16.16 frames per second
  uint32_t imageCount;  // entries whose type is an image type
  uint16_t entryCount;

  static ErrorCode Load(SpriteBank* bank, FileSpec* spec, const char* name, uint16_t loadFlags);
  // Takes over a handle that already holds a checked shape bank (what Load
  // does once the file is read). On failure the handle is freed.
  static ErrorCode Adopt(SpriteBank* bank, MemHandle handle);
  static void Free(SpriteBank* bank);
  // Copies the frame into a handle of the brush's own; with fresh == 0 the
  // brush's existing handle is reused when it is large enough.
  static ErrorCode LoadBrush(SpriteBank* bank, uint32_t frame, Brush* brush, uint16_t memFlags, int fresh);
  // Points the brush at the frame inside the bank, with its palette.
  static ErrorCode LoadFramePalette(SpriteBank* bank, uint32_t frame, Brush* brush);

  // The 0-based directory entry of frame n (after the clamp to the image
  // count), or -1 when the bank has none of the known layouts.
  static int32_t FrameEntry(const SpriteBank* bank, uint32_t frame);
};

constexpr uint32_t kSpriteBankFrameRate = 0xF0000;  // 15 frames a second

// Image type bytes, packed or not: the seven window formats, SHAPE_1BIT to
// SHAPE_32BIT (lib/sys/shape_types.h).
bool IsImageType(uint8_t type);

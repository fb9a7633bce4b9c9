/*
 * Builds and runs full-screen menu screens and decodes the ".uv" pictures used behind them.
 * Construction paints the background into the Erase and Drawn buffers, and Enter, Idle and Leave
 * then drive the controls and the optional animation on top of it. For a ".uv" name,
 * LoadBackground reads the file and passes its bytes to unpackuv, which allocates a shape and lets
 * unpackuvinto fill it. Both decoders size the shape through uvpicturebytes, so they accept and
 * reject the same data.
 */
#include "app/ui/advmenu.h"

#include <strings.h>

#include <cstring>

#include "app/res/block_loaders.h"
#include "app/ui/shell_animation.h"
#include "app/util/error_box.h"
#include "app/util/file_spec.h"
#include "app/util/log.h"
#include "app/util/memory.h"
#include "app/util/offscreen.h"
#include "lib/gfx/draw.h"
#include "lib/gfx/shape.h"
#include "lib/gfx/uv.h"
#include "lib/gfx/window.h"
#include "lib/sys/byteorder.h"

namespace {

OffscreenBuffer* Drawn() { return &gOffscreens[gDrawnOffscreen]; }

// The extension is everything from the first '.'.
bool IsUvName(const char* name) {
  // With two dots the name fails the test: "back.old.uv" yields ".old.uv" and is loaded as a shape
  // bank.
  const char* dot = std::strchr(name, '.');
  return dot && strcasecmp(dot, ".uv") == 0;
}

void PutPicture(OffscreenBuffer* buffer, const uint8_t* shape) {
  if (!buffer->window || !setwindowq(buffer->window)) return;
  putshapepos(shape);
  releasewindow();
}

}  // namespace

AdvMenu::AdvMenu(const char* backgroundName, const char* animationName, int32_t animationX, int32_t animationY,
                 FileSpec* backgroundFolder) {
  Brush::Load(&titleBar, &gMenusDir, "blueswat.fsh", 0, 0, 0, 0);
  if (backgroundName) LoadBackground(backgroundFolder, backgroundName);
  if (animationName) {
    animation = ShellAnimation::FromUiArchive(animationName, animationX, animationY, ANIM_END_LOOP, 15, 0, 0);
    // The animation may be absent even when a name was given, so each later use tests the pointer
    // first.
    if (animation) animation->Start();
  }
  if (LoadFfnFont(&font, &gFontsDir, "qrfadv16.ffn", 8) != ERR_NONE) ErrorBox(ERR_FILE_NOT_FOUND, 0);
  keyNav = 1;
}

AdvMenu::~AdvMenu() {
  delete animation;
  animation = nullptr;
  FreeFfnFont(&font);
  Brush::Free(&titleBar);
}

bool AdvMenu::Idle() {
  Screen::Idle();
  if (animation) animation->Step();
  return true;
}

void AdvMenu::Enter() {
  // The qualified call runs the base drawing even if a derived menu overrides Draw. The animation
  // comes second, so it lands over the controls.
  Screen::Draw(0);
  if (animation) animation->Update();
}

void AdvMenu::Leave() {
  Screen::Erase(0);
  if (animation) animation->Erase();
}

void AdvMenu::DrawTitleBar(int32_t x, int32_t y, const char* text, OffscreenBuffer* target) {
  if (!target) target = Drawn();
  const int32_t w = text ? GetTextWidth(text, 255) : 0;
  const int32_t h = GetFontHeight();
  Rect bar = kEmptyRect;
  // The bar reaches 40 pixels past the text on the left and right and 8 above and below. Text 100
  // wide and 16 high at (200, 50) gets a 180 x 32 bar at (160, 42).
  Brush::DrawScaledIfLoaded(&titleBar, target, &bar, w + 80, h + 16, x - 40, y - 8, nullptr);
  if (text) DrawText(x, y, text);
  InvalidateScreenRect(&bar);
}

void AdvMenu::LoadBackground(FileSpec* folder, const char* name) {
  if (!name) return;
  if (IsUvName(name)) {
    const MemHandle file = loadblocka(folder, name, 0);
    if (file) {
      const auto* data = static_cast<const uint8_t*>(LockHandle(file));
      // The picture is a separate block, so the file's handle and the shape are each released
      // below.
      uint8_t* picture = data ? unpackuv(data, GetHandleSize(file)) : nullptr;
      if (picture) {
        PutPicture(&gOffscreens[gEraseOffscreen], picture);
        PutPicture(Drawn(), picture);
      }
      FreeHandle(file);
      FreePtr(picture);
    } else if (!FileSpec::FileExists(folder, name)) {
      // Only an absent file is noted; one that exists but fails to load is passed over silently.
      const std::string path = FileSpec::HostPath(folder, name);
      NoteOnce(path, "the picture " + std::string(name) + " is missing (looked for " + path +
                         "); the screen shows without it");
    }
  } else {
    Brush picture{};
    if (Brush::Load(&picture, folder, name, 0, 0, 0, 0) == ERR_NONE) {
      Brush::Draw(&picture, &gOffscreens[gEraseOffscreen], 0, 0);
      Brush::Draw(&picture, Drawn(), 0, 0);
    }
    Brush::Free(&picture);
  }
  const Rect screen = Drawn()->rect;
  InvalidateScreenRect(&screen);
}

void LoadBackgroundPicture(const char* name) { AdvMenu::LoadBackground(&gMenusDir, name); }

// A 640 x 480 picture needs 16 + 640 * 480 * 4 = 1228816 bytes. A zero width or height still
// counts as a picture and gives a bare 16-byte header.
uint64_t uvpicturebytes(const uint8_t* data, uint32_t size) {
  if (!data || size < UV_HEADER_BYTES) return 0;
  if (getle32(data) != 0x54475170u && getbe32(data) != 0x4D555666u) return 0;
  // In 64 bits: a header of 65535 x 65535 would wrap a 32-bit size into a
  // small block that the blocks would then overrun.
  const uint64_t bytes = SHAPE_HEADER_BYTES + uint64_t{getle16(data + 8)} * getle16(data + 10) * 4;
  // Returning 0 above 32 bits is what lets unpackuv narrow the size for AllocPtr without losing
  // anything.
  return bytes > UINT32_MAX ? 0 : bytes;
}

uint8_t* unpackuv(const uint8_t* data, uint32_t size) {
  const uint64_t bytes = uvpicturebytes(data, size);
  if (!bytes) return nullptr;
  uint8_t* shape = static_cast<uint8_t*>(AllocPtr(static_cast<uint32_t>(bytes), 0));
  if (!shape) return nullptr;
  // The result can be ignored: the same size check has just passed and the capacity is exactly
  // that size.
  unpackuvinto(data, size, shape, bytes);
  return shape;
}

bool unpackuvinto(const uint8_t* data, uint32_t size, uint8_t* shape, uint64_t capacity) {
  const uint64_t bytes = uvpicturebytes(data, size);
  if (!bytes || !shape || capacity < bytes) return false;
  const int width = getle16(data + 8);
  const int height = getle16(data + 10);
  const int quality = data[12];
  // Only the header is cleared. Pixels of blocks that are skipped or not reached keep whatever the
  // caller's block held.
  std::memset(shape, 0, SHAPE_HEADER_BYTES);
  shape[0] = bpptotype(32);
  putle16(shape + 4, static_cast<uint32_t>(width));
  putle16(shape + 6, static_cast<uint32_t>(height));
  uvinitvideodecoder(32, 0xFF);
  uvsetquality(quality);

  uint8_t* pixels = shape + SHAPE_HEADER_BYTES;
  const int pitch = width * 4;
  uint32_t block[UV_MACROBLOCK * UV_MACROBLOCK];
  // Macroblocks follow the header left to right, then top to bottom, each as a length byte m and m
  // bytes of data.
  uint32_t at = UV_HEADER_BYTES;
  for (int y = 0; y < height; y += UV_MACROBLOCK) {
    for (int x = 0; x < width; x += UV_MACROBLOCK) {
      // A file cut short ends the walk: never read past what was given.
      if (at >= size) return true;
      const int m = data[at];
      // The subtraction cannot wrap because at is below size here. With size 100 and at 95, four
      // bytes remain, so m = 4 is decoded and m = 5 ends the walk.
      if (size - at - 1 < static_cast<uint32_t>(m)) return true;
      const uint8_t* p = data + at + 1;
      // Advancing before the decode keeps the walk in step when a block of another length is
      // skipped by the continue below.
      at += 1 + m;
      // Blocks cut by the picture's edge go through a scratch block so that
      // only their pixels inside the picture are stored.
      const bool whole = x + UV_MACROBLOCK <= width && y + UV_MACROBLOCK <= height;
      uint8_t* dst = whole ? pixels + static_cast<size_t>(y) * pitch + x * 4 : reinterpret_cast<uint8_t*>(block);
      const int dpitch = whole ? pitch : UV_MACROBLOCK * 4;
      // The short forms hold signed bytes, so 0xFF means -1. Length 3 repeats its first value for
      // four arguments, length 6 gives all six, and length 12 uses just the even-numbered bytes.
      auto s8 = [](uint8_t b) { return static_cast<int>(static_cast<int8_t>(b)); };
      if (m > 12)
        uvdecodeblock(p, m, dst, dpitch);
      else if (m == 3)
        uvdecodedcblock(s8(p[0]), s8(p[0]), s8(p[0]), s8(p[0]), s8(p[1]), s8(p[2]), dst, dpitch);
      else if (m == 6)
        uvdecodedcblock(s8(p[0]), s8(p[1]), s8(p[2]), s8(p[3]), s8(p[4]), s8(p[5]), dst, dpitch);
      else if (m == 12)
        uvdecodedcblock(s8(p[0]), s8(p[2]), s8(p[4]), s8(p[6]), s8(p[8]), s8(p[10]), dst, dpitch);
      else
        continue;
      // A skipped block does not get here, so stale scratch pixels are not stored.
      if (!whole) {
        const int w = width - x < UV_MACROBLOCK ? width - x : UV_MACROBLOCK;
        const int h = height - y < UV_MACROBLOCK ? height - y : UV_MACROBLOCK;
        // The block offset counts 32-bit pixels while the pixels offset counts bytes, hence the
        // factor 4 on one side only.
        for (int r = 0; r < h; ++r)
          std::memcpy(pixels + static_cast<size_t>(y + r) * pitch + x * 4, block + r * UV_MACROBLOCK, w * 4);
      }
    }
  }
  return true;
}

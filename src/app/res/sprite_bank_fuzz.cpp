// Any bytes as the shape bank of an animation: the bank is refused, or each
// frame's entry, its brush (copied or pointing into the bank) and its draws
// at full size and scaled stay inside the bank, the copies and the window.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "app/res/brush.h"
#include "app/res/sprite.h"
#include "app/res/sprite_bank.h"
#include "app/util/memory.h"
#include "app/util/offscreen.h"
#include "lib/gfx/window.h"
#include "os/msgbox.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static OffscreenBuffer* target = [] {
    InitMemorySystem();
    os::setmessageboxcapture([](const char*, const char*, unsigned) { return os::IDOK; });
    initrow();
    auto* b = new OffscreenBuffer{};
    b->window = createwindow(48, 40, 16, 0);
    return b;
  }();
  if (size == 0 || size > (1u << 20)) return 0;
  // The handle holds exactly the bytes, so that a read past them is seen.
  const MemHandle h = AllocHandle(uint32_t(size), 0);
  if (!h) return 0;
  std::memcpy(LockHandle(h), data, size);
  UnlockHandle(h);
  SpriteBank bank{};
  if (SpriteBank::Adopt(&bank, h) != ERR_NONE) return 0;  // freed by the refusal
  const uint32_t frames = bank.imageCount < 24 ? bank.imageCount : 24;
  for (uint32_t f = 0; f <= frames + 1; ++f) SpriteBank::FrameEntry(&bank, f);
  Brush copy{};
  for (uint32_t f = 0; f <= frames; ++f) {
    if (SpriteBank::LoadBrush(&bank, f, &copy, 0, f & 1) == ERR_NONE) Brush::Draw(&copy, target, 20, 20);
  }
  Brush::Free(&copy);
  Sprite s{};
  if (Sprite::Open(target, &bank, 1, &s, 0x10000, 10, 12, nullptr, 0, 0, 0, 0) == ERR_NONE) {
    for (uint32_t f = 1; f <= frames; ++f) {
      if (Sprite::SetFrame(&s, int16_t(f)) != ERR_NONE) continue;
      Rect r{};
      Sprite::Draw(&s, &r);
      s.scale = 0x18000;
      Sprite::Draw(&s, &r);
      s.scale = 0x10000;
    }
    Brush::Free(&s.brush);
    Sprite::Close(&s);
  }
  SpriteBank::Free(&bank);
  return 0;
}

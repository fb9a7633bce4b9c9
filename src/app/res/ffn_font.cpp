#include "app/res/ffn_font.h"

#include <cstring>
#include <new>

#include "app/util/file_spec.h"
#include "app/util/offscreen.h"
#include "lib/gfx/colour.h"
#include "lib/gfx/window.h"

namespace {

struct TextState {
  FfnFont font = nullptr;
  OffscreenBuffer* target = nullptr;
  uint8_t alignment = kAlignLeft;
  uint32_t colour = 0xFFFF;
  uint32_t shadowColour = 0;
  int shadow = 0;
};
TextState state;

// The pitch of the fonts loaded from files until their glyphs are read.
constexpr int32_t kFilePitch = 6;
constexpr int32_t kFileHeight = 10;

int32_t Length(const char* text, int32_t count) {
  if (!text || count <= 0) return 0;
  int32_t n = 0;
  while (n < count && text[n]) ++n;
  return n;
}

void Blocks(int32_t x, int32_t y, const char* text, int32_t n, uint32_t colour) {
  const FfnFontRecord& f = *state.font;
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t c = static_cast<uint8_t>(text[i]);
    if (c > 0x20 && f.advance > 1 && f.height > 2) fillrect(x + i * f.advance, y + 1, f.advance - 1, f.height - 2, colour);
  }
}

}  // namespace

ErrorCode LoadFfnFont(FfnFont* font, FileSpec* folder, const char* name, int) {
  if (!font) return ERR_FILE_NOT_FOUND;
  *font = nullptr;
  if (!folder || !name || !FileSpec::FileExists(folder, name)) return ERR_FILE_NOT_FOUND;
  *font = MakeFfnFont(kFilePitch, kFileHeight);
  return *font ? ERR_NONE : ERR_MEMORY_FULL;
}

FfnFont MakeFfnFont(int32_t advance, int32_t height) {
  return new (std::nothrow) FfnFontRecord{advance < 0 ? 0 : advance, height < 0 ? 0 : height};
}

void FreeFfnFont(FfnFont* font) {
  if (!font || !*font) return;
  if (state.font == *font) state.font = nullptr;
  delete *font;
  *font = nullptr;
}

void SetFfnFont(FfnFont font, OffscreenBuffer* target, uint8_t alignment, uint32_t colour, uint32_t shadowColour,
                int, int shadow) {
  state.font = nullptr;
  if (target) state.target = target;
  if (alignment) state.alignment = alignment;
  if (!font) return;
  state.font = font;
  state.colour = colour;
  state.shadowColour = shadowColour;
  state.shadow = shadow ? 1 : 0;
}

FfnFont GetCurrentFfnFont() { return state.font; }

int32_t GetTextWidth(const char* text, int32_t count) {
  if (!state.font) return 0;
  return Length(text, count) * state.font->advance;
}

int32_t GetFontHeight() {
  if (!state.font) return 0;
  return state.font->height + (state.shadow ? 2 : 0);
}

int32_t GetCharWidth(int32_t character) {
  if (!state.font || (character & 0xFF) == 0) return 0;
  return state.font->advance;
}

void GetTextExtent(const char* text, int32_t count, int32_t* x, int32_t* y, int32_t* w, int32_t* h) {
  const int32_t n = state.font ? Length(text, count) : 0;
  if (x) *x = 0;
  if (y) *y = 0;
  if (w) *w = n ? n * state.font->advance : 0;
  if (h) *h = n ? state.font->height : 0;
}

void DrawText(int32_t x, int32_t y, const char* text) {
  if (!state.font || !text || !state.target || !state.target->window) return;
  const int32_t n = static_cast<int32_t>(std::strlen(text));
  const int32_t w = n * state.font->advance;
  if (state.alignment == kAlignCentre)
    x -= w / 2;
  else if (state.alignment == kAlignRight)
    x -= w;
  if (!setwindowq(state.target->window)) return;
  if (state.shadow) Blocks(x + 1, y + 1, text, n, state.shadowColour);
  Blocks(x, y, text, n, state.colour);
  releasewindow();
}

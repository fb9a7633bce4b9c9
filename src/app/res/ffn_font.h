// The game's ".ffn" fonts and the current text state that the interface
// draws with.
//
// The interface selects a font, a target buffer, an alignment and colours
// with SetFfnFont, then measures and draws with the calls below. The
// bitmap-font renderer is not in the library yet, so a font is for now a
// fixed-pitch face: every character advances by the same width and is drawn
// as a solid block of the text colour (a shadow, when on, is the same block
// one pixel down and right in the shadow colour). Widths, heights and
// alignment behave as they will with real glyphs.
#pragma once
#include <cstdint>

#include "app/util/error_box.h"

struct FileSpec;
struct OffscreenBuffer;

struct FfnFontRecord {
  int32_t advance;  // pixels per character
  int32_t height;   // line height without shadow
};
using FfnFont = FfnFontRecord*;  // 0 = no font

// Alignment bytes of SetFfnFont.
constexpr uint8_t kAlignCentre = 1;
constexpr uint8_t kAlignLeft = 2;
constexpr uint8_t kAlignRight = 4;

// Loads a ".ffn" file from the folder into *font; ERR_FILE_NOT_FOUND, with
// *font left 0, when it is not there. memClass is the memory class (8).
ErrorCode LoadFfnFont(FfnFont* font, FileSpec* folder, const char* name, int memClass);
// A font of the given pitch and height that no file backs (built-in faces).
FfnFont MakeFfnFont(int32_t advance, int32_t height);
// Frees the font, deselecting it first when it is current; *font becomes 0.
void FreeFfnFont(FfnFont* font);

// Selects the text state. The font selected before is always released; a
// font of 0 leaves none selected and the colours unchanged. A target of 0
// keeps the current target, an alignment of 0 the current alignment.
// Colours are RGB565. With shadow set, GetFontHeight is 2 larger.
void SetFfnFont(FfnFont font, OffscreenBuffer* target, uint8_t alignment, uint32_t colour, uint32_t shadowColour,
                int option, int shadow);
FfnFont GetCurrentFfnFont();

// Width of at most count characters of text in the current font (0 with
// none, or for a null text).
int32_t GetTextWidth(const char* text, int32_t count);
int32_t GetFontHeight();
int32_t GetCharWidth(int32_t character);
// The box that at most count characters would cover, relative to the pen:
// x, y its offset, w its width (at least the advance), h its height.
void GetTextExtent(const char* text, int32_t count, int32_t* x, int32_t* y, int32_t* w, int32_t* h);
// Draws the whole text in the current state into the current target; x is
// placed by the alignment, y is the top.
void DrawText(int32_t x, int32_t y, const char* text);

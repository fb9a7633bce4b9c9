// The game's ".ffn" fonts and the one text state the interface draws with.
//
// A screen selects a font, a target buffer, an alignment and colours with
// SetFfnFont, then measures and draws with the calls below. A font read from
// a file is an FNT image of the library (kept in a memory handle, locked
// while selected) drawn by the library's text routines; a built-in face made
// with MakeFfnFont has no file: every character advances by the same width
// and is drawn as a solid block. The shadow is the text again 2 pixels right
// and 2 down in the background colour; with it every measure grows by 2.
#pragma once
#include <cstdint>

#include "app/util/error_box.h"
#include "app/util/memory.h"
#include "app/util/rect.h"

struct FileSpec;
struct OffscreenBuffer;

struct FfnFontRecord {
  int32_t advance;   // built-in faces: pixels per character
  int32_t height;    // built-in faces: line height without shadow
  MemHandle handle;  // the file's FNT image; 0 for a built-in face
  uint8_t* locked;   // the image while the font is selected
};
using FfnFont = FfnFontRecord*;  // 0 = no font

// Alignment bytes of SetFfnFont: the given x is the left end (0 or 2), the
// centre (1) or the last pixel (4).
constexpr uint8_t kAlignCentre = 1;
constexpr uint8_t kAlignLeft = 2;
constexpr uint8_t kAlignRight = 4;

// Counts: 0xFFFF is the whole text; for measuring 0 is too.
constexpr int32_t kAllText = 0xFFFF;

// The main interface font "qrfadv.ffn", while a game is set up or played.
extern FfnFont gMainFont;

// Reads a ".ffn" file (unpacked when packed, from the current archive or the
// folder) into *font. ERR_FILE_NOT_FOUND, with *font 0 and nothing kept,
// when it is missing or is no usable font image.
ErrorCode LoadFfnFont(FfnFont* font, FileSpec* folder, const char* name, int memClass);
// A font of the given pitch and height that no file backs (built-in faces).
FfnFont MakeFfnFont(int32_t advance, int32_t height);
// Frees the font, deselecting it first when it is current; *font becomes 0.
void FreeFfnFont(FfnFont* font);
// Drops the record of a font whose image was read into a memory system
// that has since been restarted: the handle names another block by now, so
// it is left alone.
void ForgetFfnFont(FfnFont* font);
// gMainFont from the folder; 1 after the error box when it is missing.
int LoadMainFont(FileSpec* spec);
// Releases the slot fonts below as well.
void FreeMainFont();
// Releases every slot font that was loaded; a later selection reads it again.
void FreeBitmapFonts();

// The bitmap-font slots. No bitmap font is ever loaded into them: each slot
// stands for an ".ffn" font of the fonts folder (gFontsDir) drawn in one
// colour (RGB565). A slot's file is read when the slot is first selected.
constexpr int32_t kBitmapFontSlots = 17;
struct SlotFont {
  const char* file;
  uint32_t colour;
};
extern const SlotFont kSlotFonts[kBitmapFontSlots];
// The white font of the dialogs.
constexpr int32_t kFontWhiteSlot = 0;

// How the widgets place text in a slot's font: ascent and descent of its
// line, and its line spacing. The pen of the text calls stands at the top
// of the line, ascent pixels above the baseline.
struct SlotFontMetrics {
  int32_t ascent, descent, spacing;
};
// Selects the slot's font with its colour, replacing the target and the
// alignment as SetFfnFont does, and sets the drawing target. False, with
// nothing selected and the metrics 0, for a slot outside the table or a
// font that cannot be read (shown once with ErrorBox until the slot fonts
// are released).
bool SelectSlotFont(int32_t slot, OffscreenBuffer* target, uint8_t alignment, const void* drawTarget,
                    SlotFontMetrics* metrics);

// The drawing target: while one is set, text is drawn at half brightness
// (the unlit look of labels drawn through a pattern). Selecting a font with
// SetFfnFont clears it.
void SetTextDrawTarget(const void* drawTarget);
const void* GetTextDrawTarget();

// Selects the text state. The font selected before is always released; a
// font of 0 leaves none selected and the colours unchanged. A target of 0
// keeps the current target, an alignment of 0 the current alignment; the
// shadow flag is always taken. Colours are RGB565.
void SetFfnFont(FfnFont font, OffscreenBuffer* target, uint8_t alignment, uint32_t colour, uint32_t shadowColour,
                int option, int shadow);
// Bitmap fonts are never loaded: selecting one (or none) only replaces the
// target and alignment, sets the drawing target and leaves no ".ffn" font
// selected.
void SetVanFont(const void* font, OffscreenBuffer* target, uint8_t alignment, int option1, int option2,
                const void* colours, const void* drawTarget);
FfnFont GetCurrentFfnFont();

int32_t GetTextWidth(const char* text, int32_t count);
// The text as drawn in at most `room` pixels with the current font: whole
// when it fits, else losing letters from its end with "..." in their place
// (no dots where not even they fit). out holds size bytes.
void FitTextToWidth(const char* text, char* out, size_t size, int32_t room);
int32_t GetTextWidthUpper(const char* text, int32_t count);
int32_t GetFontHeight();
// One character's width, never with the shadow.
int32_t GetCharWidth(int32_t character);
// The box that at most count characters would cover, relative to the pen:
// x, y its offset, w its width, h its height.
void GetTextExtent(const char* text, int32_t count, int32_t* x, int32_t* y, int32_t* w, int32_t* h);

// Drawing into the current target; y is the top. The text is never changed.
// Results are the drawn width (0 when nothing could be drawn).
int32_t DrawText(int32_t x, int32_t y, const char* text);
int32_t DrawTextN(int32_t x, int32_t y, const char* text, int32_t count);
int32_t DrawTextUpper(int32_t x, int32_t y, const char* text);
int32_t DrawFfnText(int32_t x, int32_t y, const char* text, int32_t count);
// x is the rectangle's left (alignment 2), middle (1) or right (otherwise).
void DrawTextInRect(int32_t yOffset, const char* text, const Rect* rect);
void DrawTextInRectN(int32_t yOffset, const char* text, const Rect* rect, int32_t count);
// Word wrapping inside the rectangle's width; the number of line breaks.
int32_t DrawTextWrapped(int32_t yOffset, const char* text, const Rect* rect, int32_t lineSpacing);
int32_t DrawTextWrappedN(int32_t yOffset, const char* text, const Rect* rect, int32_t count, int32_t lineSpacing);
// The lines DrawTextWrapped makes of the text in the current font, 0 for
// none; nothing is drawn.
int32_t CountWrappedLines(const char* text, const Rect* rect);

// a..z to A..Z (or back) in place; other bytes stay.
void TextToUpper(char* text);
void TextToLower(char* text);

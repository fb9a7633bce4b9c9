// Bitmap fonts in the library's FNT format and the one text state of the
// process: the current font, colours, cursor and renderer. Text is drawn at
// the text cursor into the current window, clipped to its clip rectangle.
//
// FNT image (little-endian): "FNT" and a version character; u16 record
// count at 0x0A; u16 flags at 0x0E ((flags & 3) == 2: double-byte strings);
// s8 x and y offsets at 0x10 and 0x11; two s8 line-height parts at 0x12 and
// 0x13; u32 offset of the 11-byte character records at 0x14; u32 offset of
// the glyph sheet (a SHAPE_1BIT or SHAPE_4BIT shape) at 0x1C.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int FONT_RECORD_BYTES = 11;
constexpr int FONT_HEADER_BYTES = 32;
constexpr int FONT_GLYPH_BUFFER_BYTES = 4160;
constexpr int FONT_VERSION = 100;

// Glyph renderer: pen x and y, the sheet's first pixel row, glyph x and y
// on the sheet, its width and height, the sheet's row length.
using GlyphRenderer = void (*)(int32_t x, int32_t y, const uint8_t* sheet, int32_t gx, int32_t gy, int32_t w,
                               int32_t h, int32_t rowbytes);
// Reads the next character code at *cursor and moves the cursor past it.
using CharDecoder = uint32_t (*)(const uint8_t** cursor);

struct FontState {
  int32_t reserved0;
  int32_t cursorx, cursory;
  int32_t xoffset, yoffset;
  int32_t bpp;
  int32_t blend;  // 1: 4-bit glyphs blend over the window; 0: drawn with the ramp
  int32_t lineheight1, lineheight2;
  int32_t lineheight, lineheightcopy;
  uint32_t foreground, background;
  uint32_t ramp[16];
  int32_t records;
  int32_t rowbytes;
  int32_t version;
  const uint8_t* font;
  const uint8_t* chars;
  const uint8_t* sheet;
  uint8_t* glyphbuffer;
  int32_t glyphbuffersize;
  GlyphRenderer renderer;
  void (*before)();
  void (*after)();
  CharDecoder decoder;
  int32_t reserved1[4];
};

// The library's built-in 8 x 8 font, current from start-up.
extern const uint8_t* const defaultfont;
extern const size_t defaultfontsize;

// Checks a font image of len bytes read from outside before setfont may
// take it: header, records, sheet and every glyph rectangle inside the
// image, a 1-bit or 4-bit sheet. 0 when it can be used, else negative.
int checkfont(const uint8_t* font, size_t len);

void initfonts();
void closefonts();
void setfont(const uint8_t* font);
void textcolour(uint32_t foreground, uint32_t background);
void settextblend(int mode);
int gettextblend();
void settextxy(int32_t x, int32_t y);
int32_t fontheight();

void fortext(const char* text);
void fortextxy(const char* text, int32_t x, int32_t y);
int32_t textnpixels(const char* text, int max);
int32_t textpixels(const char* text);
void textextentn(const char* text, int max, int32_t* x, int32_t* y, int32_t* w, int32_t* h);
void textextent(const char* text, int32_t* x, int32_t* y, int32_t* w, int32_t* h);
void textopaque(const char* text);
void textopaquexy(const char* text, int32_t x, int32_t y);
void textmovf(int32_t x, int32_t y, const char* format, ...) __attribute__((format(printf, 3, 4)));
void centretext(const char* text, int32_t y);

void savefontstate(FontState* buffer);
void restorefontstate(const FontState* buffer);
// The text state as it is now, for callers that patch it.
const FontState& currentfontstate();

void fillrectalpha(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t argb);

uint32_t nextchar8(const uint8_t** cursor);
uint32_t nextchar16(const uint8_t** cursor);

// Puts the debug prompt box on the display through this font code.
void installdebugboxpainter();

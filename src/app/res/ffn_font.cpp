/*
 * Measures and draws text with whichever font is selected in one shared state. A selection call
 * comes first and fixes font, target, alignment and colours; the measuring and drawing calls then
 * read that state and give 0 when no font is selected. Wrapped and rectangle text is cut into
 * lines and positioned here, then passes through DrawTextN to DrawFfnText, the one place that
 * writes pixels. Fonts read from files keep their image in a memory handle that is locked only
 * while selected, whereas built-in faces are plain numbers drawn as blocks. Slot fonts are read on
 * first use and shared between slots that name the same file.
 */
#include "app/res/ffn_font.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "app/res/block_loaders.h"
#include "app/util/file_spec.h"
#include "app/util/offscreen.h"
#include "lib/font/font.h"
#include "lib/gfx/colour.h"
#include "lib/gfx/window.h"

FfnFont gMainFont = nullptr;

namespace {

// While font points to a file font, that font's image is locked: SetFfnFont stores it only after
// the lock succeeds, and Deselect undoes both together.
struct TextState {
  FfnFont font = nullptr;
  // Borrowed from the caller and kept across selections that pass no target, so the buffer must
  // outlive the drawing that relies on it.
  OffscreenBuffer* target = nullptr;
  uint8_t alignment = kAlignLeft;
  uint32_t colour = 0xFFFF;
  uint32_t shadowColour = 0;
  int shadow = 0;
  // Only tested for null when drawing; what it points to is not read here.
  const void* drawTarget = nullptr;
};
TextState state;

// Halves each channel without borrowing from its neighbour.
uint32_t HalfBright(uint32_t rgb565) { return (rgb565 & 0xF7DE) >> 1; }

constexpr int32_t kShadowOffset = 2;
constexpr size_t kUpperMax = 255;

// True only for a file font that is locked, so a file font that is not selected gives false as
// well.
bool FromFile(FfnFont f) { return f && f->handle && f->locked; }

// Built-in faces keep the metrics the interface's layout code was first
// written against: the shadow one pixel off and not counted in widths, and
// right alignment ending one pixel left of x. Fonts from files follow the
// game's rules.
int32_t Shadow() { return state.shadow && FromFile(state.font) ? kShadowOffset : 0; }
// Unlike Shadow(), this also applies to built-in faces: a face of height 8 measures 10 with the
// shadow, although its widths do not grow.
int32_t ShadowForHeight() { return state.shadow ? kShadowOffset : 0; }

// Characters of the text that count takes; count 0xFFFF (or 0 when
// measuring) is all of them.
int32_t Length(const char* text, int32_t count, bool zeroIsAll) {
  if (!text) return 0;
  // Replacing the marker with the largest count leaves the closing zero as the only end. A count
  // beyond the text therefore gives the text's own length.
  if (count == kAllText || (zeroIsAll && count == 0)) count = 0x7FFFFFFF;
  if (count <= 0) return 0;
  int32_t n = 0;
  while (n < count && text[n]) ++n;
  return n;
}

// Width of the first n characters without the shadow.
int32_t RawWidth(const char* text, int32_t n) {
  if (!state.font || n <= 0) return 0;
  // With an advance of 4, "abc" is 12 pixels wide, whatever the characters are.
  if (!FromFile(state.font)) return n * state.font->advance;
  // The copy ends at n, so the library is given a string that holds just the characters being
  // measured.
  const std::string cut(text, static_cast<size_t>(n));
  return textnpixels(cut.c_str(), n);
}

// Draws each character above the space as a rectangle one column narrower and two rows shorter
// than its cell, starting one row down. A 4 x 8 face gives 3 x 6 blocks with a blank column
// between them; spaces draw nothing but keep their place.
void Blocks(int32_t x, int32_t y, const char* text, int32_t n, uint32_t colour) {
  const FfnFontRecord& f = *state.font;
  for (int32_t i = 0; i < n; ++i) {
    // Without the cast, bytes from 0x80 up could be negative where char is signed and would be
    // skipped like spaces.
    const uint8_t c = static_cast<uint8_t>(text[i]);
    if (c > 0x20 && f.advance > 1 && f.height > 2) fillrect(x + i * f.advance, y + 1, f.advance - 1, f.height - 2, colour);
  }
}

// Works on a copy so that the caller's text stays as it is. The copy stops at 255 characters, and
// a null text becomes an empty string.
std::string Upper(const char* text) {
  std::string s;
  for (size_t i = 0; text && text[i] && i < kUpperMax; ++i) s += text[i];
  TextToUpper(s.data());
  return s;
}

// Gives back the lock taken by SetFfnFont. Clearing locked as well as the font keeps a later
// FreeFfnFont from unlocking the same handle again.
void Deselect() {
  if (state.font && state.font->handle && state.font->locked) {
    UnlockHandle(state.font->handle);
    state.font->locked = nullptr;
  }
  state.font = nullptr;
}

// The slots' fonts, one per file: several slots share a file and differ
// only in colour.
struct SlotFile {
  // Points at the name in kSlotFonts, which lives as long as the program, so nothing is copied or
  // freed. Null marks a free entry.
  const char* file = nullptr;
  FfnFont font = nullptr;
  bool failed = false;  // reported once; not read again until released
};
SlotFile gSlotFiles[kBitmapFontSlots];

// Returns the entry already claimed for this name, or else claims a free one. There are as many
// entries as slots, so the table's names find room even if no two slots share a file.
SlotFile* SlotFileFor(const char* file) {
  for (SlotFile& f : gSlotFiles)
    if (f.file && std::strcmp(f.file, file) == 0) return &f;
  for (SlotFile& f : gSlotFiles)
    if (!f.file) {
      f.file = file;
      return &f;
    }
  return nullptr;
}

}  // namespace

// The position in the table is the slot number callers pass, so entries must not be reordered. The
// 17 slots name six files between them.
const SlotFont kSlotFonts[kBitmapFontSlots] = {
    {"qrfadv14.ffn", 0xFFFF},  // 0: white, the dialogs' messages
    {"qrfadv16.ffn", 0xFFFF},  // 1: front-end notices
    {"qrfadv14.ffn", 0xFFEA},  // 2: pale yellow, lit labels
    {"qrfadv14.ffn", 0xAD55},  // 3: grey, unavailable entries
    {"qrfadv.ffn", 0xFFFF},    // 4: in-round notices
    {"qrfadv.ffn", 0x0000},    // 5: black on light plates
    {"qrfadv20.ffn", 0xFFFF},  // 6: titles
    {"qrfadv26.ffn", 0xFFFF},  // 7: large titles
    {"arial9.ffn", 0xFFFF},    // 8: small print
    {"arial9.ffn", 0x0000},    // 9
    {"qrfadv14.ffn", 0x0000},  // 10
    {"qrfadv16.ffn", 0xFFEA},  // 11
    {"qrfadv.ffn", 0xFFEA},    // 12
    {"qrfadv20.ffn", 0xFFEA},  // 13
    {"qrfadv16.ffn", 0x0000},  // 14
    {"qrfadv.ffn", 0xAD55},    // 15
    {"qrfadv14.ffn", 0x0F44},  // 16: green, chosen entries
};

// The old value of *font is overwritten, not freed, so a caller that reuses the variable must
// release its font first, as LoadMainFont does.
ErrorCode LoadFfnFont(FfnFont* font, FileSpec* folder, const char* name, int memClass) {
  if (!font) return ERR_FILE_NOT_FOUND;
  *font = nullptr;
  if (!folder || !name) return ERR_FILE_NOT_FOUND;
  const MemHandle h = loadpackblocka(folder, name, static_cast<uint16_t>(memClass), 0);
  if (!h) return ERR_FILE_NOT_FOUND;
  // The library trusts a selected font, so the image is checked here once.
  const auto* image = static_cast<const uint8_t*>(LockHandle(h));
  // The block's size goes along with the image so that offsets leading past its end can be
  // refused.
  const bool usable = image && checkfont(image, GetHandleSize(h)) == 0;
  UnlockHandle(h);
  // The record starts with locked null; the image is locked again only when the font is selected.
  FfnFont f = usable ? new (std::nothrow) FfnFontRecord{0, 0, h, nullptr} : nullptr;
  if (!f) {
    FreeHandle(h);
    // A usable image without a record means that memory ran out; otherwise the image itself was
    // refused. The handle has been freed in both cases.
    return usable ? ERR_MEMORY_FULL : ERR_FILE_NOT_FOUND;
  }
  *font = f;
  return ERR_NONE;
}

// Negative sizes become 0. The handle of 0 is what marks the face as built in, and null is
// returned when there is no memory for the record.
FfnFont MakeFfnFont(int32_t advance, int32_t height) {
  return new (std::nothrow) FfnFontRecord{advance < 0 ? 0 : advance, height < 0 ? 0 : height, 0, nullptr};
}

void FreeFfnFont(FfnFont* font) {
  if (!font || !*font) return;
  // This must happen before the record is deleted, or the shared state would keep pointing at it.
  if (state.font == *font) Deselect();
  if ((*font)->handle) {
    if ((*font)->locked) UnlockHandle((*font)->handle);
    FreeHandle((*font)->handle);
  }
  delete *font;
  *font = nullptr;
}

void ForgetFfnFont(FfnFont* font) {
  if (!font || !*font) return;
  if (state.font == *font) Deselect();
  delete *font;
  *font = nullptr;
}

int LoadMainFont(FileSpec* spec) {
  // Freeing first means that a failed load leaves gMainFont null instead of the previous font.
  FreeFfnFont(&gMainFont);
  if (LoadFfnFont(&gMainFont, spec, "qrfadv.ffn", 8) != ERR_NONE) {
    ErrorBox(ERR_FILE_NOT_FOUND, 0);
    return 1;
  }
  return 0;
}

void FreeBitmapFonts() {
  for (SlotFile& f : gSlotFiles) {
    FreeFfnFont(&f.font);
    // Resetting the whole entry also clears its failed mark, so a missing file is looked for, and
    // reported, once more at the next selection.
    f = SlotFile{};
  }
}

void FreeMainFont() {
  FreeBitmapFonts();
  FreeFfnFont(&gMainFont);
}

void SetFfnFont(FfnFont font, OffscreenBuffer* target, uint8_t alignment, uint32_t colour, uint32_t shadowColour,
                int, int shadow) {
  // Runs even when the same font is selected again: its image is unlocked here and locked anew
  // below, so the locks stay balanced.
  Deselect();
  if (target) state.target = target;
  if (alignment) state.alignment = alignment;
  state.shadow = shadow ? 1 : 0;
  // A caller that wants half brightness has to set the drawing target after this call, as
  // SelectSlotFont does.
  state.drawTarget = nullptr;
  if (!font) return;
  if (font->handle) {
    font->locked = static_cast<uint8_t*>(LockHandle(font->handle));
    // Leaves with no font selected and the old colours kept, while target, alignment and shadow
    // flag have already changed.
    if (!font->locked) return;
    // The library converts its text colours for the selected window when a
    // font is set; with no target to select they are first made ones that
    // need no window.
    const bool selected = state.target && state.target->window && setwindowq(state.target->window);
    if (selected)
      textcolour(colour, shadowColour);
    else
      textcolour(0, 0);
    setfont(font->locked);
    if (selected) releasewindow();
  }
  // Set last, so a font whose image could not be locked never becomes current.
  state.font = font;
  state.colour = colour;
  state.shadowColour = shadowColour;
}

// The shadow flag and the colours are left as they were; only SetFfnFont replaces them.
void SetVanFont(const void*, OffscreenBuffer* target, uint8_t alignment, int, int, const void*,
                const void* drawTarget) {
  Deselect();
  if (target) state.target = target;
  if (alignment) state.alignment = alignment;
  state.drawTarget = drawTarget;
}

bool SelectSlotFont(int32_t slot, OffscreenBuffer* target, uint8_t alignment, const void* drawTarget,
                    SlotFontMetrics* metrics) {
  // Metrics are zeroed and the old font is deselected before any check, so each early return below
  // leaves nothing selected and no stale numbers.
  if (metrics) *metrics = SlotFontMetrics{0, 0, 0};
  SetVanFont(nullptr, target, alignment, 0, 0, nullptr, drawTarget);
  if (slot < 0 || slot >= kBitmapFontSlots) return false;
  const SlotFont& want = kSlotFonts[slot];
  SlotFile* file = SlotFileFor(want.file);
  if (!file || file->failed) return false;
  // Only the first selection of a file reads it. Other slots naming that file reuse the font, and
  // a failure is remembered for them too.
  if (!file->font && LoadFfnFont(&file->font, &gFontsDir, want.file, 8) != ERR_NONE) {
    file->failed = true;
    ErrorBox(ERR_FILE_NOT_FOUND, 0);
    return false;
  }
  SetFfnFont(file->font, target, alignment, want.colour, 0, 0, 0);
  // SetFfnFont returns nothing, so a failed lock shows only in the font not having become current.
  if (GetCurrentFfnFont() != file->font) return false;
  // Has to follow SetFfnFont, which clears the drawing target.
  state.drawTarget = drawTarget;
  if (metrics) {
    // The library's state describes the font that was set last, so it is read only after the
    // selection has succeeded.
    const FontState& fs = currentfontstate();
    *metrics = FromFile(file->font) ? SlotFontMetrics{fs.lineheight1, fs.lineheight2, fs.lineheight}
                                    : SlotFontMetrics{file->font->height, 0, file->font->height};
  }
  return true;
}

void SetTextDrawTarget(const void* drawTarget) { state.drawTarget = drawTarget; }
const void* GetTextDrawTarget() { return state.drawTarget; }

FfnFont GetCurrentFfnFont() { return state.font; }

void FitTextToWidth(const char* text, char* out, size_t size, int32_t room) {
  if (!out || size == 0) return;
  out[0] = 0;
  if (!text) return;
  static const char kMore[] = "...";
  if (GetTextWidth(text, 255) <= room) {
    std::snprintf(out, size, "%s", text);
    return;
  }
  // Dots and closing zero take 4 bytes; a buffer no larger than that stays an empty string.
  if (size <= sizeof kMore) return;
  const int32_t more = GetTextWidth(kMore, 255);
  // Starts from the most letters that still leave room for the dots in out. With an advance of 4
  // and a room of 20, "abcdef" (24) shrinks to "ab", since 8 + 12 = 20, giving "ab...". The loop
  // has to stop at n = 0 without measuring, because a count of 0 would measure the whole text.
  size_t n = strnlen(text, size - sizeof kMore);
  while (n > 0 && GetTextWidth(text, int32_t(n)) + more > room) --n;
  std::memcpy(out, text, n);
  std::memcpy(out + n, kMore, sizeof kMore);
  if (GetTextWidth(out, 255) > room) out[n] = 0;  // not even the dots fit
}

// With a file font and the shadow on, even an empty text measures 2, the shadow alone.
int32_t GetTextWidth(const char* text, int32_t count) {
  if (!state.font) return 0;
  return RawWidth(text, Length(text, count, true)) + Shadow();
}

int32_t GetTextWidthUpper(const char* text, int32_t count) {
  const std::string s = Upper(text);
  return GetTextWidth(s.c_str(), count);
}

int32_t GetFontHeight() {
  if (!state.font) return 0;
  return (FromFile(state.font) ? fontheight() : state.font->height) + ShadowForHeight();
}

int32_t GetCharWidth(int32_t character) {
  // Only the low byte counts, so a character that was sign-extended to a negative number still
  // finds its glyph: -31 becomes 0xE1.
  if (!state.font || (character & 0xFF) == 0) return 0;
  const char one[2] = {static_cast<char>(character & 0xFF), 0};
  return RawWidth(one, 1);
}

void GetTextExtent(const char* text, int32_t count, int32_t* x, int32_t* y, int32_t* w, int32_t* h) {
  // No font or no characters gives a box of zeros, height included. The shadow is not added here,
  // and each output pointer may be null.
  const int32_t n = state.font ? Length(text, count, true) : 0;
  int32_t ex = 0, ey = 0, ew = 0, eh = 0;
  if (n && FromFile(state.font)) {
    const std::string cut(text, static_cast<size_t>(n));
    textextentn(cut.c_str(), n, &ex, &ey, &ew, &eh);
  } else if (n) {
    ew = n * state.font->advance;
    eh = state.font->height;
  }
  if (x) *x = ex;
  if (y) *y = ey;
  if (w) *w = ew;
  if (h) *h = eh;
}

int32_t DrawFfnText(int32_t x, int32_t y, const char* text, int32_t count) {
  if (!state.font || !text || !state.target || !state.target->window) return 0;
  // Unlike in measuring, a count of 0 means no characters here.
  const int32_t n = Length(text, count, false);
  // A copy cut at count: the caller's text is never written.
  const std::string cut(text, static_cast<size_t>(n));
  const int32_t w = RawWidth(cut.c_str(), n) + Shadow();
  // A file text 8 wide and right aligned at 30 starts at 30 - 7 = 23, so its last pixel is 30. A
  // built-in text 12 wide at 40 starts at 28 and ends at 39.
  if (state.alignment == kAlignCentre)
    x -= w / 2;
  else if (state.alignment == kAlignRight)
    x -= FromFile(state.font) ? w - 1 : w;
  if (!setwindowq(state.target->window)) return 0;
  // Only the text colour is halved, and only for this call; state.colour keeps its full value for
  // when the drawing target is removed.
  const uint32_t colour = state.drawTarget ? HalfBright(state.colour) : state.colour;
  if (FromFile(state.font)) {
    // The library reads colours in the selected window's format, so they are
    // given once the target is selected.
    textcolour(colour, state.shadowColour);
    // The shadow goes first so that the text covers it where they overlap. Restoring the saved
    // state brings back the text colour replaced for the shadow.
    if (state.shadow) {
      FontState saved;
      savefontstate(&saved);
      textcolour(state.shadowColour, state.shadowColour);
      fortextxy(cut.c_str(), x + kShadowOffset, y + kShadowOffset);
      restorefontstate(&saved);
    }
    fortextxy(cut.c_str(), x, y);
  } else {
    if (state.shadow) Blocks(x + 1, y + 1, cut.c_str(), n, state.shadowColour);
    Blocks(x, y, cut.c_str(), n, colour);
  }
  releasewindow();
  return w;
}

int32_t DrawTextN(int32_t x, int32_t y, const char* text, int32_t count) {
  return state.font ? DrawFfnText(x, y, text, count) : 0;
}

int32_t DrawText(int32_t x, int32_t y, const char* text) { return DrawTextN(x, y, text, kAllText); }

int32_t DrawTextUpper(int32_t x, int32_t y, const char* text) {
  const std::string s = Upper(text);
  return DrawText(x, y, s.c_str());
}

// The rectangle supplies only the x for the current alignment and the top edge; the text is not
// clipped to it.
void DrawTextInRectN(int32_t yOffset, const char* text, const Rect* rect, int32_t count) {
  if (!rect) return;
  int32_t x = rect->right;
  if (state.alignment == kAlignLeft)
    x = rect->left;
  else if (state.alignment == kAlignCentre)
    x = (rect->left + rect->right) / 2;
  DrawTextN(x, rect->top + yOffset, text, count);
}

void DrawTextInRect(int32_t yOffset, const char* text, const Rect* rect) {
  DrawTextInRectN(yOffset, text, rect, kAllText);
}

namespace {

// The wrapping of DrawTextWrappedN, drawn or only counted.
int32_t WrapText(int32_t yOffset, const char* text, const Rect* rect, int32_t count, int32_t lineSpacing, bool draw) {
  if (!text || !rect) return 0;
  // The right edge counts as part of the line: a rectangle from 2 to 10 offers 9 pixels.
  // Characters of 4 pixels then go two to a line, because a third would need 12.
  const int32_t avail = rect->right - rect->left + 1 - Shadow();
  const int32_t n = Length(text, count, false);
  int32_t breaks = 0, start = 0;
  while (start < n) {
    // lastBreak is the latest space or carriage return on this line, and end is where the line
    // stops; -1 means none found yet.
    int32_t lastBreak = -1, end = -1;
    for (int32_t i = start; i < n; ++i) {
      const char c = text[i];
      // Noted before the width test, so a space that itself runs over the edge can still end the
      // line. With 5 pixels and widths of 4 and 3, "A " measures 7 and breaks at index 1, leaving
      // "A" on the line.
      if (c == ' ' || c == '\r') lastBreak = i;
      if (GetTextWidth(text + start, i - start + 1) > avail || c == '\r') {
        end = lastBreak >= start ? lastBreak : i;
        // A first character wider than the line still goes on it, so that
        // every line takes something.
        if (end == start && c != '\r' && c != ' ') end = start + 1;
        break;
      }
    }
    // Nothing ran over and no carriage return was met, so the rest is the last line and adds no
    // break.
    if (end < 0) {
      if (draw) DrawTextInRectN(yOffset, text + start, rect, n - start);
      break;
    }
    ++breaks;
    // An empty line, as between two carriage returns, draws nothing but still moves down by
    // lineSpacing.
    if (draw && end > start) DrawTextInRectN(yOffset, text + start, rect, end - start);
    yOffset += lineSpacing;
    // Steps over one carriage return at most, so a second one in a row makes a blank line. Spaces
    // after the break are dropped so that the next line begins with a word.
    int32_t next = end;
    if (next < n && text[next] == '\r') ++next;
    while (next < n && text[next] == ' ') ++next;
    start = next;
  }
  return breaks;
}

}  // namespace

int32_t DrawTextWrappedN(int32_t yOffset, const char* text, const Rect* rect, int32_t count, int32_t lineSpacing) {
  return WrapText(yOffset, text, rect, count, lineSpacing, true);
}

int32_t CountWrappedLines(const char* text, const Rect* rect) {
  if (!text || !rect || !*text) return 0;
  // One break separates two lines, hence the + 1; an empty text would otherwise count as one line,
  // so it is returned as 0 above.
  return WrapText(0, text, rect, kAllText, 0, false) + 1;
}

int32_t DrawTextWrapped(int32_t yOffset, const char* text, const Rect* rect, int32_t lineSpacing) {
  return DrawTextWrappedN(yOffset, text, rect, kAllText, lineSpacing);
}

// Compares with the plain letter range instead of calling the C library, so the result does not
// depend on the locale and accented bytes are left alone.
void TextToUpper(char* text) {
  for (; text && *text; ++text)
    if (*text >= 'a' && *text <= 'z') *text = static_cast<char>(*text - 'a' + 'A');
}

void TextToLower(char* text) {
  for (; text && *text; ++text)
    if (*text >= 'A' && *text <= 'Z') *text = static_cast<char>(*text - 'A' + 'a');
}

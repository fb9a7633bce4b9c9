/*
 * Edits a line of text in a fixed buffer, tracking the caret both as an index and as a pixel
 * position that must change together. Keys and clicks first select the measuring font, then move
 * the caret or change the buffer, then erase and redraw the field. Idle draws the caret on top and
 * passes on any click that is waiting for its sound. The text last given through SetText is kept
 * apart from the buffer, so that Escape can bring it back.
 */
#include "app/ui/edit_field.h"

#include <cstring>

#include "app/ui/adv_dialog.h"
#include "app/util/app_globals.h"
#include "app/util/offscreen.h"
#include "lib/gfx/colour.h"
#include "lib/gfx/window.h"

namespace {

OffscreenBuffer* Drawn() { return &gOffscreens[gDrawnOffscreen]; }

constexpr uint32_t kMaxChars = kEditBufferSize - 1;

}  // namespace

EditField::EditField(int32_t x_, int32_t y_, int32_t fieldWidth_, FfnFont font_, Screen* owner_, const char* text_,
                     uint32_t maxLength_, int16_t hotKey, uint8_t alignment_, uint16_t id_, uint16_t kind_,
                     uint32_t flags_)
    : TextControl(x_, y_, text_, font_, owner_, hotKey, alignment_, id_, kind_, flags_, 0, "click1"),
      fieldWidth(fieldWidth_),
      maxLength(maxLength_) {
  // Selected with the same last argument as in Draw, so the height matches the drawn text. It must
  // be known before Layout, which derives the bottom edge from it.
  SetFfnFont(font, Drawn(), kAlignLeft, 0xFFFF, 0x0000, 0, 1);
  fontHeight = GetFontHeight();
  EditField::SetText(text_);
  EditField::Layout();
  allowReservedChars = 0;
}

EditField::~EditField() = default;

bool EditField::IsActive() { return Enabled() && Visible(); }

// Draw leaves the font selected with other settings, so this must run again before widths are
// measured for the caret.
void EditField::SelectMeasuringFont() { SetFfnFont(font, Drawn(), kAlignLeft, 0xFFFF, 0x0000, 0, 0); }

int32_t EditField::WidthOf(int32_t count) { return count > 0 ? GetTextWidth(buffer, count) : 0; }

// The buffer is cleared before the copy, so t must not point into it. A text of 300 characters
// keeps its first 255, and the cleared last byte ends it. The caret goes to the end.
void EditField::SetText(const char* t) {
  text = t;
  std::memset(buffer, 0, sizeof buffer);
  if (t) std::strncpy(buffer, t, kMaxChars);
  // Measured in the field's own font, whatever was selected before.
  SelectMeasuringFont();
  caretIndex = static_cast<int32_t>(std::strlen(buffer));
  caretX = x + GetTextWidth(buffer, 255);
  lastCaretTime = 0;
}

// x is the left edge, the middle or the right edge, depending on the alignment: centred at 200
// with a width of 100, the field spans 150 to 250.
void EditField::Layout() {
  rect.top = y;
  rect.bottom = y + fontHeight;
  if (alignment == kAlignLeft) {
    rect.left = x;
    rect.right = x + fieldWidth;
  } else if (alignment == kAlignCentre) {
    rect.left = x - fieldWidth / 2;
    rect.right = x + fieldWidth / 2;
  } else {
    rect.left = x - fieldWidth;
    rect.right = x;
  }
}

// The pressed colour needs the highlight, a held button and the pointer inside; a pressedColour of
// 0 falls back to the highlight colour.
uint32_t EditField::TextColor() {
  if (Highlighted()) return pressed && inside && pressedColour ? pressedColour : highlightColour;
  return IsActive() ? normalColour : dimColour;
}

void EditField::Draw(int32_t) {
  if (!Visible()) return;
  SetFfnFont(font, Drawn(), alignment, TextColor(), 0x0000, 0, 1);
  DrawText(x, y, buffer);
  releasewindow();
  InvalidateScreenRect(&rect);
}

void EditField::Erase(int32_t update) {
  if (!Visible() || rect == kEmptyRect) return;
  if (OwnerDialog(this)) {
    RepaintInOwner(this);
    return;
  }
  GenericControl::Erase(update);
}

void EditField::HideCaret() { caretFlags |= 1; }
void EditField::ShowCaret() { caretFlags &= ~1; }

// These are the printable characters Windows forbids in file names.
bool EditField::IsReservedChar(int16_t key) {
  switch (key) {
    case '"': case '*': case '/': case ':': case '<': case '>': case '?': case '\\': case '|':
      return true;
    default:
      return false;
  }
}

bool EditField::Idle() {
  if (CaretOn() && Visible() && gTickNow - lastCaretTime >= kCaretBlinkMs) {
    OffscreenBuffer* drawn = Drawn();
    if (drawn->window && setwindowq(drawn->window)) {
      drawlinepixel(caretX, y, caretX, y + fontHeight - 1, 0xFFFF);
      releasewindow();
    }
    lastCaretTime = gTickNow;
    // The rectangle's right and bottom edges are exclusive, while the line drawn above includes
    // its last pixel.
    const Rect caret{caretX, y, caretX + 1, y + fontHeight};
    InvalidateScreenRect(&caret);
  }
  return PostWhenSoundEnds();
}

// Puts the caret after the last character that ends at or before the click. With x at 100 and
// characters 8 wide, a click at 120 passes the ends at 108 and 116 but not 124, so the index is 2
// and the caret stands at 116.
bool EditField::MouseUp(int32_t clickX, int32_t, uint8_t) {
  if (!Highlighted()) return false;
  SelectMeasuringFont();
  ShowCaret();
  Erase(0);
  caretIndex = 0;
  while (x < clickX && buffer[caretIndex] && x + WidthOf(caretIndex + 1) <= clickX) ++caretIndex;
  caretX = x + WidthOf(caretIndex);
  Draw(0);
  return false;
}

// Returns false only for a character it refuses; a hidden field swallows every key unchanged.
bool EditField::KeyDown(int16_t key) {
  SelectMeasuringFont();
  if (!Visible()) return true;
  const int32_t length = static_cast<int32_t>(std::strlen(buffer));
  switch (key) {
    case KEY_BACKSPACE:
      if (caretIndex > 0) {
        // Moves the tail with its terminator one place left: "abc" with the caret at 2 becomes
        // "ac" with the caret at 1.
        std::memmove(buffer + caretIndex - 1, buffer + caretIndex, kEditBufferSize - caretIndex);
        buffer[kEditBufferSize - 1] = 0;
        --caretIndex;
        caretX = x + WidthOf(caretIndex);
      }
      break;
    case KEY_TAB:
      break;
    case KEY_ENTER:
      Fire();
      // The action may have closed the screen and deleted the field.
      if (!IsLiveControl(this)) return true;
      break;
    case KEY_ESCAPE:
      // SetText leaves the caret at the end, so it is moved to the start afterwards.
      EditField::SetText(text);
      caretIndex = 0;
      caretX = x;
      break;
    case KEY_HOME:
      caretIndex = 0;
      caretX = x;
      break;
    case KEY_END:
      caretIndex = length;
      caretX = x + WidthOf(length);
      break;
    case KEY_LEFT:
      if (caretIndex > 0) caretX = x + WidthOf(--caretIndex);
      break;
    case KEY_RIGHT:
      if (buffer[caretIndex]) caretX = x + WidthOf(++caretIndex);
      break;
    case KEY_DELETE:
      if (buffer[caretIndex]) {
        std::memmove(buffer + caretIndex, buffer + caretIndex + 1, kEditBufferSize - 1 - caretIndex);
        buffer[kEditBufferSize - 1] = 0;
      }
      break;
    default: {
      if (IsReservedChar(key) && !allowReservedChars) return false;
      // The buffer bounds the length whatever maximum the caller gave.
      const uint32_t limit = maxLength < kMaxChars ? maxLength : kMaxChars;
      // The new width must stay below the field's: in a field of 100, text 92 wide refuses a
      // character of 8, which leaves a pixel for the caret at the end.
      if (key < 0x20 || key > 0xFF || static_cast<uint32_t>(length) >= limit ||
          GetTextWidth(buffer, 255) + GetCharWidth(key) >= fieldWidth)
        return false;
      // The count makes the shifted tail end exactly on the buffer's last byte, which is then
      // zeroed.
      std::memmove(buffer + caretIndex + 1, buffer + caretIndex, kMaxChars - caretIndex);
      buffer[caretIndex] = static_cast<char>(key);
      buffer[kEditBufferSize - 1] = 0;
      ++caretIndex;
      caretX = x + WidthOf(caretIndex);
      break;
    }
  }
  ShowCaret();
  // The field's own background first (a field on a dialog repaints the
  // dialog's panel), then the text once.
  Erase(0);
  Draw(0);
  return true;
}

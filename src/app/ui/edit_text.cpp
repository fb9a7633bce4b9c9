/*
 * Turns keys into edits of a label's text while the current screen is captured and the field is
 * highlighted. Each edit reads the text into a local buffer, changes it there, stores it back and
 * draws it. Idle uses the same route to show a caret for a moment, then puts the plain text back.
 * Ending the entry releases the capture and the highlight before any callback runs.
 */
#include "app/ui/edit_text.h"

#include <algorithm>
#include <cstring>

#include "app/res/ffn_font.h"
#include "app/ui/screen.h"
#include "app/util/app_globals.h"
#include "app/util/offscreen.h"
#include "os/time.h"

namespace {

// One blink clock for every field: only one is ever being typed into.
uint32_t gLastBlink = 0;

bool InEntryMode() { return gCurrentScreen && gCurrentScreen->captured; }

bool IsLetter(int16_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

// The limit is clamped here, so a request for 400 becomes 255 and a full text still fits the local
// buffers with its terminator.
EditText::EditText(uint32_t flags_, uint16_t id_, int16_t hotKey, const StaticTextRecord* t, uint16_t maxLength_,
                   Screen* owner_)
    : StaticText(flags_, id_, hotKey, t, owner_), maxLength(std::min(maxLength_, kEditTextLongest)) {
  kind = CONTROL_KIND_TEXT_ENTRY;
}

EditText::~EditText() = default;

void EditText::SetHandlers(GolfFireCallback fire, EditEscapeCallback escape) {
  fireCallback = fire;
  escapeCallback = escape;
}

void EditText::Leave() {
  Redraw();
  if (gCurrentScreen) gCurrentScreen->SetCapture(0);
  SetHighlight(0);
}

// Measured in the field's own font.
bool EditText::Accepts(int16_t key) {
  SlotFontMetrics m{};
  SelectSlotFont(GetFont(), &gOffscreens[gDrawnOffscreen], kAlignLeft, nullptr, &m);
  return GetCharWidth(key) != 0;
}

// After the callbacks the field is touched no more: they may close the
// screen that holds it.
bool EditText::KeyDown(int16_t key) {
  accepted = 0;
  if (!InEntryMode() || !Highlighted() || !Enabled()) return false;
  if (key == KEY_ENTER) {
    // Set before Leave, so that a highlight change on a field with leaveOnNavKeys uses up the mark
    // instead of firing as well.
    accepted = 1;
    Leave();
    Fire();
    return true;
  }
  if (key == KEY_ESCAPE) {
    if (!escapeCallback) return false;
    Leave();
    escapeCallback(this);
    return true;
  }
  if (leaveOnNavKeys && (key == KEY_TAB || key == KEY_UP || key == KEY_DOWN)) {
    Leave();
    Fire();
    return true;
  }
  char text[kEditTextBuffer] = {};
  GetText(text, sizeof text);
  size_t n = std::strlen(text);
  // A full field still reports the key as taken, so it goes no further.
  if (n >= maxLength && key != KEY_BACKSPACE) return true;
  if (key == KEY_DELETE) return true;
  if (key == KEY_BACKSPACE) {
    if (clearOnBackspace)
      n = 0;
    else if (n > 0)
      --n;
    text[n] = 0;
    // A shorter text would leave the old letters' pixels beyond its new end.
    Erase(0);
  } else if (key >= 0x20 && key <= 0x7A) {
    char c = 0;
    if (numeric) {
      if (((key >= '0' && key <= '9') || std::strchr("-,(). ", key)) && Accepts(key)) c = char(key);
    } else if (IsLetter(key) || key == ' ' || allowAny) {
      if (keepCase) {
        if (Accepts(key)) c = char(key);
      } else {
        const int16_t upper = key >= 'a' && key <= 'z' ? int16_t(key - 'a' + 'A') : key;
        // The glyph tested is the one that will be stored, so the capital is checked for a typed
        // small letter.
        if (Accepts(upper)) c = char(upper);
      }
    }
    if (c) {
      text[n++] = c;
      text[n] = 0;
    }
  }
  // Even a refused character gets here, so Backspace empties the text only while no such key has
  // come before it.
  clearOnBackspace = 0;
  SetText(text);
  Draw(0);
  return true;
}

bool EditText::Idle() {
  if (!Highlighted() || !InEntryMode()) return true;
  const uint32_t now = os::ticks();
  if (now - gLastBlink <= kEditTextBlinkMs) return true;
  gLastBlink = now;
  // Room for 255 characters, the caret and the terminator. A full field gets a space in place of
  // the caret.
  char text[kEditTextBuffer + 1] = {};
  GetText(text, kEditTextBuffer);
  const size_t n = std::strlen(text);
  text[n] = caretPhase && n < maxLength ? char(caretChar) : ' ';
  text[n + 1] = 0;
  caretPhase = !caretPhase;
  SetText(text);
  Erase(0);
  Draw(0);
  // Copied to the display while the caret is still in the text; the restored text is not drawn
  // again, so the caret stays visible until the next blink.
  CopyRectToDisplay(rect);
  text[n] = 0;
  SetText(text);
  return true;
}

void EditText::Erase(int32_t toScreen) { GolfButton::Erase(toScreen); }

// For fields that leave on navigation keys, a change of highlight fires the callback, unless Enter
// has just marked the entry as accepted.
void EditText::HighlightChanged() {
  if (!leaveOnNavKeys) return;
  if (accepted)
    accepted = 0;
  else
    Fire();
}

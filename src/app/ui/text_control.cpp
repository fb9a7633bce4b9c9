/*
 * Measures, colours and draws single lines of text that act as labels, buttons, radio members or
 * check boxes. SetText and SetPosition store their values and call Layout, which works out the
 * rectangle that Draw later marks for update. Draw picks a colour from the control's state,
 * selects the font again and prints; the base class then adds the hot-key bar. Radio members form
 * a doubly linked chain through previous and next, which Select walks, and a check box is a chain
 * of one that flips its own STYLE_ON bit. Measuring and drawing share one current font, so it is
 * selected before either.
 */
#include "app/ui/text_control.h"

#include <cctype>
#include <cstring>

#include "app/util/offscreen.h"
#include "lib/font/font.h"
#include "lib/gfx/window.h"

namespace {

OffscreenBuffer* Drawn() { return &gOffscreens[gDrawnOffscreen]; }

// Because 0 stands for the default, black (0x0000 in RGB565) cannot be chosen as a text colour.
uint32_t OrDefault(uint32_t colour, uint32_t fallback) { return colour ? colour : fallback; }

}  // namespace

TextControl::TextControl(int32_t x_, int32_t y_, const char* text_, FfnFont font_, Screen* owner_, int16_t hotKey,
                         uint8_t alignment_, uint16_t id_, uint16_t kind_, uint32_t flags_, uint32_t style_,
                         const char* clickSoundName)
    : GenericControl(owner_, hotKey, id_, kind_, flags_, style_, clickSoundName),
      text(text_),
      font(font_),
      x(x_),
      y(y_),
      alignment(alignment_) {
  // During construction virtual calls stop at this class, so a derived class that overrides Layout
  // has to lay itself out again.
  TextControl::SetColors(0, 0, 0, 0);
  TextControl::SetText(text_);
}

TextControl::~TextControl() = default;

void TextControl::SetColors(uint32_t normal, uint32_t dim, uint32_t highlight, uint32_t pressed) {
  normalColour = OrDefault(normal, kTextNormalColour);
  dimColour = OrDefault(dim, kTextDimColour);
  highlightColour = OrDefault(highlight, kTextHighlightColour);
  pressedColour = OrDefault(pressed, kTextPressedColour);
}

bool TextControl::HitTest(int32_t px, int32_t py, uint8_t buttons) { return GenericControl::HitTest(px, py, buttons); }

bool TextControl::MatchKey(int16_t key) {
  if (key >= 0x20 && key <= 0xFF) {
    // Cleared so that an earlier match is not mistaken for this key's.
    matchedHotKey = 0;
    return false;
  }
  return GenericControl::MatchKey(static_cast<int16_t>(key & ~KEY_ALT));
}

// Only the pointer is kept. If the caller edits the string in place, the rectangle stays stale
// until Layout runs again.
void TextControl::SetText(const char* t) {
  text = t;
  Layout();
}

void TextControl::SetPosition(int32_t px, int32_t py) {
  x = px;
  if (py != -1) y = py;
  Layout();
}

void TextControl::Layout() {
  // The colours do not matter for measuring, but the last argument matches the one Draw passes, so
  // the measured size is that of the drawn text. The font stays selected afterwards.
  SetFfnFont(font, Drawn(), kAlignLeft, 0xFFFF, 0x0000, 0, 1);
  const int32_t w = text ? GetTextWidth(text, 255) : 0;
  const int32_t h = GetFontHeight();
  rect.top = y;
  rect.bottom = y + h;
  if (alignment == kAlignCentre) {
    // Halving drops an odd pixel: a width of 15 at x = 50 gives 43 to 57, which is 14 wide.
    const int32_t half = w / 2;
    rect.left = x - half;
    rect.right = x + half;
  } else if (alignment == kAlignRight) {
    // The box is wider than the text: a width of 30 at x = 50 gives 19 to 52, while TextLeft puts
    // the text itself at 20.
    rect.left = x - w - 1;
    rect.right = x + 2;
  } else {
    rect.left = x;
    rect.right = x + w;
  }
}

int32_t TextControl::TextLeft(int32_t width) const {
  if (alignment == kAlignCentre) return x - width / 2;
  if (alignment == kAlignRight) return x - width;
  return x;
}

// Hot keys are tried in slot order, and for each the capital is looked for in the whole text
// before the small letter. So 'o' picks the first letter of "Open dOor" but the fifth of "Hello
// World".
Rect TextControl::UnderlineRect() {
  if (!text) return kEmptyRect;
  char head[64];
  std::strncpy(head, text, 63);
  // strncpy writes no NUL when the text fills the count. Letters past the first 63 are not
  // searched.
  head[63] = 0;
  const char* found = nullptr;
  for (int i = 0; i < kHotKeyCount && !found; ++i) {
    if (!hotKeys[i]) continue;
    const int letter = std::toupper(hotKeys[i] & 0xFF) & 0xFF;
    // A key with an empty low byte must be skipped, because strchr would find the string's own
    // NUL.
    if (letter == 0) continue;
    found = std::strchr(head, letter);
    if (!found) found = std::strchr(head, std::tolower(letter));
  }
  if (!found) return kEmptyRect;
  const int32_t i = static_cast<int32_t>(found - head);
  int32_t ex = 0, ey = 0, ew = 0, eh = 0;
  int32_t x0 = TextLeft(GetTextWidth(text, 255));
  if (i > 0) {
    GetTextExtent(head, i, &ex, &ey, &ew, &eh);
    x0 += ex + ew - 1;
  }
  int32_t lx = 0, lw = 0, nx = 0;
  GetTextExtent(found, 1, &lx, &ey, &lw, &eh);
  // At the last letter found[1] is the NUL, nx stays 0 and the bar is just the letter's width.
  if (found[1]) GetTextExtent(found + 1, 1, &nx, &ey, &ew, &eh);
  const int32_t left = x0 + lx;
  const int32_t top = y + GetFontHeight() - 3;
  return Rect{left, top, left + lw + nx, top + 2};
}

void TextControl::Draw(int32_t) {
  if (!Visible()) return;
  uint32_t colour;
  if (IsActive()) {
    // The pressed colour needs the highlight: a control that is switched on but not highlighted
    // keeps the normal colour.
    if (Highlighted())
      colour = pressedColour && ((style & STYLE_ON) || (pressed && inside)) ? pressedColour : highlightColour;
    else
      colour = normalColour;
  } else {
    // An enabled label without an action keeps the normal colour.
    colour = (fireCallback || !Enabled()) ? dimColour : normalColour;
  }
  // Another control may have selected its own font since Layout, and UnderlineRect measures with
  // whichever is current.
  SetFfnFont(font, Drawn(), alignment, colour, 0x0000, 0, 1);
  if (text) {
    DrawText(x, y, text);
    const Rect bar = UnderlineRect();
    // The library's translucent fill, over the text just drawn.
    OffscreenBuffer* drawn = Drawn();
    if (!(bar == kEmptyRect) && drawn->window && setwindowq(drawn->window)) {
      fillrectalpha(bar.left, bar.top, bar.right - bar.left, bar.bottom - bar.top, kUnderlineArgb);
      releasewindow();
    }
  }
  InvalidateScreenRect(&rect);
}

TextRadioButton::TextRadioButton(int32_t x_, int32_t y_, const char* text_, FfnFont font_, Screen* owner_,
                                 TextRadioButton* previous_, int16_t hotKey, uint8_t alignment_, uint16_t id_,
                                 uint16_t kind_, uint32_t flags_, uint32_t style_, const char* clickSoundName)
    : TextControl(x_, y_, text_, font_, owner_, hotKey, alignment_, id_, kind_, flags_, style_, clickSoundName),
      previous(previous_) {
  // Members are appended: previous should be the last of its group, since this member's next stays
  // null.
  if (previous) previous->next = this;
  // The style argument reaches the base constructor only, so a new member starts unselected.
  style = 0;
}

// Unlinked, so that a member deleted before the rest of its group leaves
// no dangling link for Select to follow.
TextRadioButton::~TextRadioButton() {
  if (previous) previous->next = next;
  if (next) next->previous = previous;
}

void TextRadioButton::SetColors(uint32_t selected, uint32_t normal, uint32_t dim, uint32_t highlight,
                                uint32_t pressed_) {
  // The selected colour comes first in this version, so the other four shift by one place against
  // the base's order.
  TextControl::SetColors(normal, dim, highlight, pressed_);
  selectedColour = OrDefault(selected, kTextSelectedColour);
}

void TextRadioButton::Select() {
  TextRadioButton* first = this;
  while (first->previous) first = first->previous;
  // The walk clears this member too, so its own bit is set after the loop.
  for (TextRadioButton* m = first; m; m = m->next) m->style &= ~STYLE_ON;
  style |= STYLE_ON;
}

// The first state that applies wins: inactive, pressed, selected, highlighted, then normal. A
// disabled member is therefore dim even when selected.
void TextRadioButton::Draw(int32_t) {
  if (!Visible()) return;
  uint32_t colour;
  if (!IsActive())
    colour = dimColour;
  else if (pressed && inside && pressedColour)
    colour = pressedColour;
  else if (style & STYLE_ON)
    colour = selectedColour;
  else if (Highlighted())
    colour = highlightColour;
  else
    colour = normalColour;
  SetFfnFont(font, Drawn(), alignment, colour, 0x0000, 0, 1);
  if (text) DrawText(x, y, text);
  InvalidateScreenRect(&rect);
}

TextCheckBox::TextCheckBox(int32_t x_, int32_t y_, const char* text_, FfnFont font_, Screen* owner_, int16_t hotKey,
                           uint8_t alignment_, uint16_t id_, uint16_t kind_, uint32_t flags_, uint32_t style_,
                           const char* clickSoundName)
    : TextRadioButton(x_, y_, text_, font_, owner_, nullptr, hotKey, alignment_, id_, kind_, flags_, style_,
                      clickSoundName) {}

TextCheckBox::~TextCheckBox() = default;

// Fire does useful work without a callback, so the box does not depend on one to be active.
bool TextCheckBox::IsActive() { return Enabled() && Visible(); }

void TextCheckBox::Toggle(int redraw) {
  style ^= STYLE_ON;
  if (redraw) {
    GenericControl::Erase(0);
    Draw(0);
  }
}

// The state is flipped and drawn before the callback, which therefore sees the new value. Nothing
// here touches the control after it.
void TextCheckBox::Fire() {
  Toggle(1);
  if (fireCallback) fireCallback(this);
}

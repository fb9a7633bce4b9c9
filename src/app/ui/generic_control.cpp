/*
 * Base behaviour for clickable controls: hit tests, hot keys, click sounds, deferred clicks and
 * one shared tooltip, plus the drawing of shaded panels. A click does not run its callback at
 * once: Activate starts the sound and marks the control pending, Idle waits for the sound to end
 * and posts a message, and the dispatcher fires the control if it is still alive. Auto-repeat
 * controls are the exception, firing directly from Idle while held. Constructor and destructor
 * keep the set of live controls that this check relies on.
 */
#include "app/ui/generic_control.h"

#include <algorithm>
#include <cctype>
#include <unordered_set>

#include "app/audio/sound_object.h"
#include "app/util/app_globals.h"
#include "app/util/file_spec.h"
#include "app/util/input_poll.h"
#include "app/util/offscreen.h"
#include "app/util/rand_table.h"
#include "lib/gfx/colour.h"
#include "lib/gfx/draw.h"
#include "lib/gfx/window.h"
#include "app/util/prefs_record.h"
#include "lib/sys/memman.h"

namespace {

// Click sounds need both options on; either one alone keeps them silent.
const uint32_t kBothSoundOptions = PREF_SOUND_EFFECTS | PREF_MENU_SOUNDS;

FfnFont gTooltipFont = nullptr;
// The start of the memory system the font's image was read into. A restart
// empties the handle table under it, and the handle then names another
// block: the font's record is dropped (its handle is not freed) and the
// font read again. A built-in
// face holds no block and stays.
uint32_t gTooltipFontGeneration = 0;

// Once a stale font is dropped this returns null, so tooltips stay off until the next control
// constructed loads the font again.
FfnFont TooltipFont() {
  if (gTooltipFont && gTooltipFont->handle && gTooltipFontGeneration != memmangeneration()) ForgetFfnFont(&gTooltipFont);
  return gTooltipFont;
}

// At most one tooltip is up at a time. A null owner means none; saved holds the pixels that were
// under the box.
struct Tooltip {
  GenericControl* owner = nullptr;
  Rect box = kEmptyRect;
  Window* saved = nullptr;
};
Tooltip gTooltip;

// Every control alive, so that a deferred click whose control has gone
// since it posted is dropped rather than fired on freed memory.
std::unordered_set<const GenericControl*>& LiveControls() {
  // Never destroyed: controls of static screens may go after it at exit.
  static auto* live = new std::unordered_set<const GenericControl*>;
  return *live;
}

OffscreenBuffer* Drawn() { return &gOffscreens[gDrawnOffscreen]; }

}  // namespace

// The random table's starting index for a panel's frame; a fixed start gives the same noise each
// time the panel is drawn.
uint8_t gPanelSeed = 0x25;

bool ClickSoundsAllowed() {
  return (gPrefs.options & kBothSoundOptions) == kBothSoundOptions;
}

FfnFont GetTooltipFont() { return TooltipFont(); }
// Stamps the font with the present memory generation, so that it is dropped after a later restart.
// The font it replaces is not freed here.
void SetTooltipFont(FfnFont font) {
  gTooltipFont = font;
  gTooltipFontGeneration = memmangeneration();
}
GenericControl* TooltipOwner() { return gTooltip.owner; }
Rect TooltipRect() { return gTooltip.owner ? gTooltip.box : kEmptyRect; }

GenericControl::GenericControl(Screen* owner_, int16_t hotKey, uint16_t id_, uint16_t kind_, uint32_t flags_,
                               uint32_t style_, const char* clickSoundName)
    : Control(flags_, id_, kind_, hotKey, owner_), style(style_) {
  if (!TooltipFont()) {
    // Tried again by every construction while it is missing; the controls
    // work without it.
    gTooltipFontGeneration = memmangeneration();
    if (LoadFfnFont(&gTooltipFont, &gFontsDir, "arial9.ffn", 8) != ERR_NONE) ErrorBox(ERR_FILE_NOT_FOUND, 0);
  }
  // Erase skips an empty rectangle, so nothing is copied before the control has been laid out.
  rect = kEmptyRect;
  if (clickSoundName) clickSound = new SoundObject(clickSoundName, 0, 0);
  LiveControls().insert(this);
}

GenericControl::~GenericControl() {
  // Leaves the live set first, so a click already posted for this control will be dropped. Hiding
  // its tooltip then restores the pixels and clears the owner pointer.
  LiveControls().erase(this);
  if (gTooltip.owner == this) HideTooltip();
  delete clickSound;
  clickSound = nullptr;
}

bool GenericControl::IsActive() { return Enabled() && Visible() && fireCallback != nullptr; }

bool GenericControl::HitTest(int32_t x, int32_t y, uint8_t buttons) {
  if (!Visible()) return false;
  if (!PointInRect(&rect, Point{x, y})) return false;
  clickOffsetX = x - rect.left;
  clickOffsetY = y - rect.top;
  // MOUSE_NO_BUTTONS asks for the test alone and leaves the recorded buttons as they were.
  if (buttons != MOUSE_NO_BUTTONS) lastButtons = buttons;
  return true;
}

// Folds case in the low byte only: 'a' matches the hot key 'A', but 0x161 becomes 0x141 and stays
// distinct from it. The list ends at its first zero, and matchedHotKey counts from 1, with 0 for
// no match.
bool GenericControl::MatchKey(int16_t key) {
  const int upper = std::toupper(static_cast<unsigned char>(key & 0xFF)) | (key & ~0xFF);
  for (int i = 0; i < kHotKeyCount && hotKeys[i]; ++i) {
    const int hk = hotKeys[i];
    const int hkUpper = std::toupper(static_cast<unsigned char>(hk & 0xFF)) | (hk & ~0xFF);
    if (hkUpper == upper) {
      matchedHotKey = static_cast<int16_t>(i + 1);
      return true;
    }
  }
  matchedHotKey = 0;
  return false;
}

bool GenericControl::KeyDown(int16_t key) {
  if (!IsActive() || !MatchKey(key)) return false;
  // The key is taken either way; with STYLE_KEY_ON_RELEASE the action waits for KeyUp.
  if (!(style & STYLE_KEY_ON_RELEASE)) Activate(key);
  return true;
}

bool GenericControl::KeyUp(int16_t key) {
  if (!IsActive() || !MatchKey(key)) return false;
  if (style & STYLE_KEY_ON_RELEASE) Activate(key);
  return true;
}

bool GenericControl::MouseDown(int32_t x, int32_t y, uint8_t buttons) {
  matchedHotKey = 0;
  if (!IsActive() || !HitTest(x, y, buttons)) return false;
  pressed = 1;
  // Starts at 0 so that the next Idle finds the pointer entering and redraws the control as
  // pressed.
  inside = 0;
  // With the mouse, an auto-repeat control never reaches Activate, so its sound is played here.
  if ((style & STYLE_AUTO_REPEAT) && clickSound && ClickSoundsAllowed()) clickSound->Play();
  return true;
}

bool GenericControl::MouseUp(int32_t x, int32_t y, uint8_t buttons) {
  if (!Highlighted()) return false;
  pressed = 0;
  inside = 0;
  if (buttons == 0) buttons = MOUSE_NO_BUTTONS;
  if (HitTest(x, y, buttons)) {
    if (!(style & STYLE_AUTO_REPEAT)) Activate(0);
    return true;
  }
  // Released outside the control: the press is abandoned without a click and the control goes back
  // to unlit.
  SetHighlight(0);
  GenericControl::Erase(0);
  Draw(0);
  return false;
}

// Only marks the click as pending. Further activations are ignored until the mark is cleared, so a
// quick double press fires once.
void GenericControl::Activate(int16_t) {
  if (style & (STYLE_PENDING | STYLE_LATCHED)) return;
  if (gTooltip.owner) gTooltip.owner->HideTooltip();
  if (clickSound && ClickSoundsAllowed()) clickSound->Play();
  style |= STYLE_PENDING;
}

void GenericControl::Fire() {
  if (gTooltip.owner) gTooltip.owner->HideTooltip();
  // Comes last, because the callback may close the screen and delete this control.
  if (fireCallback) fireCallback(this);
}

void GenericControl::HideOthersTooltip() {
  if (gTooltip.owner && gTooltip.owner != this) gTooltip.owner->HideTooltip();
}

void GenericControl::HighlightChanged() {
  HideOthersTooltip();
  GenericControl::Erase(0);
  Draw(0);
}

void GenericControl::Erase(int32_t) {
  if (!Visible() || rect == kEmptyRect) return;
  CopyBufferRect(Drawn(), &rect, &gOffscreens[gEraseOffscreen], &rect);
  InvalidateScreenRect(&rect);
}

void GenericControl::PollClickSound() {
  if (!clickSound || !clickSound->IsPlaying()) style &= ~STYLE_PENDING;
}

// Returns false only when it has just posted the click. A control without a sound loses its
// pending mark on the first call and posts at once; a latched one loses the mark but posts
// nothing.
bool GenericControl::PostWhenSoundEnds() {
  if (!(style & STYLE_PENDING)) return true;
  PollClickSound();
  if (style & (STYLE_PENDING | STYLE_LATCHED)) return true;
  os::postmessage(gMainWindow, WM_DEFERRED_CLICK, DEFERRED_CLICK_FIRE, reinterpret_cast<os::lparam>(this));
  return false;
}

bool GenericControl::Idle() {
  UpdateTooltip();
  // While the button is held, redraws only when the pointer crosses the edge. Otherwise an
  // auto-repeat control fires on each Idle with the pointer inside.
  if (IsActive() && pressed && gMouseButtonDown) {
    int16_t mx = 0, my = 0;
    GetMousePosition(&mx, &my);
    const bool hit = HitTest(mx, my, 0);
    if (inside && !hit) {
      inside = 0;
      GenericControl::Erase(0);
      Draw(0);
    } else if (!inside && hit) {
      inside = 1;
      GenericControl::Erase(0);
      Draw(0);
    } else if (inside && (style & STYLE_AUTO_REPEAT)) {
      Fire();
    }
  } else {
    pressed = 0;
  }
  return PostWhenSoundEnds();
}

void GenericControl::UpdateTooltip() {
  const bool show = tooltipText && TooltipFont() && !gTooltip.owner && !gMouseButtonDown && Highlighted() &&
                    gTickNow - gLastInputTime >= kTooltipDelay && !(style & (STYLE_LATCHED | STYLE_PENDING));
  if (show) {
    OffscreenBuffer* drawn = Drawn();
    if (!drawn->window) return;
    int16_t mx = 0, my = 0;
    GetMousePosition(&mx, &my);
    const bool over = mx >= rect.left && mx <= rect.right && my >= rect.top && my <= rect.bottom;
    // A control highlighted without the pointer over it gets its tooltip from its own middle.
    const int32_t anchor = over ? mx : rect.left + (rect.right - rect.left) / 2;
    SetFfnFont(gTooltipFont, drawn, kAlignLeft, 0x0000, 0xFFFF, 0, 0);
    // The box holds the letters' ink as well as their advance and line:
    // a small face's descenders can reach below its line height (they then
    // get a clear row above the outline, as the line's own leading gives
    // them elsewhere), and its last letter past its advance.
    int32_t inkX = 0, inkY = 0, inkW = 0, inkH = 0;
    GetTextExtent(tooltipText, 255, &inkX, &inkY, &inkW, &inkH);
    const int32_t w = std::max(GetTextWidth(tooltipText, 255), inkX + inkW);
    const int32_t line = GetFontHeight(), ink = inkY + inkH;
    // With a line of 12, ink reaching 13 gives 13 + 1 + 2 = 16, while ink within the line gives
    // 14.
    const int32_t h = (ink > line ? ink + 1 : line) + 2;
    int32_t right = anchor + w + 4;
    // Shifts the box left rather than narrowing it: on a buffer 800 wide, an anchor of 780 and a
    // text of 60 give 736 to 800.
    if (right > drawn->window->width) right = drawn->window->width;
    const int32_t left = right - (w + 4);
    int32_t top = rect.top - h - 5;
    if (top < 0) top = my + h - 25;
    const Rect box{left, top, right, top + h};
    // Sized exactly like the box, with the pixels directly after the Window header. If it cannot
    // be made no tooltip appears, and a later Idle tries again.
    Window* saved = createwindowq(w + 4, h, 16, kBufferMemType);
    if (!saved) return;
    gTooltip.owner = this;
    gTooltip.box = box;
    gTooltip.saved = saved;
    if (setwindowq(drawn->window)) {
      // The pixels must be saved before the fill below covers them.
      grabshape(reinterpret_cast<uint8_t*>(saved) + sizeof(Window), box.left, box.top);
      releasewindow();
    }
    FillBufferRectRGB(drawn, box.left, box.top, box.right, box.bottom, 0xFFFFFF);
    DrawText(box.left + 2, box.top + 1, tooltipText);
    if (setwindowq(drawn->window)) {
      drawrect(box.left, box.top, box.right - 1, box.bottom - 1, 0x0000);
      releasewindow();
    }
    InvalidateScreenRect(&box);
  } else if (gTooltip.owner == this && (!Highlighted() || gMouseButtonDown)) {
    HideTooltip();
  }
}

// Works on the shared tooltip and not on this control, so any control may call it. The saved block
// is disposed even when there is no window to restore into.
void GenericControl::HideTooltip() {
  if (!gTooltip.owner) return;
  OffscreenBuffer* drawn = Drawn();
  if (gTooltip.saved) {
    if (drawn->window && setwindowq(drawn->window)) {
      putshape(reinterpret_cast<uint8_t*>(gTooltip.saved) + sizeof(Window), gTooltip.box.left, gTooltip.box.top);
      releasewindow();
    }
    disposewindow(gTooltip.saved);
  }
  // Copied first, because the reset clears the box that still has to be invalidated.
  const Rect box = gTooltip.box;
  gTooltip = Tooltip{};
  InvalidateScreenRect(&box);
}

bool IsLiveControl(const GenericControl* control) { return control && LiveControls().count(control) != 0; }

void DispatchDeferredClick(uintptr_t wParam, intptr_t control) {
  if (wParam != DEFERRED_CLICK_FIRE) return;
  auto* c = reinterpret_cast<GenericControl*>(control);
  // The pointer is only looked up, not followed, until the set confirms that the control is alive.
  if (!c || !LiveControls().count(c)) return;
  c->Fire();
}

// Scales each channel by a brightness of about s/256 and masks off the bits that spill into its
// neighbours. White at base 128 with no range gives 0x7BEF, about half. The noise byte is drawn
// even when it is not used.
uint16_t ShadePixelRandom(uint16_t p, int32_t base, int32_t range) {
  const uint8_t noise = NextRandByte();
  // A frame wider than 127 rings has a step of 0; such a ring gets no noise.
  const uint32_t s = static_cast<uint32_t>(base + (range > 0 ? noise % range : 0));
  const uint32_t r = (((p & 0xF800u) * (s >> 3)) >> 5) & 0xF800u;
  const uint32_t g = (((p & 0x07E0u) * (s >> 2)) >> 6) & 0x07E0u;
  const uint32_t b = ((p & 0x001Fu) * (s >> 3)) >> 5;
  return static_cast<uint16_t>(r | g | b);
}

namespace {

// One 16-bit pixel of the buffer, or 0 outside it; the noise byte is drawn
// for every pixel all the same, so the pattern does not depend on clipping.
uint16_t* PixelAt(Window* w, int32_t x, int32_t y) {
  if (!w || w->bpp != 16 || x < 0 || y < 0 || x >= w->width || y >= w->height) return nullptr;
  return reinterpret_cast<uint16_t*>(w->base + w->rowtable[y] + w->coltable[x]);
}

void Shade(Window* w, int32_t x, int32_t y, int32_t base, int32_t range) {
  uint16_t* p = PixelAt(w, x, y);
  const uint16_t v = ShadePixelRandom(p ? *p : 0, base, range);
  if (p) *p = v;
}

}  // namespace

// Draws a frame outside the rectangle, darker towards the inside, and halves the brightness of the
// interior. A width of 8 gives a step of 15, so the base falls from 240 in the outer ring to 135
// in the inner one, each with noise of 0 to 14 added.
void DrawShadedPanel(const Rect* rect, int32_t frameWidth, OffscreenBuffer* buffer) {
  if (!rect || !buffer) return;
  Window* w = buffer->window;
  if (frameWidth > 0) {
    // Put back after the frame, so drawing a panel does not shift the random sequence for other
    // users.
    const uint8_t savedIndex = gRandIndex;
    gRandIndex = gPanelSeed;
    const int32_t step = 127 / frameWidth;
    const Rect outer{rect->left - frameWidth, rect->top - frameWidth, rect->right + frameWidth,
                     rect->bottom + frameWidth};
    for (int32_t k = 0; k < frameWidth; ++k) {
      const int32_t b = 255 - step * (k + 1);
      for (int32_t x = outer.left + k; x <= outer.right - 1 - k; ++x) {
        Shade(w, x, outer.top + k, b, step);
        Shade(w, x, outer.bottom - 1 - k, b, step);
      }
    }
    for (int32_t k = 0; k < frameWidth; ++k) {
      const int32_t b = 255 - step * (k + 1);
      // Starts and stops one pixel short of the ring's rows, so the corners are not shaded twice.
      for (int32_t y = outer.top + 1 + k; y <= outer.bottom - 2 - k; ++y) {
        Shade(w, outer.left + k, y, b, step);
        Shade(w, outer.right - 1 - k, y, b, step);
      }
    }
    InvalidateScreenRect(&outer);
    gRandIndex = savedIndex;
  } else {
    InvalidateScreenRect(rect);
  }
  if (!w || w->bpp != 16) return;
  // The interior row by row, clipped to the buffer.
  const int32_t x0 = rect->left < 0 ? 0 : rect->left, x1 = rect->right > w->width ? w->width : rect->right;
  const int32_t y0 = rect->top < 0 ? 0 : rect->top, y1 = rect->bottom > w->height ? w->height : rect->bottom;
  for (int32_t y = y0; y < y1; ++y) {
    uint16_t* row = PixelAt(w, x0, y);
    // The mask drops the bits that the shift carries from one channel into the next: 0xFFFF
    // becomes 0x7BEF.
    for (int32_t n = x1 - x0; n > 0; --n, ++row) *row = static_cast<uint16_t>((*row >> 1) & 0x7BEF);
  }
}

// The second pass darkens the interior to about a quarter and lays different noise on the frame.
// For a rectangle 0, 0, 100, 50 and an offset of 4 the interior is 8, 8, 100, 50, and out gets 4,
// 4, 104, 54, the frame's outer edge.
void DrawShadedPanelTwice(const Rect* rect, int32_t offset, Rect* out, OffscreenBuffer* buffer) {
  if (!rect) return;
  const Rect r{rect->left + 2 * offset, rect->top + 2 * offset, rect->right, rect->bottom};
  DrawShadedPanel(&r, offset, buffer);
  const uint8_t seed = gPanelSeed;
  gPanelSeed = 0xB6;
  DrawShadedPanel(&r, offset, buffer);
  gPanelSeed = seed;
  if (out) *out = Rect{rect->left + offset, rect->top + offset, rect->right + offset, rect->bottom + offset};
}

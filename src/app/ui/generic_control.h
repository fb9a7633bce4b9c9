// The clickable controls' common base: presses, releases and hot keys turn
// into an action that runs only after the control's click sound has ended,
// through a posted WM_DEFERRED_CLICK; tooltips after the pointer rests on a
// control; and the darkened, noise-framed panels behind dialogs and menus.
#pragma once
#include <cstdint>

#include "app/res/ffn_font.h"
#include "app/ui/control.h"
#include "os/window.h"
#include "app/util/prefs_record.h"

class SoundObject;
class GenericControl;
struct OffscreenBuffer;

constexpr uint32_t WM_DEFERRED_CLICK = 0x900;
constexpr uintptr_t DEFERRED_CLICK_FIRE = 0x901;

// Style bits of GenericControl::style.
constexpr uint32_t STYLE_ON = 0x01;           // switches and check boxes
constexpr uint32_t STYLE_LATCHING = 0x02;     // stays down once activated
constexpr uint32_t STYLE_LATCHED = 0x04;      // down; activation refused
constexpr uint32_t STYLE_OWN_COPIES = 0x08;   // keeps its own copies of texts
constexpr uint32_t STYLE_AUTO_REPEAT = 0x10;  // fires on every tick while held
constexpr uint32_t STYLE_PENDING = 0x20;      // activated, click sound playing
constexpr uint32_t STYLE_KEY_ON_RELEASE = 0x40;

// Milliseconds of rest after the last input before a tooltip shows.
constexpr uint32_t kTooltipDelay = 1100;


using FireCallback = void (*)(GenericControl* control);

class GenericControl : public Control {
 public:
  FireCallback fireCallback = nullptr;
  uint32_t pressed = 0;
  uint32_t inside = 0;  // while pressed: the pointer is on the control
  int32_t clickOffsetX = 0, clickOffsetY = 0;
  uint8_t lastButtons = 0;
  uint32_t style;
  const char* tooltipText = nullptr;  // the owner's; not copied
  SoundObject* clickSound = nullptr;  // owned

  GenericControl(Screen* owner, int16_t hotKey, uint16_t id, uint16_t kind, uint32_t flags, uint32_t style,
                 const char* clickSoundName);
  ~GenericControl() override;

  bool MouseDown(int32_t x, int32_t y, uint8_t buttons) override;
  bool MouseUp(int32_t x, int32_t y, uint8_t buttons) override;
  bool KeyDown(int16_t key) override;
  bool KeyUp(int16_t key) override;
  bool HitTest(int32_t x, int32_t y, uint8_t buttons) override;
  bool MatchKey(int16_t key) override;
  bool Idle() override;
  void Activate(int16_t key) override;
  void Draw(int32_t update) override = 0;
  void Erase(int32_t update) override;
  void HighlightChanged() override;
  bool IsActive() override;
  // The action itself.
  virtual void Fire();

  void HideTooltip();
  void UpdateTooltip();
  void PollClickSound();

 protected:
  // Step 3 of the idle tick: once the click sound is over, posts the
  // deferred click; false when it did (the screen's idle pass ends).
  bool PostWhenSoundEnds();
  // The first step of a highlight change: a tooltip another control shows
  // goes.
  void HideOthersTooltip();
};

// From the window procedure or a modal loop: fires the control of a
// WM_DEFERRED_CLICK when wParam is DEFERRED_CLICK_FIRE. A control deleted
// since it posted is not fired.
void DispatchDeferredClick(uintptr_t wParam, intptr_t control);
// Whether the control still exists (an action may delete its own screen).
bool IsLiveControl(const GenericControl* control);

// The shared tooltip font ("arial9.ffn"), 0 while it is not loaded. Start-up
// code that has loaded it already may hand it over.
FfnFont GetTooltipFont();
void SetTooltipFont(FfnFont font);
// The control whose tooltip is on display, 0 for none, and its box.
GenericControl* TooltipOwner();
Rect TooltipRect();

// Click sounds play only when both sound options are set.
bool ClickSoundsAllowed();

// A panel: the rectangle darkened to half, with a frame of frameWidth
// noise-shaded rings outside it (none when frameWidth <= 0). RGB565 buffers.
void DrawShadedPanel(const Rect* rect, int32_t frameWidth, OffscreenBuffer* buffer);
// Scales an RGB565 pixel by (base + next noise byte mod range) / 256.
uint16_t ShadePixelRandom(uint16_t pixel, int32_t base, int32_t range);
// The panel twice over the rectangle moved in by 2 x offset at its left and
// top; out (when given) receives the rectangle moved by offset.
void DrawShadedPanelTwice(const Rect* rect, int32_t offset, Rect* out, OffscreenBuffer* buffer);
// The seed of the panel noise (0x25 at start).
extern uint8_t gPanelSeed;

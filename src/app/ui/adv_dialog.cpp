#include "app/ui/adv_dialog.h"

#include <algorithm>
#include <cstring>

#include "app/util/app_globals.h"
#include "app/util/error_box.h"
#include "app/util/file_spec.h"
#include "app/util/offscreen.h"
#include "app/util/timeout.h"
#include "os/message.h"
#include "os/time.h"
#include "os/window.h"

namespace {

OffscreenBuffer* Drawn() { return &gOffscreens[gDrawnOffscreen]; }
OffscreenBuffer* EraseBuffer() { return &gOffscreens[gEraseOffscreen]; }

const char kDefaultButtonText[] = "Default button. This should not even appear!";

// Repaints an area from behind: the owner dialog's background, or the
// Erase buffer when there is no dialog.
void RepaintArea(AdvDialog* dialog, const Rect* area, int32_t update) {
  if (dialog) {
    dialog->RestoreBackground(area, 0);
    dialog->DrawBackground(area, update);
    return;
  }
  if (*area == kEmptyRect) return;
  CopyBufferRect(Drawn(), area, EraseBuffer(), area);
  InvalidateScreenRect(area);
}

}  // namespace

AdvDialog* OwnerDialog(Control* control) { return control ? dynamic_cast<AdvDialog*>(control->owner) : nullptr; }

void RepaintInOwner(Control* control) {
  if (!control) return;
  RepaintArea(OwnerDialog(control), control->GetRectPtr(), 0);
}

// ---- AdvDialog ---------------------------------------------------------

AdvDialog::AdvDialog(FileSpec* backgroundArchive, const char* backgroundName, int32_t x_, int32_t y_,
                     FileSpec* fontArchive, const char* fontName, int32_t width_, int32_t height_)
    : x(x_), y(y_), width(width_), height(height_) {
  // No idle time-out fires while a dialog is open.
  RestartTimeout(1);
  previousScreen = gCurrentScreen;
  previousSeenMouse = SeenMousePosition();
  gCurrentScreen = this;

  if (fontArchive && fontName && LoadFfnFont(&font, fontArchive, fontName, 8) != ERR_NONE)
    ErrorBox(ERR_FILE_NOT_FOUND, 0);

  if (backgroundArchive && backgroundName &&
      Brush::Load(&background, backgroundArchive, backgroundName, 0, 0, 0, 0) == ERR_NONE && background.loaded) {
    width = background.width;
    height = background.height;
    x = (gScreenWidth - width) / 2;
    y = (gScreenHeight - height) / 2;
    hasBackground = 1;
  }
  const int32_t m = hasBackground ? 0 : kDialogFrameWidth;
  frame = Rect{x - m, y - m, x + width + m, y + height + m};

  Brush::Load(&buttonArt, &gUiDir, "butblue.fsh", 0, 0, 0, 0);
  title = nullptr;

  // Every dialog has a control list from the start; this button is never
  // shown.
  auto* fallback = new DialogButton(frame.left, frame.top, kDefaultButtonText, font, this, 0, kAlignLeft, 0,
                                    CONTROL_KIND_BUTTON, CONTROL_ENABLED | CONTROL_VISIBLE, 0, "click1");
  fallback->ShowEnable(0, 0);
  fallback->fireCallback = nullptr;
  if (AddControl(fallback) != ERR_NONE) delete fallback;
}

AdvDialog::~AdvDialog() {
  Brush::Free(&buttonArt);
  if (hasBackground) Brush::Free(&background);
  FreeFfnFont(&font);
  gCurrentScreen = previousScreen;
  // The screen below compares the pointer with where it last saw it, not
  // with where this dialog did: a pointer moved while the dialog was up
  // takes the light from the control that opened it (which kept it, and
  // showed its tool-tip, until the next move).
  if (previousScreen) SetSeenMousePosition(previousSeenMouse);
  if (previousScreen && GetRedrawOwnerOnClose()) {
    previousScreen->Draw(0);
    FlushScreen();
  }
  RestartTimeout(0);
}

void AdvDialog::CopyOrMark(const Rect* rect, int32_t copyNow) {
  if (copyNow)
    CopyBufferRect(&gDisplay, rect, Drawn(), rect);
  else
    InvalidateScreenRect(rect);
}

void AdvDialog::Draw(int32_t update) {
  Hide(0);
  if (hasBackground) {
    const Rect clip = Drawn()->rect;
    Brush::DrawClipped(&background, Drawn(), x, y, &frame, &clip);
  } else {
    const Rect content{x, y, x + width, y + height};
    DrawShadedPanel(&content, kDialogFrameWidth, Drawn());
  }
  Screen::Draw(update);
  CopyOrMark(&frame, update);
}

void AdvDialog::Erase(int32_t update) {
  if (frame == kEmptyRect) return;
  CopyBufferRect(Drawn(), &frame, EraseBuffer(), &frame);
  CopyOrMark(&frame, update);
}

void AdvDialog::Present(int32_t update) { Draw(update); }

void AdvDialog::Hide(int32_t update) { Erase(update); }

void AdvDialog::DrawBackground(const Rect* rect, int32_t copyNow) {
  if (!rect || *rect == kEmptyRect) return;
  if (hasBackground) {
    Rect drawn;
    Brush::DrawClipped(&background, Drawn(), x, y, &drawn, rect);
  } else {
    DrawShadedPanel(rect, 0, Drawn());
  }
  CopyOrMark(rect, copyNow);
}

void AdvDialog::RestoreBackground(const Rect* rect, int32_t copyNow) {
  if (!rect || *rect == kEmptyRect) return;
  CopyBufferRect(Drawn(), rect, EraseBuffer(), rect);
  CopyOrMark(rect, copyNow);
}

void AdvDialog::SetHideOnEnd(int on) { hideOnEnd = on ? 1 : 0; }
uint32_t AdvDialog::GetHideOnEnd() { return hideOnEnd; }
void AdvDialog::SetRedrawOwnerOnClose(int on) { redrawOwnerOnClose = on ? 1 : 0; }
uint32_t AdvDialog::GetRedrawOwnerOnClose() { return redrawOwnerOnClose; }

void AdvDialog::DrawTitle() {
  if (!title) return;
  SetFfnFont(font, Drawn(), kAlignCentre, 0xFFFF, 0x0000, 0, 1);
  const int32_t textWidth = GetTextWidth(title, static_cast<int32_t>(std::strlen(title)));
  const int32_t fontHeight = GetFontHeight();
  const int32_t barWidth = textWidth + 120;
  int32_t left = width - barWidth;
  left = (left >= 0 ? left : left - 1) / 2;  // halved rounding down
  Rect drawn;
  Brush::DrawScaledIfLoaded(&buttonArt, Drawn(), &drawn, barWidth, fontHeight + 8, x + left, y + 10, nullptr);
  DrawText(x + width / 2, y + 14, title);
}

int32_t AdvDialog::RunModal() {
  Present(1);
  // The game's modal-dialog flag is up while the loop runs (the queue
  // window raises it), and a dialog over another puts back what it found.
  const os::lresult outerUp = os::sendmessage(gMainWindow, WM_MODAL_LOOP, 1, 0);
  timeoutStart = os::ticks();
  while (!done) {
    // Once the player has closed the window nobody is left to answer: the
    // dialog ends as Esc ends it, and the main loop ends the game.
    if (gMainWindowDestroyed) {
      EndModal(0);
      break;
    }
    const uint32_t now = os::ticks();
    gTickNow = now;
    // By difference, so that the clock's wrap does not end the dialog early
    // or keep it open for 49 days.
    if (timeoutMs != 0 && now - timeoutStart > timeoutMs) EndModal(timeoutResult);
    os::Msg m;
    // Only messages up to 0x3FF: golf and communication messages wait in
    // the queue until the dialog has returned.
    if (os::peekmessage(&m, 0, 0, 0x3FF, os::PM_REMOVE)) {
      if (m.message == os::WM_QUIT) {
        // The main loop's to end on: it goes back for that loop.
        os::postquitmessage(static_cast<int>(m.wp));
        EndModal(0);
        break;
      }
      if (inputRestartsTimeout) timeoutStart = now;
      if (m.message == os::WM_CHAR) {
        // Characters arrive as 0 to 0xFF, as they do through the window
        // procedure, so that a dialog's fields take the same letters as a
        // menu's.
        const int16_t c = static_cast<int16_t>(m.wp & 0xFF);
        // Through the dialog's own key handling (a derived dialog's too), as
        // the window procedure would hand it to the current screen.
        if (c == KEY_ESCAPE)
          EndModal(0);
        else
          KeyDown(c);
      } else {
        // As the main loop hands them on.
        if (m.window == 0) m.window = gMainWindow;
        if (m.message == os::WM_KEYDOWN && m.wp >= os::VK_NUMPAD0 && m.wp <= os::VK_NUMPAD0 + 9)
          os::translatemessage(&m);
        os::dispatchmessage(&m);
      }
    } else if (os::peekmessage(&m, 0, WM_DEFERRED_CLICK, WM_DEFERRED_CLICK, os::PM_REMOVE)) {
      DispatchDeferredClick(m.wp, m.lp);
    } else {
      // Its bounded wait while inactive lets the time-out still be seen.
      PacedIdleStep(0, 0x3FF);
    }
  }
  os::sendmessage(gMainWindow, WM_MODAL_LOOP, 0, outerUp);
  return result;
}

int32_t AdvDialog::EndModal(int32_t r) {
  if (GetHideOnEnd()) Hide(1);
  done = 1;
  result = r;
  return r;
}

// ---- DialogButton ------------------------------------------------------

DialogButton::DialogButton(int32_t x_, int32_t y_, const char* text_, FfnFont font_, Screen* owner_, int16_t hotKey,
                           uint8_t alignment_, uint16_t id_, uint16_t kind_, uint32_t flags_, uint32_t style_,
                           const char* clickSoundName)
    : TextControl(x_, y_, text_, font_, owner_, hotKey, alignment_, id_, kind_, flags_, style_, clickSoundName) {}

DialogButton::~DialogButton() = default;

// The button's area is repainted from behind first: the looks a generic
// control redraws in place (lit, pressed, released) are erased to the Erase
// buffer, the view under the dialog, which over a panel without a picture
// left an undarkened box behind the text.
void DialogButton::Draw(int32_t update) {
  if (!Visible()) return;
  DialogButton::Erase(0);
  TextControl::Draw(update);
}

void DialogButton::Erase(int32_t update) {
  // As every control: a hidden button has nothing on display to take away.
  if (!Visible()) return;
  RepaintArea(OwnerDialog(this), GetRectPtr(), update);
}

bool DialogButton::IsActive() { return Enabled() && Visible(); }

// ---- OptionButton ------------------------------------------------------

OptionButton::OptionButton(int32_t captionX_, int32_t captionY_, int32_t x_, int32_t y_, const char* const* choices,
                           FfnFont font_, Screen* owner_, int16_t hotKey, uint16_t id_, uint32_t flags_)
    : DialogButton(x_, y_, nullptr, font_, owner_, hotKey, kAlignRight, id_, CONTROL_KIND_BUTTON, flags_, 0,
                   "click1") {
  if (choices) {
    captionX = captionX_;
    captionY = captionY_;
    caption = choices[0];
    if (caption) {
      choiceNames = choices + 1;
      while (choiceNames[choiceCount] && choiceNames[choiceCount][0]) ++choiceCount;
    }
    if (choiceCount > 0) {
      choiceIndex = 0;
      SetText(choiceNames[0]);
      SetFfnFont(font, &gOffscreens[gDrawnOffscreen], kAlignLeft, 0xFFFF, 0x0000, 0, 1);
      const int32_t w = GetTextWidth(caption, 255);
      const int32_t h = GetFontHeight();
      captionRect = Rect{captionX, captionY, captionX + w, captionY + h};
    }
  }
  fireCallback = nullptr;
}

OptionButton::~OptionButton() = default;

int32_t OptionRowWidth(const char* const* choices, FfnFont font, int32_t gap) {
  if (!choices || !choices[0] || !font) return 0;
  SetFfnFont(font, &gOffscreens[gDrawnOffscreen], kAlignLeft, 0xFFFF, 0x0000, 0, 1);
  int32_t widest = 0;
  for (const char* const* c = choices + 1; *c && **c; ++c) widest = std::max(widest, GetTextWidth(*c, 255));
  return GetTextWidth(choices[0], 255) + gap + widest;
}

uint32_t OptionButton::GetChoice() { return choiceIndex; }

void OptionButton::SetChoice(uint32_t index) {
  // Without choices there is no name to show.
  if (choiceCount == 0) return;
  if (index >= choiceCount) index = 0;
  choiceIndex = index;
  RepaintInOwner(this);
  SetText(choiceNames[index]);
}

bool OptionButton::KeyDown(int16_t key) {
  if (!Highlighted() || (key != KEY_LEFT && key != KEY_RIGHT)) return false;
  Activate(key);
  SetHighlight(1);
  return true;
}

void OptionButton::Fire() {
  if (choiceCount) SetChoice(choiceIndex + 1 >= choiceCount ? 0 : choiceIndex + 1);
  TextControl::Draw(0);
  if (fireCallback) fireCallback(this);
}

void OptionButton::Draw(int32_t update) {
  // A hidden button leaves its caption off too.
  if (!Visible()) return;
  AdvDialog* dialog = OwnerDialog(this);
  if (dialog && !(captionRect == kEmptyRect)) {
    dialog->RestoreBackground(&captionRect, 0);
    dialog->DrawBackground(&captionRect, update);
  }
  // The choice's area before the caption, so that a long caption that
  // reaches it is not cut.
  DialogButton::Erase(0);
  if (caption) {
    SetFfnFont(font, &gOffscreens[gDrawnOffscreen], kAlignLeft, 0xFFFF, 0x0000, 0, 1);
    DrawText(captionX, captionY, caption);
    InvalidateScreenRect(&captionRect);
  }
  TextControl::Draw(0);
}

void OptionButton::Erase(int32_t update) {
  AdvDialog* dialog = OwnerDialog(this);
  if (!(captionRect == kEmptyRect)) RepaintArea(dialog, &captionRect, 0);
  RepaintArea(dialog, GetRectPtr(), 0);
  if (update) FlushScreen();
}

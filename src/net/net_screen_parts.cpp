/*
 * Builds the controls the network menu screens have in common and puts them on a screen. The
 * button makers allocate a control, fill in its tip and action, and pass it through
 * AddNetScreenControl, which hands it to the screen or shows the error and deletes it, so a null
 * button means the failure has already been reported. Drawing goes to whichever offscreen
 * gDrawnOffscreen selects at the moment of the call.
 */
#include "net/net_screen_parts.h"

#include "app/res/ffn_font.h"
#include "app/ui/image_button.h"
#include "app/ui/shell_animation.h"
#include "app/ui/text_control.h"
#include "app/util/file_spec.h"
#include "app/util/offscreen.h"
#include "front/main_menu.h"

namespace {
constexpr uint32_t kShown = CONTROL_ENABLED | CONTROL_VISIBLE;
constexpr int32_t kBottomRow = 565;
constexpr int32_t kShellX = 614, kShellY = 28;

OffscreenBuffer* Drawn() { return &gOffscreens[gDrawnOffscreen]; }
}  // namespace

void InvalidateDrawnBuffer() {
  const Rect all = Drawn()->rect;
  InvalidateScreenRect(&all);
}

bool ReplaceNetScreenFailed() {
  ErrorBox(ERR_MEMORY_FULL, 0);
  BackToMainMenu();
  return false;
}

bool AddNetScreenControl(Screen* screen, GenericControl* c) {
  if (!c) {
    ErrorBox(ERR_MEMORY_FULL, 0);
    return false;
  }
  if (const ErrorCode err = screen->AddControl(c); err != ERR_NONE) {
    ErrorBox(err, 0);
    // The screen has refused the control, so it still belongs to this function; a caller must not
    // use its pointer after a false return.
    delete c;
    return false;
  }
  return true;
}

TextControl* AddNetTextButton(AdvMenu* screen, int32_t x, uint16_t id, const char* text, const char* tip,
                              int16_t hotKey, FireCallback action) {
  auto* b = new (std::nothrow)
      TextControl(x, kBottomRow, text, screen->font, screen, 0, kAlignLeft, id, CONTROL_KIND_BUTTON, kShown, 0, "click1");
  if (!b) {
    // Passing the null on brings up the out-of-memory box from the one place that reports it.
    AddNetScreenControl(screen, b);
    return nullptr;
  }
  b->hotKeys[0] = hotKey;
  b->hotKeys[1] = 0;
  b->tooltipText = tip;
  b->fireCallback = action;
  return AddNetScreenControl(screen, b) ? b : nullptr;
}

ImageButton* AddNetChoiceButton(AdvMenu* screen, int32_t frame, int32_t x, int32_t y, const char* tip,
                                FireCallback action) {
  auto* b = new (std::nothrow) ImageButton(screen, 0, 0, CONTROL_KIND_BUTTON, kShown, 0, "button1");
  if (!b) {
    AddNetScreenControl(screen, b);
    return nullptr;
  }
  FileSpec* menus = &gMenusDir;
  b->disabledImage = ShellAnimation::FromArchive("netcon-b.fsh", menus, x, y, ANIM_END_LOOP, 0, frame, 0);
  b->normalImage = ShellAnimation::FromArchive("netcon-c.fsh", menus, x, y, ANIM_END_LOOP, 0, frame, 0);
  b->highlightImage = ShellAnimation::FromArchive("netcon-e.fsh", menus, x, y, ANIM_END_LOOP, 0, frame, 0);
  b->pressedImage = ShellAnimation::FromArchive("netcon-e.fsh", menus, x, y, ANIM_END_LOOP, 0, frame, 0);
  b->tooltipText = tip;
  b->fireCallback = action;
  return AddNetScreenControl(screen, b) ? b : nullptr;
}

ShellAnimation* StartNetShellAnimation() {
  ShellAnimation* a = ShellAnimation::FromArchive("animnet.fsh", &gMenusDir, kShellX, kShellY, ANIM_END_LOOP, 15, 0, 0);
  if (a) a->Start();
  return a;
}

void DrawNetTitle(AdvMenu* screen, int32_t x, int32_t y, const char* text) {
  if (!screen->font) return;
  SetFfnFont(screen->font, Drawn(), kAlignLeft, 0xFFFF, 0x0000, 0, 1);
  screen->DrawTitleBar(x, y, text, Drawn());
  // Clears the font setting, so that it does not keep pointing at this screen's font and buffer
  // after the title is drawn.
  SetFfnFont(nullptr, nullptr, 0, 0, 0, 0, 0);
}

#include "net/net_screen_parts.h"

#include <cstring>

#include "app/res/ffn_font.h"
#include "app/ui/image_button.h"
#include "app/ui/shell_animation.h"
#include "app/ui/text_control.h"
#include "app/util/file_spec.h"
#include "app/util/offscreen.h"
#include "front/main_menu.h"
#include "lib/gfx/window.h"

namespace {
constexpr uint32_t kShown = CONTROL_ENABLED | CONTROL_VISIBLE;
constexpr int32_t kBottomRow = 565;
constexpr int32_t kShellX = 614, kShellY = 28;

OffscreenBuffer* Drawn() { return &gOffscreens[gDrawnOffscreen]; }

bool Inside(const Window* w, const Rect& r) {
  return w && w->base && w->bpp == 16 && r.left >= 0 && r.top >= 0 && r.right <= w->width && r.bottom <= w->height &&
         r.left < r.right && r.top < r.bottom;
}

uint8_t* PixelAt(const Window* w, int32_t x, int32_t y) { return w->base + w->rowtable[y] + w->coltable[x]; }
}  // namespace

void SaveDrawnArea(const Rect& r, std::vector<uint16_t>* out) {
  const Window* w = Drawn()->window;
  out->clear();
  if (!Inside(w, r)) return;
  const size_t width = size_t(r.right - r.left);
  out->resize(width * size_t(r.bottom - r.top));
  for (int32_t row = r.top; row < r.bottom; ++row)
    std::memcpy(out->data() + size_t(row - r.top) * width, PixelAt(w, r.left, row), width * 2);
}

void RestoreDrawnArea(const Rect& r, const std::vector<uint16_t>& saved) {
  const Window* w = Drawn()->window;
  if (!Inside(w, r)) return;
  const size_t width = size_t(r.right - r.left);
  if (saved.size() != width * size_t(r.bottom - r.top)) return;
  for (int32_t row = r.top; row < r.bottom; ++row)
    std::memcpy(PixelAt(w, r.left, row), saved.data() + size_t(row - r.top) * width, width * 2);
  InvalidateScreenRect(&r);
}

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
  SetFfnFont(nullptr, nullptr, 0, 0, 0, 0, 0);
}

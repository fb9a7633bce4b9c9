#include "front/message_box.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "app/res/ffn_font.h"
#include "app/res/vfile.h"
#include "app/util/app_globals.h"
#include "app/util/file_spec.h"
#include "app/util/offscreen.h"
#include "course/anim/anim_list.h"
#include "front/dialog_image_button.h"
#include "lib/gfx/window.h"
#include "os/msgbox.h"
#include "round/game/game_queries.h"
#include "roundui/screen_root.h"

namespace {

// The boxes are laid out for the 800 x 600 screen the game runs in.
constexpr int32_t kW = 800, kH = 600;
constexpr int32_t kBoxX = kW / 4, kBoxY = kH / 4, kBoxWidth = kW / 2, kBoxHeight = kH / 2;
constexpr int32_t kButtonY = kH / 2 - 40;
constexpr int32_t kHelpWidth = kW - 200, kHelpHeight = kH - 100;
constexpr int32_t kTextMargin = 25, kTextTop = 30;
// What the help panel is shaded from (it shows at half of this): a deep
// blue of its own rather than the screen beneath.
constexpr uint16_t kHelpPanelBase = 0x21CC;

struct ButtonPlace {
  int32_t ok, no, cancel;
};
// Offsets of the buttons' middles from the box's left edge, by count.
constexpr ButtonPlace kPlaces[4] = {
    {0, 0, 0}, {kW / 4, 0, 0}, {121, 0, kW / 2 - (kW / 2) / 3}, {60, kW / 4, kW / 2 - 60}};

OffscreenBuffer* Drawn() { return &gOffscreens[gDrawnOffscreen]; }

void EndWithId(GenericControl* control) {
  if (AdvDialog* dialog = OwnerDialog(control)) dialog->EndModal(control->id);
}

DialogImageButton* MakeButton(AdvDialog* dialog, uint16_t id, int16_t hotKey, const char* bank, int32_t x, int32_t y) {
  return AddDialogImageButton(dialog, id, hotKey, bank, x, y, EndWithId);
}

// The text inside the rectangle, wrapped, and cut at its edges: a long
// message never runs over the panel's frame or the buttons.
void DrawPanelText(FfnFont font, const char* text, const Rect& r, uint8_t alignment) {
  if (!text || !Drawn()->window) return;
  Window* w = Drawn()->window;
  const int32_t minx = w->minx, miny = w->miny, maxx = w->maxx, maxy = w->maxy;
  setwindowclip(w, std::max(r.left, minx), std::max(r.top, miny), std::min(r.right, maxx), std::min(r.bottom, maxy));
  SetFfnFont(font, Drawn(), alignment, 0xFFFF, 0x0000, 0, 0);
  const int32_t line = GetFontHeight();
  // Only whole lines: the one that would reach past the bottom is left out.
  const int32_t lines = line > 0 ? (r.bottom - r.top) / line : 0;
  if (lines > 0) {
    const Rect inner{r.left, r.top, r.right, r.top + lines * line};
    setwindowclip(w, std::max(inner.left, minx), std::max(inner.top, miny), std::min(inner.right, maxx),
                  std::min(inner.bottom, maxy));
    SetFfnFont(font, Drawn(), alignment, 0xFFFF, 0x0000, 0, 0);
    // Line by line of the text, each wrapped on its own: the wrapping only
    // breaks at spaces and CRs, and a line feed handed to the font would
    // move its pen down by itself, over the lines the wrapping placed.
    // Leading spaces (an indent) stay, as they begin a line of their own.
    int32_t offset = line;
    for (const char* p = text; *p && offset <= inner.bottom - inner.top;) {
      const char* feed = std::strchr(p, '\n');
      const char* end = feed ? feed : p + std::strlen(p);
      size_t length = size_t(end - p);
      if (length > 0 && p[length - 1] == '\r') --length;
      const std::string row(p, length);
      const int32_t breaks = row.empty() ? 0 : DrawTextWrapped(offset, row.c_str(), &inner, line);
      offset += (breaks + 1) * line;
      p = feed ? feed + 1 : end;
    }
  }
  setwindowclip(w, minx, miny, maxx, maxy);
  InvalidateScreenRect(&r);
}

// What the boxes do around their modal loop: animations suspended, the
// dialog archive current while the dialog loads its pictures.
class BoxScope {
 public:
  BoxScope() : suspended_(GetAnimationsSuspended()) { SetAnimationsSuspended(1); }
  ~BoxScope() { SetAnimationsSuspended(suspended_); }

 private:
  int32_t suspended_;
};

// The game's boxes need the game, the display's buffers and their
// pictures; the system's box asks otherwise.
bool CanShowGameBox() {
  return gGame && gMainWindow && Drawn()->window && gOffscreens[gEraseOffscreen].window;
}

int32_t SystemBox(const char* text, int32_t buttons, const char* title) {
  const unsigned style = buttons == 3 ? os::MB_YESNOCANCEL : buttons == 2 ? os::MB_OKCANCEL : os::MB_OK;
  const int id = os::messagebox(text, title ? title : "Fairmoor Links", style);
  switch (id) {
    case os::IDOK:
    case os::IDYES: return kBoxOk;
    case os::IDNO: return kBoxNo;
    default: return kBoxCancel;
  }
}

// Counts the game's open boxes, so that one over another keeps held-back
// network messages waiting until the outer one closes too.
void RaiseDialogOpen() {
  if (int32_t* open = CurrentDialogOpen()) ++*open;
}
void LowerDialogOpen() {
  if (int32_t* open = CurrentDialogOpen(); open && *open > 0) --*open;
}

// What the message and help panels share: the focus walks with Tab and
// the left and right arrows; the panel stays drawn when it ends and the
// owner is not redrawn, since the pixels under it are put back instead.
SavedPixels* SetUpPanel(AdvDialog* d) {
  d->upDownNav = 0;
  d->leftRightNav = 1;
  d->tabNav = 1;
  d->SetHideOnEnd(0);
  d->SetRedrawOwnerOnClose(0);
  return new (std::nothrow) SavedPixels(d->frame);
}

void PutBack(SavedPixels* saved) {
  if (!saved) return;
  saved->Restore();
  delete saved;
}

}  // namespace

// ---- SavedPixels ------------------------------------------------------

SavedPixels::SavedPixels(const Rect& area) : area_(area) {
  const int32_t w = area.right - area.left, h = area.bottom - area.top;
  if (w > 0 && h > 0) window_ = createwindow(w, h, 16, 0);
  SaveFrom(0);
}

SavedPixels::~SavedPixels() {
  if (window_) disposewindow(window_);
}

namespace {
// Copies the rows of the area between the buffer and the saved window, in
// the direction asked, leaving out what lies off the buffer.
void CopyArea(Window* buffer, Window* saved, const Rect& area, bool toSaved) {
  if (!buffer || !saved) return;
  const int32_t x0 = std::max(area.left, 0), x1 = std::min(area.right, buffer->width);
  const int32_t y0 = std::max(area.top, 0), y1 = std::min(area.bottom, buffer->height);
  if (x0 >= x1 || y0 >= y1) return;
  for (int32_t y = y0; y < y1; ++y) {
    uint8_t* b = buffer->base + buffer->rowtable[y] + 2 * x0;
    uint8_t* s = saved->base + saved->rowtable[y - area.top] + 2 * (x0 - area.left);
    if (toSaved)
      std::memcpy(s, b, size_t(x1 - x0) * 2);
    else
      std::memcpy(b, s, size_t(x1 - x0) * 2);
  }
}
}  // namespace

void SavedPixels::SaveFrom(int eraseBuffer) {
  CopyArea(gOffscreens[eraseBuffer ? gEraseOffscreen : gDrawnOffscreen].window, window_, area_, true);
}

void SavedPixels::Restore(int eraseBuffer) {
  CopyArea(gOffscreens[eraseBuffer ? gEraseOffscreen : gDrawnOffscreen].window, window_, area_, false);
  InvalidateScreenRect(&area_);
}

// ---- MessageDialog ----------------------------------------------------

MessageDialog::MessageDialog(const char* text_, int32_t buttons, int32_t defaultId)
    : AdvDialog(nullptr, nullptr, kBoxX, kBoxY, &gFontsDir, "qrfadv.ffn", kBoxWidth, kBoxHeight), text(text_) {
  savedPixels = SetUpPanel(this);
  if (buttons >= 1 && buttons <= 3) {
    const ButtonPlace& p = kPlaces[buttons];
    okButton = MakeButton(this, kBoxOk, 'o', "btnok.fsh", x + p.ok, y + kButtonY);
    if (buttons == 3) noButton = MakeButton(this, kBoxNo, 'n', "btnno.fsh", x + p.no, y + kButtonY);
    if (buttons >= 2) cancelButton = MakeButton(this, kBoxCancel, 'c', "btncance.fsh", x + p.cancel, y + kButtonY);
  }
  for (DialogImageButton* b : {okButton, noButton, cancelButton})
    if (b && b->id == defaultId) {
      b->SetHighlight(1);
      SetFocus(b);
    }
}

MessageDialog::~MessageDialog() { PutBack(savedPixels); }

bool MessageDialog::KeyDown(int16_t key) {
  if (key == KEY_ENTER && !noButton && !cancelButton) {
    EndModal(kBoxOk);
    return true;
  }
  return AdvDialog::KeyDown(key);
}

Rect MessageDialog::TextRect() {
  SetFfnFont(font, Drawn(), kAlignCentre, 0xFFFF, 0x0000, 0, 0);
  const int32_t t = title ? GetFontHeight() : 0;
  return Rect{x + kTextMargin, y + kTextTop + t, x + width - kTextMargin, y + height - kTextTop - t};
}

void MessageDialog::Present(int32_t update) {
  AdvDialog::Draw(update);
  if (title) DrawTitle();
  Rect r = TextRect();
  // Above the buttons' row when there are buttons.
  if (okButton) r.bottom = std::min(r.bottom, y + kButtonY - 20);
  DrawPanelText(font, text, r, kAlignCentre);
}

int32_t MessageDialog::RunModal() { return AdvDialog::RunModal(); }

// ---- PromptEditField --------------------------------------------------

PromptEditField::~PromptEditField() = default;

bool PromptEditField::KeyDown(int16_t key) {
  if (!Highlighted()) {
    SetHighlight(1);
    if (owner) owner->SetFocus(this);
  }
  return EditField::KeyDown(key);
}

void PromptEditField::Erase(int32_t update) { RepaintBehind(this, update); }

// ---- TextPromptDialog -------------------------------------------------

namespace {
void EndWithOk(GenericControl* control) {
  if (AdvDialog* dialog = OwnerDialog(control)) dialog->EndModal(kBoxOk);
}
}  // namespace

TextPromptDialog::TextPromptDialog(const char* prompt, const char* initial, uint32_t maxLength_, const char* tooltip)
    : MessageDialog(prompt, 2, kBoxOk), maxLength(maxLength_) {
  // Letters go into the field, never to a button.
  for (DialogImageButton* b : {okButton, noButton, cancelButton})
    if (b) b->hotKeys[0] = 0;
  field = new PromptEditField(x + 40, y + kH / 2 - 150, kW / 2 - 50, font, this, "", maxLength, 0, kAlignLeft, 0,
                              CONTROL_KIND_TEXT_ENTRY, CONTROL_ENABLED);
  field->fireCallback = EndWithOk;
  // A comment is kept as text, never made a file name: any printable
  // character may go in.
  field->allowReservedChars = 1;
  if (tooltip) field->tooltipText = tooltip;
  if (AddControl(field) != ERR_NONE) {
    delete field;
    field = nullptr;
    return;
  }
  field->SetText(initial ? initial : "");
  field->Show(1, 0);
  if (okButton) okButton->SetHighlight(0);
  field->SetHighlight(1);
  SetFocus(field);
}

TextPromptDialog::~TextPromptDialog() = default;

// ---- HelpTextDialog ---------------------------------------------------

HelpTextDialog::HelpTextDialog(const char* text_)
    : AdvDialog(nullptr, nullptr, (kW - kHelpWidth) / 2, (kH - kHelpHeight) / 2, &gFontsDir, "arial9.ffn", kHelpWidth,
                kHelpHeight),
      text(text_) {
  savedPixels = SetUpPanel(this);
  okButton = MakeButton(this, kBoxOk, 'o', "btnok.fsh", x + width / 2, y + height - 40);
  if (okButton) {
    okButton->SetHighlight(1);
    SetFocus(okButton);
  }
}

HelpTextDialog::~HelpTextDialog() { PutBack(savedPixels); }

bool HelpTextDialog::KeyDown(int16_t key) {
  if (key == KEY_ENTER) {
    EndModal(kBoxOk);
    return true;
  }
  return AdvDialog::KeyDown(key);
}

int32_t HelpTextDialog::RunModal() {
  // A page of text: shaded from the screen beneath like the other boxes,
  // that screen's lists and title bars would show between its lines. Its
  // panel is shaded from a colour of its own instead (the frame around it
  // still from the screen); the box's caller gives the Erase buffer back.
  FillBufferRect(&gOffscreens[gEraseOffscreen], x, y, x + width, y + height, kHelpPanelBase);
  return AdvDialog::RunModal();
}

void HelpTextDialog::Present(int32_t update) {
  AdvDialog::Draw(update);
  if (title) DrawTitle();
  SetFfnFont(font, Drawn(), kAlignLeft, 0xFFFF, 0x0000, 0, 0);
  const int32_t t = title ? GetFontHeight() : 0;
  // Above the OK button, whose top is 54 pixels over the panel's bottom.
  const Rect r{x + kTextMargin, y + kTextTop + t, x + width - kTextMargin, y + height - 60};
  DrawPanelText(font, text, r, kAlignLeft);
}

// ---- The routines ----------------------------------------------------

namespace {

// The Erase buffer's pixels of an area (clipped to the buffer), read, or
// written back from what an earlier read gave. Kept off the game's heap,
// which a box's own pictures need.
std::vector<uint16_t> ErasePixels(const Rect& area, const std::vector<uint16_t>* back) {
  std::vector<uint16_t> pixels;
  Window* w = gOffscreens[gEraseOffscreen].window;
  if (!w) return pixels;
  const int32_t x0 = std::max(area.left, 0), x1 = std::min(area.right, w->width);
  const int32_t y0 = std::max(area.top, 0), y1 = std::min(area.bottom, w->height);
  if (x0 >= x1 || y0 >= y1) return pixels;
  const size_t row = size_t(x1 - x0);
  if (back && back->size() != row * size_t(y1 - y0)) return pixels;
  if (!back) pixels.resize(row * size_t(y1 - y0));
  for (int32_t y = y0; y < y1; ++y) {
    uint8_t* b = w->base + w->rowtable[y] + 2 * x0;
    if (back)
      std::memcpy(b, back->data() + row * size_t(y - y0), row * 2);
    else
      std::memcpy(pixels.data() + row * size_t(y - y0), b, row * 2);
  }
  return pixels;
}

// The round of every box: animations suspended and the game's flag raised
// while it is up, its pictures loaded with the dialog archive current, and
// (unless it is the prompt) the game's input block lifted for its run. The
// answer goes through `after` while the dialog still exists.
template <typename D, typename Make, typename After>
int32_t RunBox(Make make, bool unblock, After after) {
  BoxScope scope;
  RaiseDialogOpen();
  const bool pushed = PushBigFile(&gUiDir, kDialogArchiveName) == ERR_NONE;
  D* dialog = make();
  if (pushed) PopBigFile();
  // A box shades the screen under it from the Erase buffer, which lacks
  // what moves over a round's view (the golfer, the ball): for the box's
  // run that area of it takes what shows, and gets its own pixels back after.
  // What showed before the box was made: a box's controls may draw as it
  // is made (the prompt's field lights up), and that is no background.
  const std::vector<uint16_t> erased = ErasePixels(dialog->frame, nullptr);
  if (dialog->savedPixels)
    dialog->savedPixels->Restore(1);
  else
    CopyBufferRect(&gOffscreens[gEraseOffscreen], &dialog->frame, Drawn(), &dialog->frame);
  const int32_t blocked = gInputBlocked;
  if (unblock) gInputBlocked = 0;
  const int32_t result = dialog->RunModal();
  if (unblock) gInputBlocked = blocked;
  after(dialog, result);
  ErasePixels(dialog->frame, &erased);
  delete dialog;
  LowerDialogOpen();
  return result;
}

}  // namespace

int32_t ShowMessageBox(const char* text, int32_t buttons, int32_t defaultId, const char* title, int32_t timeoutMs) {
  if (!CanShowGameBox()) return SystemBox(text, buttons, title);
  // Written out as the system's boxes are, for the log of a run.
  std::fprintf(stderr, "box: %s\n", text ? text : "");
  return RunBox<MessageDialog>(
      [&] {
        auto* d = new MessageDialog(text, buttons, defaultId);
        if (title) d->title = title;
        if (timeoutMs > 0) {
          d->timeoutMs = uint32_t(timeoutMs);
          d->timeoutResult = defaultId;
        }
        return d;
      },
      true, [](MessageDialog*, int32_t) {});
}

int32_t PromptForText(const char* prompt, char* buffer, uint32_t size, const char* tooltip) {
  if (!buffer || size == 0 || !CanShowGameBox()) return 0;
  // The text always ends within the buffer.
  const uint32_t maxLength = size - 1;
  char initial[kEditBufferSize];
  const size_t n = strnlen(buffer, std::min<size_t>(size, sizeof initial - 1));
  std::memcpy(initial, buffer, n);
  initial[n] = 0;
  return RunBox<TextPromptDialog>([&] { return new TextPromptDialog(prompt, initial, maxLength, tooltip); }, false,
                                  [&](TextPromptDialog* d, int32_t result) {
                                    if (result != kBoxOk || !d->field) return;
                                    const size_t len = strnlen(d->field->buffer, maxLength);
                                    std::memset(buffer, 0, size);
                                    std::memcpy(buffer, d->field->buffer, len);
                                  });
}

int32_t ShowHelpText(const char* text, const char* title) {
  if (!CanShowGameBox()) return SystemBox(text, 1, title);
  return RunBox<HelpTextDialog>(
      [&] {
        auto* d = new HelpTextDialog(text);
        if (title) d->title = title;
        return d;
      },
      true, [](HelpTextDialog*, int32_t) {});
}

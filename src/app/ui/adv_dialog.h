// Modal dialogs: a screen that stacks itself on top of the current one,
// draws a picture or a darkened panel over the display, runs its own message
// loop until a button, Escape or its time-out ends it, and gives the display
// and the input back to the screen below when it is deleted. Also the text
// buttons of dialogs and the option button that cycles through choices.
#pragma once
#include <cstdint>

#include "app/res/brush.h"
#include "app/res/ffn_font.h"
#include "app/ui/screen.h"
#include "app/ui/text_control.h"
#include "app/util/rect.h"

struct FileSpec;

// Pixels of shaded frame around a dialog without a picture.
constexpr int32_t kDialogFrameWidth = 6;

class AdvDialog : public Screen {
 public:
  Brush background{};
  uint32_t hasBackground = 0;
  FfnFont font = nullptr;
  Brush buttonArt{};
  const char* title = nullptr;  // set by derived dialogs; not copied
  Screen* previousScreen = nullptr;
  Point previousSeenMouse{-1, -1};  // where previousScreen last saw the pointer
  int32_t result = 0;
  uint32_t done = 0;
  int32_t x = 0, y = 0, width = 0, height = 0;  // the content rectangle
  Rect frame = kEmptyRect;                      // everything the dialog covers
  uint32_t hideOnEnd = 1;
  uint32_t redrawOwnerOnClose = 1;
  uint32_t timeoutMs = 0;  // 0: no time-out
  uint32_t timeoutStart = 0;
  uint32_t inputRestartsTimeout = 0;
  int32_t timeoutResult = 0;

  // A background name (with its folder) gives a picture, which sets the
  // size and centres the dialog on the display; a font name (with its
  // folder) gives the dialog's font. Either may be 0.
  AdvDialog(FileSpec* backgroundArchive, const char* backgroundName, int32_t x, int32_t y, FileSpec* fontArchive,
            const char* fontName, int32_t width, int32_t height);
  ~AdvDialog() override;

  void Draw(int32_t update) override;
  void Erase(int32_t update) override;
  // The first paint; derived dialogs add their texts and title.
  virtual void Present(int32_t update);
  virtual void Hide(int32_t update);
  // Repaints the background inside the rectangle only (over what the Drawn
  // buffer holds there: callers restore the rectangle first).
  virtual void DrawBackground(const Rect* rect, int32_t copyNow);
  // Copies the rectangle back from the Erase buffer.
  virtual void RestoreBackground(const Rect* rect, int32_t copyNow);
  virtual void SetHideOnEnd(int on);
  virtual uint32_t GetHideOnEnd();
  virtual void SetRedrawOwnerOnClose(int on);
  virtual uint32_t GetRedrawOwnerOnClose();
  // Runs until EndModal; the result given to it. The current game's
  // modal-dialog flag is up meanwhile.
  virtual int32_t RunModal();
  virtual int32_t EndModal(int32_t result);

  void DrawTitle();

 private:
  // Copies the rectangle to the display now, or marks it for the next flush.
  static void CopyOrMark(const Rect* rect, int32_t copyNow);
};

// The text button of dialogs: repainted from the owner dialog's background,
// and usable without a fire callback.
class DialogButton : public TextControl {
 public:
  DialogButton(int32_t x, int32_t y, const char* text, FfnFont font, Screen* owner, int16_t hotKey, uint8_t alignment,
               uint16_t id, uint16_t kind, uint32_t flags, uint32_t style, const char* clickSoundName);
  ~DialogButton() override;

  void Draw(int32_t update) override;
  void Erase(int32_t update) override;
  bool IsActive() override;
};

// A caption and the current one of a list of choices; each activation (a
// click, its hot key, or Left or Right while highlighted) steps to the next.
class OptionButton : public DialogButton {
 public:
  const char* caption = nullptr;
  const char* const* choiceNames = nullptr;  // the caller's table, kept alive by it
  uint32_t choiceIndex = 0;
  uint32_t choiceCount = 0;
  int32_t captionX = 0, captionY = 0;
  Rect captionRect = kEmptyRect;

  // choices: the caption, then the choice names, ended by a null pointer or
  // an empty string. The button's text ends at x.
  OptionButton(int32_t captionX, int32_t captionY, int32_t x, int32_t y, const char* const* choices, FfnFont font,
               Screen* owner, int16_t hotKey, uint16_t id, uint32_t flags);
  ~OptionButton() override;

  virtual uint32_t GetChoice();
  // An index at or past the number of choices selects the first.
  virtual void SetChoice(uint32_t index);

  bool KeyDown(int16_t key) override;
  void Draw(int32_t update) override;
  void Erase(int32_t update) override;
  void Fire() override;
};

// The width an option row needs in the font: its caption, the gap and its
// widest choice (choices as OptionButton takes them).
int32_t OptionRowWidth(const char* const* choices, FfnFont font, int32_t gap);

// Repaints a control's area from behind: through its owner dialog's
// background when it has one, else from the Erase buffer.
void RepaintInOwner(Control* control);
// The owner of a control as a dialog, or 0.
AdvDialog* OwnerDialog(Control* control);

// The game's modal boxes: a message with up to three picture buttons, a
// one-line text prompt and a panel of help text, all drawn from the dialog
// archive "gamedlog.viv" of the user-interface folder. While one is up the
// 3-D animations are suspended and the game's dialog-open flag is raised.
#pragma once
#include <cstdint>

#include "app/ui/adv_dialog.h"
#include "app/ui/edit_field.h"

class DialogImageButton;
struct Window;

// Button ids, which are also the boxes' answers; Esc answers 0.
constexpr int32_t kBoxCancel = 0;
constexpr int32_t kBoxOk = 1;
constexpr int32_t kBoxNo = 2;

constexpr const char* kDialogArchiveName = "gamedlog.viv";

// The Drawn buffer's pixels under a rectangle, put back when it goes.
class SavedPixels {
 public:
  explicit SavedPixels(const Rect& area);
  ~SavedPixels();
  SavedPixels(const SavedPixels&) = delete;
  SavedPixels& operator=(const SavedPixels&) = delete;
  // Copies them back into the buffer (of the Drawn buffer unless given).
  void Restore(int eraseBuffer = 0);
  void SaveFrom(int eraseBuffer);

 private:
  Rect area_;
  Window* window_ = nullptr;
};

class MessageDialog : public AdvDialog {
 public:
  DialogImageButton* okButton = nullptr;
  DialogImageButton* noButton = nullptr;
  DialogImageButton* cancelButton = nullptr;
  const char* text;  // the caller's
  SavedPixels* savedPixels = nullptr;

  // buttons 1 OK; 2 OK and Cancel; 3 OK, No and Cancel; else none. The
  // button whose id is defaultId starts highlighted with the focus.
  MessageDialog(const char* text, int32_t buttons, int32_t defaultId);
  ~MessageDialog() override;

  bool KeyDown(int16_t key) override;
  void Present(int32_t update) override;
  int32_t RunModal() override;

 protected:
  // The text's rectangle: inside the panel's margins, below the title.
  Rect TextRect();
};

// The prompt's field: typing into it highlights it and gives it the focus.
class PromptEditField : public EditField {
 public:
  using EditField::EditField;
  ~PromptEditField() override;
  bool KeyDown(int16_t key) override;
  void Erase(int32_t update) override;
};

class TextPromptDialog : public MessageDialog {
 public:
  PromptEditField* field = nullptr;
  uint32_t maxLength;

  TextPromptDialog(const char* prompt, const char* initial, uint32_t maxLength, const char* tooltip);
  ~TextPromptDialog() override;
};

class HelpTextDialog : public AdvDialog {
 public:
  const char* text;
  SavedPixels* savedPixels = nullptr;
  DialogImageButton* okButton = nullptr;

  explicit HelpTextDialog(const char* text);
  ~HelpTextDialog() override;

  bool KeyDown(int16_t key) override;
  void Present(int32_t update) override;
  // Runs on a panel of its own colour, not the screen beneath.
  int32_t RunModal() override;
};

// The id of the button pressed, 0 for Esc, defaultId on the time-out (in
// milliseconds, 0 for none). Without a game or a display to draw on (before
// the display starts, or where there is nobody's screen) the system's box
// asks instead: OK is 1, Cancel 0 and No 2.
int32_t ShowMessageBox(const char* text, int32_t buttons, int32_t defaultId = kBoxOk, const char* title = nullptr,
                       int32_t timeoutMs = 0);
// 1 for OK (or Enter in the field), 0 for Cancel or Esc. The buffer holds
// size bytes and the initial text; on OK it gets the entered text, at most
// size - 1 characters, and zero bytes to its end.
int32_t PromptForText(const char* prompt, char* buffer, uint32_t size, const char* tooltip);
// 1 for OK or Enter, 0 for Esc.
int32_t ShowHelpText(const char* text, const char* title);

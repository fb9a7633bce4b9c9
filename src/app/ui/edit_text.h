// The widget family's text-entry field: a label the player types into while
// its screen is in text-entry mode and the field has the focus. Enter
// accepts (the fire callback), Esc cancels when the owner gave an escape
// callback, and a caret blinks after the text without ever joining it.
#pragma once
#include <cstdint>

#include "app/ui/static_text.h"

class EditText;
using EditEscapeCallback = void (*)(EditText* field);

// The keys are edited in a buffer of this size: the text is at most 255
// characters.
constexpr int kEditTextBuffer = 256;
constexpr uint16_t kEditTextLongest = kEditTextBuffer - 1;
// The caret shows and hides for this long each.
constexpr uint32_t kEditTextBlinkMs = 166;

class EditText : public StaticText {
 public:
  uint16_t maxLength;
  uint32_t keepCase = 0;  // 0: letters are stored in upper case
  uint32_t allowAny = 0;  // 0: letters and the space only; else 0x20 to 0x7A
  uint32_t numeric = 0;   // digits and "-,()." and the space only
  // Tab, Up and Down end the entry as Enter does, and the screen's focus
  // walk stops on the field.
  uint32_t leaveOnNavKeys = 0;
  uint8_t caretChar = '_';
  EditEscapeCallback escapeCallback = nullptr;  // null: Esc is not taken
  uint32_t caretPhase = 0;
  uint32_t clearOnBackspace = 1;  // the first Backspace empties the text
  uint32_t accepted = 0;          // Enter, for the highlight change after it
  const void* erasePattern = nullptr;

  // Kind 10; maxLength is held at 255.
  EditText(uint32_t flags, uint16_t id, int16_t hotKey, const StaticTextRecord* textTemplate, uint16_t maxLength,
           Screen* owner);
  ~EditText() override;

  bool KeyDown(int16_t key) override;
  bool Idle() override;
  void Erase(int32_t toScreen) override;
  void HighlightChanged() override;
  uint32_t AcceptsFocus() override { return leaveOnNavKeys; }

  void SetHandlers(GolfFireCallback fire, EditEscapeCallback escape);

 private:
  // Ends the entry: out of text-entry mode and unlit.
  void Leave();
  bool Accepts(int16_t key);
};

// The one-line text entry: a text control that edits its own copy of the
// text with a caret, within a width in pixels and a most number of
// characters. Escape restores the text it was given; Enter fires at once.
#pragma once
#include <cstdint>

#include "app/ui/text_control.h"

constexpr int kEditBufferSize = 256;
constexpr uint32_t kCaretBlinkMs = 300;

class EditField : public TextControl {
 public:
  char buffer[kEditBufferSize] = {};  // zero-terminated, at most 255 characters
  int32_t fieldWidth;
  uint32_t maxLength;  // more than 255 acts as 255: the buffer holds no more
  int32_t fontHeight = 0;
  int32_t caretIndex = 0;
  int32_t caretX = 0;
  uint32_t lastCaretTime = 0;
  uint8_t caretFlags = 0;  // bit 0: caret drawing off
  uint32_t allowReservedChars = 0;

  EditField(int32_t x, int32_t y, int32_t fieldWidth, FfnFont font, Screen* owner, const char* text,
            uint32_t maxLength, int16_t hotKey, uint8_t alignment, uint16_t id, uint16_t kind, uint32_t flags);
  ~EditField() override;

  bool MouseUp(int32_t x, int32_t y, uint8_t buttons) override;
  bool KeyDown(int16_t key) override;
  bool Idle() override;
  void Draw(int32_t update) override;
  // On a dialog the field's area is repainted from the dialog's panel: the
  // Erase buffer holds the screen under the dialog.
  void Erase(int32_t update) override;
  bool IsActive() override;
  void SetText(const char* text) override;
  void Layout() override;

  uint32_t TextColor();
  void HideCaret();
  void ShowCaret();
  bool CaretOn() const { return (caretFlags & 1) == 0; }

  // The characters refused unless allowReservedChars is set.
  static bool IsReservedChar(int16_t key);

 private:
  void SelectMeasuringFont();
  int32_t WidthOf(int32_t count);
};

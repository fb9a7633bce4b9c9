// Text labels and text buttons: a line of text in a ".ffn" font, drawn in
// one of four colours by state, with the first hot-key letter underlined;
// and the radio and check texts built on them.
#pragma once
#include <cstdint>

#include "app/res/ffn_font.h"
#include "app/ui/generic_control.h"

// Default colours (RGB565) of the text controls.
constexpr uint32_t kTextNormalColour = 0xFFFF;     // white
constexpr uint32_t kTextDimColour = 0xAD55;        // grey
constexpr uint32_t kTextHighlightColour = 0xFFEA;  // pale yellow
constexpr uint32_t kTextPressedColour = 0xA800;    // dark red
constexpr uint32_t kTextSelectedColour = 0x0F44;   // green
// The translucent grey of the hot-key underline (A8R8G8B8).
constexpr uint32_t kUnderlineArgb = 0x70707070;

// An A8R8G8B8 colour as RGB565.
constexpr uint32_t ArgbTo565(uint32_t c) {
  return (((c >> 19) & 0x1F) << 11) | (((c >> 10) & 0x3F) << 5) | ((c >> 3) & 0x1F);
}

class TextControl : public GenericControl {
 public:
  const char* text;  // the caller's, kept alive by it
  FfnFont font;
  int32_t x, y;       // y the top; x the left end, centre or right end
  uint8_t alignment;  // kAlignCentre, kAlignLeft or kAlignRight
  uint32_t dimColour = 0, normalColour = 0, highlightColour = 0, pressedColour = 0;

  TextControl(int32_t x, int32_t y, const char* text, FfnFont font, Screen* owner, int16_t hotKey, uint8_t alignment,
              uint16_t id, uint16_t kind, uint32_t flags, uint32_t style, const char* clickSoundName);
  ~TextControl() override;

  // 0 for any of them selects its default.
  void SetColors(uint32_t normal, uint32_t dim, uint32_t highlight, uint32_t pressed);

  bool HitTest(int32_t x, int32_t y, uint8_t buttons) override;
  // Plain typing (0x20 to 0xFF without Alt) never matches; Alt is ignored
  // otherwise, so a letter hot key answers Alt with that letter.
  bool MatchKey(int16_t key) override;
  void Draw(int32_t update) override;
  virtual void SetText(const char* text);
  // y of -1 keeps the current y.
  virtual void SetPosition(int32_t x, int32_t y);
  virtual void Layout();

  // Draws the control as a plain function (for owners that keep a list of
  // drawing functions).
  static void DrawThunk(TextControl* control) { control->Draw(0); }

  // The left end of the text as drawn, from x, the alignment and a width.
  int32_t TextLeft(int32_t width) const;
  // The hot-key bar's box (height 2), or the unset rectangle when no hot
  // key's letter is in the text. Uses the current font.
  Rect UnderlineRect();
};

class TextRadioButton : public TextControl {
 public:
  TextRadioButton* next = nullptr;
  TextRadioButton* previous = nullptr;
  uint32_t selectedColour = kTextSelectedColour;

  TextRadioButton(int32_t x, int32_t y, const char* text, FfnFont font, Screen* owner, TextRadioButton* previous,
                  int16_t hotKey, uint8_t alignment, uint16_t id, uint16_t kind, uint32_t flags, uint32_t style,
                  const char* clickSoundName);
  ~TextRadioButton() override;

  void SetColors(uint32_t selected, uint32_t normal, uint32_t dim, uint32_t highlight, uint32_t pressed);
  // Selects this member and clears every other member of its group, without
  // drawing.
  void Select();
  bool Selected() const { return (style & STYLE_ON) != 0; }
  void Draw(int32_t update) override;
};

class TextCheckBox : public TextRadioButton {
 public:
  TextCheckBox(int32_t x, int32_t y, const char* text, FfnFont font, Screen* owner, int16_t hotKey, uint8_t alignment,
               uint16_t id, uint16_t kind, uint32_t flags, uint32_t style, const char* clickSoundName);
  ~TextCheckBox() override;

  // No fire callback needed.
  bool IsActive() override;
  void Fire() override;
  void Toggle(int redraw);
};
